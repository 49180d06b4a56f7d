#!/bin/sh
# The real program in a real window (Xvfb): before the first fade the screen is
# black; once the first fade (black to grey, from row 32) has finished, the
# window shows the grey palette's colours, so palette changes reach the screen.
BUILD=$1
command -v xvfb-run >/dev/null && command -v xwd >/dev/null && [ -x /usr/bin/convert ] || {
    echo "xvfb-run, xwd or ImageMagick missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
SDL_AUDIODRIVER=dummy "$BUILD/runner/ombrolux" </dev/null >/dev/null &
pid=\$!
sleep 1.5
xwd -root -silent >"$OUT/early.xwd"
sleep 4
xwd -root -silent >"$OUT/late.xwd"
kill -INT \$pid
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status")"; exit 1; }
# Distinct colours in each screenshot, as "r,g,b" lines.
colours() { /usr/bin/convert "$1" -depth 8 -unique-colors txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'; }
early=$(colours "$OUT/early.xwd" | sort -u)
late=$(colours "$OUT/late.xwd" | sort -u)
[ "$early" = "0,0,0" ] || { echo "expected an all-black screen before the first fade, got: $(echo "$early" | head -5)"; exit 1; }
greys=$(echo "$late" | awk -F, '$1 == $2 && $2 == $3 && $1 > 0' | wc -l)
others=$(echo "$late" | awk -F, '$1 != $2 || $2 != $3' | wc -l)
[ "$greys" -ge 16 ] && [ "$others" -eq 0 ] || {
    echo "expected the grey palette on screen: $greys grey levels, $others other colours"; exit 1; }
echo "black before the first fade; $greys grey levels after it"
