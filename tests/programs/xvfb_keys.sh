#!/bin/sh
# The real program's keys in a real window (Xvfb): F12 saves the screen as
# ombrolux-POSITION.png (320x240) in the current folder and prints its name,
# never over an earlier one (the same position again is -2);
# Space holds the position until pressed again; Page Down goes to the next
# scene's start (from the forest, started with --at, to the crawler at 1100);
# Escape ends the demo with status 0.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
cd "$OUT"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" --at forest </dev/null >"$OUT/stdout" &
pid=\$!
window=\$(demo_window)
sleep 1
xdotool windowfocus --sync "\$window" key F12
sleep 1
xdotool windowfocus --sync "\$window" key space
sleep 0.5
xdotool windowfocus --sync "\$window" key F12
sleep 1.5
xdotool windowfocus --sync "\$window" key F12
xdotool windowfocus --sync "\$window" key space
xdotool windowfocus --sync "\$window" key Next
sleep 0.5
xdotool windowfocus --sync "\$window" key F12
sleep 0.5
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
saved=$(sed -n 's/^saved ombrolux-\([0-9]*\)\(-2\)*\.png$/\1/p' "$OUT/stdout" | tr '\n' ' ')
set -- $saved
[ $# -eq 4 ] || { echo "four screenshots expected, got: $(cat "$OUT/stdout")"; exit 1; }
[ "$(ls "$OUT"/ombrolux-*.png | wc -l)" = 4 ] || { echo "a screenshot went over another: $(ls "$OUT")"; exit 1; }
[ "$1" -ge 700 ] && [ "$1" -lt 1100 ] || { echo "--at forest showed position $1"; exit 1; }
[ "$2" = "$3" ] || { echo "paused, yet the position moved from $2 to $3"; exit 1; }
grep -q "^saved ombrolux-$3-2.png\$" "$OUT/stdout" || { echo "the second screenshot at $3 is not -2: $(cat "$OUT/stdout")"; exit 1; }
[ "$4" -ge 1100 ] && [ "$4" -lt 1200 ] || { echo "Page Down from $3 went to $4, not the crawler's start (1100)"; exit 1; }
echo "F12 saved $(basename "$shot") (320x240) and said so; positions $saved: paused, then the next scene; Escape ended the demo with status 0"
