#!/bin/sh
# The real program under SDL's dummy drivers (chosen, so it runs with no
# display at all): runs, takes a quit request
# (Ctrl-C becomes a window-close, which counts as the quit button) and ends
# with status 0 after failing to find the console's menu program.
BUILD=$1
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" </dev/null >/dev/null &
pid=$!
sleep 3
kill -INT $pid
wait $pid
status=$?
if [ $status -ne 0 ]; then
    echo "ombrolux exited with status $status"
    exit 1
fi
echo "ombrolux ended with status 0 after a quit request"


# Without any usable display the program says so in one line and exits with 1.
SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy "$BUILD/app/desktop/ombrolux" </dev/null >/dev/null 2>"$BUILD/no-display.err"
status=$?
lines=$(wc -l <"$BUILD/no-display.err")
if [ $status -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q '^ombrolux: ' "$BUILD/no-display.err"; then
    echo "without a display: status $status, $lines lines: $(cat "$BUILD/no-display.err")"
    exit 1
fi
echo "without a display: $(cat "$BUILD/no-display.err")"
