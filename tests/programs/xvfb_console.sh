#!/bin/sh
# The console's display, taken on a desktop: a preloaded shim makes the X
# driver call itself the console's framebuffer driver. The screen is then the
# 320x240 8-bit palette surface (never true colour), at scale 1, presented by
# flips and one whole-palette hand-over per changed palette; the picture
# shows the palette's colours, and the display in the bands, drawn in
# palette entries, still reads by OCR in a tinted palette. What the console's
# own SDL does with these calls on its framebuffer cannot be seen here.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
SHIM="$BUILD/tests/libconsole_video_shim.so"
[ -f "$SHIM" ] || { echo "no $SHIM"; exit 77; }
for tool in xvfb-run xdotool xwd tesseract; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -x /usr/bin/convert ] || { echo "ImageMagick missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
# The sepia cathedral: its palette is set as the scene starts, then held.
OMBROLUX_VIDEO_LOG="$OUT/video.log" LD_PRELOAD="$SHIM" \
    ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0" SDL_AUDIODRIVER=dummy \
    "$BUILD/app/desktop/ombrolux" --at 2:52 </dev/null >/dev/null 2>"$OUT/stderr" &
pid=\$!
window=\$(demo_window)
sleep 1
xdotool windowfocus --sync "\$window" key space key Tab
sleep 0.7
xdotool getwindowgeometry --shell "\$window" >"$OUT/geometry"
xwd -root -silent >"$OUT/shot.xwd"
# Paused, once the start's display has gone: nothing changes, nothing is
# presented; a key's notice is presented by a flip (the palette stands).
sleep 2
wc -l <"$OUT/video.log" >"$OUT/quiet.start"
sleep 1.5
wc -l <"$OUT/video.log" >"$OUT/quiet.end"
xdotool key plus
sleep 0.5
kill -INT \$pid
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
status=0
fail() { echo "$1"; status=1; }
[ "$(cat "$OUT/status")" = 0 ] || fail "ombrolux exited with status $(cat "$OUT/status"): $(head -c 300 "$OUT/stderr")"
[ -s "$OUT/shot.xwd" ] || { echo "no screenshot"; exit 1; }

modes=$(grep '^mode' "$OUT/video.log" | sort -u)
[ "$modes" = "mode 320 240 8" ] || fail "modes set: $modes (want only 320x240, 8 bits)"
colours=$(grep -c '^colours' "$OUT/video.log")
partial=$(grep '^colours' "$OUT/video.log" | grep -vc '^colours 0 256$')
[ "$colours" -ge 10 ] && [ "$partial" -eq 0 ] || fail "$colours palette hand-overs, $partial of them not of all 256 entries"
quiet=$(($(cat "$OUT/quiet.end") - $(cat "$OUT/quiet.start")))
[ "$quiet" -eq 0 ] || fail "paused and unchanged, yet $quiet presents in 1.5 s"
flips=$(tail -n +"$(($(cat "$OUT/quiet.end") + 1))" "$OUT/video.log" | grep -c '^flip')
[ "$flips" -ge 1 ] || fail "the volume's notice was not flipped onto the screen"
echo "$modes; $colours palette hand-overs of 256 entries; paused: $quiet presents in 1.5 s, $flips flips after a key"

. "$OUT/geometry"
[ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "the window is ${WIDTH}x$HEIGHT, not the console's 320x240"
picture=$(/usr/bin/convert "$OUT/shot.xwd" -crop "320x200+$X+$((Y + 20))" +repage -unique-colors txt:- | grep -c '^[0-9]')
[ "$picture" -ge 16 ] || fail "the picture shows only $picture colours"
if [ -n "$OMBROLUX_SHOTS" ]; then
    mkdir -p "$OMBROLUX_SHOTS"
    /usr/bin/convert "$OUT/shot.xwd" -crop "320x240+$X+$Y" +repage "$OMBROLUX_SHOTS/console.png"
fi
# The bands at four times their size with sharp pixels, then as the desktop
# display test reads them: dark on light, a little soft, with a margin.
read_text() {
    /usr/bin/convert "$OUT/shot.xwd" -crop "$1" +repage -scale 400% -negate -blur 0x2 -bordercolor white \
        -border 30 "$OUT/text.png"
    tesseract "$OUT/text.png" - --psm 7 2>/dev/null | tr -s ' ' | head -1
}
top=$(read_text "320x20+$X+$Y")
bottom=$(read_text "320x12+$X+$((Y + 228))")
echo "top \"$top\"; bottom \"$bottom\""
echo "$top" | grep -q "2:5[23] / 3:33" || fail "the time was not read"
echo "$top" | grep -q "paused" || fail "the pause mark was not read"
echo "$top" | grep -q "cathedral\$" || fail "the scene was not read"
echo "$bottom" | grep -Eq "^position [0-9]+ .*[0-9]+ fps\$" || fail "the position was not read"
exit $status
