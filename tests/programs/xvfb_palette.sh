#!/bin/sh
# The real program in a real window (Xvfb): before the first fade the picture
# is black; once the first fade (black to grey, from row 32) has finished, the
# picture shows the grey palette's colours, so palette changes reach the
# screen. (The bands above and below may show the display meanwhile.)
BUILD=$1
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
command -v xvfb-run >/dev/null && command -v xwd >/dev/null && [ -x /usr/bin/convert ] || {
    echo "xvfb-run, xwd or ImageMagick missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# Screenshots every half second: the first at 1.5 s, the rest until 13 s.
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
# X and D-Bus libraries keep allocations to the end; not ours to report.
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" --scale 2 </dev/null >/dev/null &
pid=\$!
window=\$(demo_window)
xdotool getwindowgeometry --shell "\$window" >"$OUT/geometry"
sleep 1
for n in \$(seq 10 33); do
    xwd -root -silent >"$OUT/shot\$n.xwd"
    [ -e "$OUT/stop" ] && break
    sleep 0.5
done &
shooter=\$!
wait \$shooter
kill -INT \$pid
wait \$pid
echo \$? >"$OUT/status"
INNER
command -v xdotool >/dev/null || { echo "xdotool missing"; exit 77; }
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
# The picture's part of the window (scale 2): lines 20..219 of the screen.
. "$OUT/geometry"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || { echo "the window is ${WIDTH}x$HEIGHT, not 640x480"; exit 1; }
PICTURE="640x400+$X+$((Y + 40))"
# Distinct colours of a screenshot's picture, as "r,g,b" lines.
colours() { /usr/bin/convert "$1" -crop "$PICTURE" -depth 8 -unique-colors txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p' | sort -u; }
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status")"; exit 1; }
[ "$(colours "$OUT/shot10.xwd")" = "0,0,0" ] || { echo "expected an all-black screen before the first fade"; exit 1; }
for shot in "$OUT"/shot*.xwd; do
    c=$(colours "$shot")
    greys=$(echo "$c" | awk -F, '$1 == $2 && $2 == $3 && $1 > 0' | wc -l)
    others=$(echo "$c" | awk -F, '$1 != $2 || $2 != $3' | wc -l)
    if [ "$greys" -ge 16 ] && [ "$others" -eq 0 ]; then
        echo "black before the first fade; $greys grey levels after it ($(basename "$shot"))"
        exit 0
    fi
done
echo "the grey palette never reached the screen"
exit 1
