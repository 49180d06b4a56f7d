#!/bin/sh
# The on-screen display reads through every palette: the real program in a
# real window (Xvfb) at moments of an all-black, an all-white and three
# tinted palettes (red, green, sepia), paused (Space) with the display on
# (Tab); tesseract reads both bands back: the elapsed and total time, the
# pause mark, the scene, the song position. The window is scaled with sharp
# pixels. OMBROLUX_SHOTS=DIR keeps the screenshots there.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
for tool in xvfb-run xdotool xwd tesseract; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -x /usr/bin/convert ] || { echo "ImageMagick missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# name, --at, the scene, and what the picture is (black, white, or tinted).
cat >"$OUT/moments" <<'LIST'
black 0:01 intro black
white 0:20.85 title white
red 1:25 crawler tinted
green 1:50 gargoyle tinted
sepia 2:52 cathedral tinted
LIST
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
while read name at scene kind; do
    ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" --scale 3 --at \$at </dev/null >/dev/null &
    pid=\$!
    window=\$(demo_window)
    xdotool windowfocus --sync "\$window" key space key Tab
    sleep 0.7
    xdotool getwindowgeometry --shell "\$window" >"$OUT/\$name.geometry"
    xwd -root -silent >"$OUT/\$name.xwd"
    kill -INT \$pid
    wait \$pid
done <"$OUT/moments"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
status=0
while read name at scene kind; do
    [ -s "$OUT/$name.xwd" ] || { echo "$name: no screenshot"; status=1; continue; }
    . "$OUT/$name.geometry"
    # Each band is 20 lines of the 320x240 screen, the picture between them;
    # the bottom band's text is on its last 12 lines, under the timeline. OCR
    # reads dark text on light, a little soft, with a margin around it.
    read_text() {
        /usr/bin/convert "$OUT/$name.xwd" -crop "$1" +repage -negate -blur 0x2 -bordercolor white -border 30 "$OUT/text.png"
        tesseract "$OUT/text.png" - --psm 7 2>/dev/null | tr -s ' ' | head -1
    }
    top=$(read_text "${WIDTH}x$((HEIGHT * 20 / 240))+$X+$Y")
    bottom=$(read_text "${WIDTH}x$((HEIGHT * 12 / 240))+$X+$((Y + HEIGHT * 228 / 240))")
    /usr/bin/convert "$OUT/$name.xwd" -crop "${WIDTH}x$((HEIGHT * 200 / 240))+$X+$((Y + HEIGHT * 20 / 240))" \
        +repage -depth 8 -unique-colors txt:- | grep -c '^[0-9]' >"$OUT/$name.colours"
    picture=$(/usr/bin/convert "$OUT/$name.xwd" -crop "${WIDTH}x$((HEIGHT * 200 / 240))+$X+$((Y + HEIGHT * 20 / 240))" \
        +repage -format '%[fx:int(255*mean)]' info:)
    if [ -n "$OMBROLUX_SHOTS" ]; then
        mkdir -p "$OMBROLUX_SHOTS"
        /usr/bin/convert "$OUT/$name.xwd" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$OMBROLUX_SHOTS/display-$name.png"
    fi
    case $kind in
        black) [ "$picture" = 0 ] || { echo "$name: the picture is not all black (mean $picture)"; status=1; } ;;
        white) [ "$picture" = 255 ] || { echo "$name: the picture is not all white (mean $picture)"; status=1; } ;;
        tinted) [ "$(cat "$OUT/$name.colours")" -ge 16 ] || { echo "$name: the picture shows too few colours"; status=1; }
            # Sharp pixels: a palette's 256 colours and the display's 8 at most, no blends.
            window=$(/usr/bin/convert "$OUT/$name.xwd" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -unique-colors txt:- | grep -c '^[0-9]')
            [ "$window" -le 264 ] || { echo "$name: the window shows $window colours: the scaling smooths"; status=1; } ;;
    esac
    seconds=${at%%.*}
    echo "$name ($at): top \"$top\"; bottom \"$bottom\""
    echo "$top" | grep -q "$seconds / 3:33" || { echo "$name: the time $seconds / 3:33 was not read"; status=1; }
    echo "$top" | grep -q "paused" || { echo "$name: the pause mark was not read"; status=1; }
    echo "$top" | grep -q "$scene\$" || { echo "$name: the scene $scene was not read"; status=1; }
    echo "$bottom" | grep -Eq "^position [0-9]+ .*[0-9]+ fps\$" || { echo "$name: the position was not read"; status=1; }
done <"$OUT/moments"
exit $status
