#!/bin/sh
# The real program under Xvfb with no window manager. F11 covers the screen
# (1280x1024) with the picture at the largest whole scale (4: 1280x960, black
# bars above and below); F11 again gives the window back exactly as it was,
# the same picture in it. A click at the middle of the bottom band, paused,
# goes to the demo's middle; hovering there names the scene and the time; a
# drag from a quarter to three quarters of the band ends at three quarters.
# OMBROLUX_SHOTS=DIR keeps the screenshots there.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
for tool in xvfb-run xdotool xwd tesseract; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -x /usr/bin/convert ] && [ -x /usr/bin/compare ] || { echo "ImageMagick missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
cd "$OUT"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" --scale 3 --at forest </dev/null >"$OUT/stdout" &
pid=\$!
window=\$(demo_window)
sleep 0.5
xdotool windowfocus --sync "\$window" key space
sleep 2.5
xdotool getwindowgeometry --shell "\$window" >"$OUT/before.geometry"
xwd -root -silent >"$OUT/before.xwd"
xdotool windowfocus --sync "\$window" key F11
sleep 1
xdotool getwindowgeometry --shell "\$window" >"$OUT/full.geometry"
xwd -root -silent >"$OUT/full.xwd"
xdotool windowfocus --sync "\$window" key F11
sleep 1
xdotool getwindowgeometry --shell "\$window" >"$OUT/after.geometry"
xwd -root -silent >"$OUT/after.xwd"
. "$OUT/after.geometry"
xdotool mousemove \$((X + WIDTH / 2)) \$((Y + HEIGHT * 230 / 240)) click 1
sleep 0.5
xwd -root -silent >"$OUT/hover.xwd"
xdotool windowfocus --sync "\$window" key F12
sleep 0.5
xdotool mousemove \$((X + WIDTH / 4)) \$((Y + HEIGHT * 230 / 240)) mousedown 1
for x in \$(seq \$((X + WIDTH / 4)) 40 \$((X + WIDTH * 3 / 4))) \$((X + WIDTH * 3 / 4)); do
    xdotool mousemove \$x \$((Y + HEIGHT * 200 / 240))
done
xdotool mouseup 1
sleep 0.5
xdotool windowfocus --sync "\$window" key F12
sleep 0.5
xdotool windowfocus --sync "\$window" key Escape
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status")"; exit 1; }
geometry() { (. "$OUT/$1.geometry" && echo "${WIDTH}x$HEIGHT+$X+$Y"); }
before=$(geometry before)
[ "$(geometry full)" = "1280x1024+0+0" ] || { echo "fullscreen is $(geometry full), not the screen"; exit 1; }
[ "$(geometry after)" = "$before" ] || { echo "the window was $before, after fullscreen $(geometry after)"; exit 1; }
# The picture (lines 20..219 of the screen) at one sample a pixel.
picture() { /usr/bin/convert "$OUT/$1.xwd" -crop "$2" +repage -sample 320x200 "$OUT/$1.png"; }
. "$OUT/before.geometry"
scale=$((WIDTH / 320))
picture before "$((320 * scale))x$((200 * scale))+$X+$((Y + 20 * scale))"
picture full "1280x800+0+$((32 + 20 * 4))"
picture after "$((320 * scale))x$((200 * scale))+$X+$((Y + 20 * scale))"
for shot in full after; do
    differ=$(/usr/bin/compare -metric AE "$OUT/before.png" "$OUT/$shot.png" null: 2>&1)
    [ "$differ" = 0 ] || { echo "$shot: $differ pixels of the paused picture differ from the window's"; exit 1; }
done
bars=$( (/usr/bin/convert "$OUT/full.xwd" -crop 1280x32+0+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]\n' info:
        /usr/bin/convert "$OUT/full.xwd" -crop 1280x32+0+992 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]\n' info:) | sort -u)
[ "$bars" = 0 ] || { echo "the bars above and below the fullscreen picture are not black"; exit 1; }
# The click: the demo's middle, within a few seconds.
# The demo ends where the song reaches order 30.
total=$("$BUILD/tools/modplay/ombrolux-modplay" --builtin --rows | awk 'NR > 1 && $2 == 30 && $3 == 0 {print $1; exit}')
position_at() {  # the song position at sample $1
    "$BUILD/tools/modplay/ombrolux-modplay" --builtin --rows | awk -v s="$1" 'NR > 1 && $1 <= s {p = $2 * 100 + $3} END {print p}'
}
low=$(position_at $((total / 2 - 3 * 44100)))
high=$(position_at $((total / 2 + 3 * 44100)))
set -- $(sed -n 's/^saved ombrolux-\([0-9]*\)\(-[0-9]*\)*\.png$/\1/p' "$OUT/stdout")
clicked=$1
[ -n "$clicked" ] && [ "$clicked" -ge "$low" ] && [ "$clicked" -le "$high" ] || {
    echo "a click at the timeline's middle went to position '$clicked', not within $low..$high"; exit 1; }
# The drag: still held when it left the band, it seeks to the last place.
dragged=$2
low3=$(position_at $((total * 3 / 4 - 3 * 44100)))
high3=$(position_at $((total * 3 / 4 + 3 * 44100)))
[ -n "$dragged" ] && [ "$dragged" -ge "$low3" ] && [ "$dragged" -le "$high3" ] || {
    echo "a drag to three quarters of the timeline went to position '$dragged', not within $low3..$high3"; exit 1; }
# Hovering: the scene and the time under the pointer, under the timeline.
/usr/bin/convert "$OUT/hover.xwd" -crop "${WIDTH}x$((12 * scale))+$X+$((Y + 228 * scale))" +repage -negate -blur 0x2 \
    -bordercolor white -border 30 "$OUT/hover-text.png"
hover=$(tesseract "$OUT/hover-text.png" - --psm 7 2>/dev/null | head -1)
echo "$hover" | grep -Eq "^gargoyle 1:4[4-9]\$" || { echo "hovering the middle read \"$hover\", not the gargoyle at 1:46"; exit 1; }
if [ -n "$OMBROLUX_SHOTS" ]; then
    mkdir -p "$OMBROLUX_SHOTS"
    for shot in before full after hover; do /usr/bin/convert "$OUT/$shot.xwd" "$OMBROLUX_SHOTS/fullscreen-$shot.png"; done
fi
echo "F11 covered the screen at scale 4 and gave back $before; the click went to position $clicked ($low..$high), the drag to $dragged ($low3..$high3); hovering read \"$hover\""
