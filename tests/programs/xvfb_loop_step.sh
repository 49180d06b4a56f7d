#!/bin/sh
# The real program in a real window (Xvfb): L near the end of the halftone
# scene (2:22.1 to 2:36.3) plays it again from its start instead of going on
# to the portraits (2200); paused, . and , step frames: one on and back again
# shows the very same picture (F12 saves each).
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
cd "$OUT"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" --at 2:34.5 </dev/null >"$OUT/stdout" &
pid=\$!
window=\$(demo_window)
# F12 saves the picture on screen: each key gets a frame's time to show first.
key() { xdotool windowfocus --sync "\$window" key "\$1"; sleep 0.2; }
sleep 0.3
key l
sleep 3.3
for k in space F12 period F12 period F12 comma F12 l Escape; do key \$k; done
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status")"; exit 1; }
set -- $(sed -n 's/^saved \(ombrolux-[0-9-]*\.png\)$/\1/p' "$OUT/stdout")
[ $# -eq 4 ] || { echo "four screenshots expected, got: $(cat "$OUT/stdout")"; exit 1; }
position=$(echo "$1" | sed 's/^ombrolux-\([0-9]*\).*/\1/')
[ "$position" -ge 2000 ] && [ "$position" -lt 2100 ] || {
    echo "3.5 s after L, 1.8 s before the halftone's end, the position is $position, not its start again"; exit 1; }
cmp -s "$OUT/$1" "$OUT/$2" && { echo "a step on did not change the picture"; exit 1; }
cmp -s "$OUT/$3" "$OUT/$2" && { echo "a second step on did not change the picture"; exit 1; }
cmp -s "$OUT/$4" "$OUT/$2" || { echo "a step on and one back do not show the same picture ($2, $4)"; exit 1; }
echo "L looped the halftone back to position $position; steps on, on and back: $2 $3 $4, the first and last the same picture"
