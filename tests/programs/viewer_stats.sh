#!/bin/sh
# The desktop program's options under SDL's dummy drivers: --stats prints its
# one line at the end, with the frames held to the display's rate even though
# the dummy display presents at once, and none drawn while paused and still;
# --help names every option; bad option values are usage errors (status 2).
BUILD=$1
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# The program with no display and no sound device. It execs, so that when
# started in the background $! is the program itself (to interrupt).
headless() {
    exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "$BUILD/app/desktop/ombrolux" "$@" </dev/null
}
run() { (headless "$@"); }

headless --stats --mute --at forest >"$OUT/stdout" 2>"$OUT/stderr" &
pid=$!
sleep 4
kill -INT $pid
wait $pid
status=$?
[ $status -eq 0 ] || { echo "ombrolux --stats exited with status $status: $(cat "$OUT/stderr")"; exit 1; }
line=$(grep '^frames ' "$OUT/stdout")
echo "$line" | grep -Eq '^frames [0-9]+, seconds [0-9.]+, fps [0-9.]+, slowest frame [0-9]+ ms, cpu [0-9.]+ s$' ||
    { echo "no stats line: $(cat "$OUT/stdout")"; exit 1; }
fps=$(echo "$line" | sed 's/.*fps \([0-9.]*\),.*/\1/')
frames=$(echo "$line" | sed 's/^frames \([0-9]*\),.*/\1/')
awk -v f="$fps" 'BEGIN { exit !(f <= 61) }' || { echo "paced to 60 Hz, yet $line"; exit 1; }
[ "$frames" -gt 0 ] || { echo "no frames drawn: $line"; exit 1; }
echo "$line"

# Paused, with nothing changing on screen, it idles like a paused player: the
# first frame, the start's display going after 2 s, and nothing more.
headless --stats --paused --at forest >"$OUT/stdout" 2>"$OUT/stderr" &
pid=$!
sleep 4
kill -INT $pid
wait $pid
line=$(grep '^frames ' "$OUT/stdout")
frames=$(echo "$line" | sed 's/^frames \([0-9]*\),.*/\1/')
[ -n "$frames" ] && [ "$frames" -le 3 ] || { echo "paused for 4 s, yet $line"; exit 1; }
echo "paused: $line"

run --help >"$OUT/help"
for option in --at --fullscreen --scale --mute --stats; do
    grep -q -- "^  $option" "$OUT/help" || { echo "--help does not list $option"; exit 1; }
done
for bad in "--scale 0" "--scale 2x" "--scale" "--at nowhere" "--at 99:00" "--loud"; do
    # shellcheck disable=SC2086
    run $bad >/dev/null 2>"$OUT/err"
    status=$?
    [ $status -eq 2 ] && grep -q '^ombrolux: ' "$OUT/err" ||
        { echo "ombrolux $bad: status $status, $(cat "$OUT/err")"; exit 1; }
done
echo "--help lists the options; bad values are usage errors"
