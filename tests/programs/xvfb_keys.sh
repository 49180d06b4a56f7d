#!/bin/sh
# The real program's keys in a real window (Xvfb): F12 saves the screen as
# ombrolux-POSITION.png (320x240) in the current folder and prints its name,
# and Escape ends the demo with status 0.
BUILD=$(cd "$1" && pwd)
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
cd "$OUT"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/runner/ombrolux" </dev/null >"$OUT/stdout" &
pid=\$!
for n in \$(seq 1 40); do
    window=\$(xdotool search --name '^Ombrolux\$' 2>/dev/null | head -1)
    [ -n "\$window" ] && break
    sleep 0.25
done
sleep 1
xdotool windowfocus --sync "\$window" key F12
sleep 1
xdotool windowfocus --sync "\$window" key Escape
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status") after Escape"; exit 1; }
shot=$(ls "$OUT"/ombrolux-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || { echo "F12 saved no picture"; exit 1; }
size=$(od -An -tu1 -j16 -N8 "$shot" | awk '{print $3*256+$4 "x" $7*256+$8}')
[ "$size" = "320x240" ] || { echo "screenshot is $size, not 320x240"; exit 1; }
grep -q "^saved $(basename "$shot")\$" "$OUT/stdout" || { echo "F12 did not say what it saved: $(cat "$OUT/stdout")"; exit 1; }
echo "F12 saved $(basename "$shot") (320x240) and said so; Escape ended the demo with status 0"
