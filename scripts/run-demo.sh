#!/bin/sh
# Runs the demo in a window; without a display, says so and renders it to a
# video file instead (once the capture tool is built).
BUILD=${1:-build}
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    exec "$BUILD/app/desktop/ombrolux"
fi
echo "No display found (DISPLAY is not set)."
CAPTURE="$BUILD/tools/capture/ombrolux-capture"
if [ -x "$CAPTURE" ]; then
    echo "Rendering the demo to ombrolux.mkv instead..."
    "$CAPTURE" --video ombrolux.mkv && echo "The demo is in $(pwd)/ombrolux.mkv"
else
    echo "The capture tool is not built, so nothing was rendered."
    exit 1
fi
