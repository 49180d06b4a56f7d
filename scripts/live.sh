#!/bin/sh
# make live: the demo in a window, rebuilt on every save of a source file and
# reopened at the moment it was showing, paused if it was paused. A save that
# does not build leaves the running demo as it is.
#   live.sh BUILD [DEMO OPTIONS...]   e.g. live.sh build --at forest --paused
BUILD=${1:-build}
shift
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
DEMO="$BUILD/app/desktop/ombrolux"
STATE="$BUILD/live-moment"
command -v inotifywait >/dev/null || { echo "live: inotifywait is missing (make deps installs inotify-tools)"; exit 1; }
[ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ] || { echo "live: no display (DISPLAY is not set)"; exit 1; }
# The source folders; the build folders and the generator's output are not watched.
WATCH="app core effects platform runner sound vector"

build() {
    log=$(cmake --build "$BUILD" --target ombrolux 2>&1)
    status=$?
    printf '%s\n' "$log" | grep -v "^ninja: no work to do"
    return $status
}
demo_pid=
start() {
    # shellcheck disable=SC2046
    "$DEMO" --save-moment "$STATE" $(cat "$STATE" 2>/dev/null) </dev/null &
    demo_pid=$!
}
stop() {
    [ -n "$demo_pid" ] || return 0
    kill -TERM "$demo_pid" 2>/dev/null  # the demo writes its moment as it ends
    wait "$demo_pid" 2>/dev/null
    demo_pid=
}
watch_pid=
quit() {
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
    stop
    exit 0
}
trap quit INT TERM HUP

rm -f "$STATE"
[ $# -gt 0 ] && printf '%s\n' "$*" >"$STATE"
build || exit 1
start
cd "$SOURCE" || exit 1
echo "live: watching $WATCH; Ctrl-C ends"
while :; do
    # One save (editors save in place or by renaming a new file over the old).
    # (In the background, so that Ctrl-C or a TERM ends the script at once.)
    inotifywait -q -q -r -e close_write -e moved_to -e create -e delete \
        --include '\.(cpp|h|S|txt|cmake)$' $WATCH &
    watch_pid=$!
    wait "$watch_pid" || break
    watch_pid=
    before=$(stat -c %Y.%s "$DEMO" 2>/dev/null)
    if ! build; then
        echo "live: the build failed; the demo runs on as it was"
        continue
    fi
    # A save that changed nothing the program is made of.
    [ "$(stat -c %Y.%s "$DEMO" 2>/dev/null)" = "$before" ] && kill -0 "$demo_pid" 2>/dev/null && continue
    # Ended by itself (Escape, the song's end): its moment is saved all the same.
    stop
    start
done
