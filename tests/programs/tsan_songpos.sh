#!/bin/sh
# The threads under ThreadSanitizer, in a build of its own beside this one
# (reusing this build's generated assets): the song-position test, then the
# real program in a window (Xvfb) driven through seeks, pauses and resumes,
# with sound (the audio callback's thread) and muted (the silent timer's),
# with no report expected.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# The sanitizer pass of `make test` runs everything again: once is enough here.
if grep -q "^OMBROLUX_SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt"; then
    echo "skipped: the sanitizer build; the normal build runs this check"
    exit 77
fi
TSAN_BUILD="$(dirname "$BUILD")/build-tsan"
# The assets this build reuses itself, or those it generated.
ASSETS=$(sed -n 's/^OMBROLUX_PREBUILT_ASSETS:PATH=//p' "$BUILD/CMakeCache.txt")
[ -n "$ASSETS" ] || ASSETS="$BUILD/assets/out"
cmake -S "$SOURCE" -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBROLUX_TSAN=ON \
    -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_TOOLS=OFF -DOMBROLUX_PREBUILT_ASSETS="$ASSETS" >/dev/null || exit 1
cmake --build "$TSAN_BUILD" --target ombrolux_thread_tests ombrolux -j 4 >/dev/null || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$TSAN_BUILD/tests/ombrolux_thread_tests" || exit 1

command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# Not ours: SDL's own start and end take two of its internal locks in both
# orders, and the GL driver (where SDL still uses it) races with its own threads.
printf 'deadlock:libSDL2\nrace:swrast_dri.so\n' >"$OUT/suppressions"
# drive NAME ARGS...: every move of the viewer, several while paused, then Escape.
# SDL's software renderer keeps the GL driver out where it can.
drive() {
    name=$1
    shift
    cat >"$OUT/$name.sh" <<INNER
. "$WINDOW_LIB"
TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0 suppressions=$OUT/suppressions" SDL_AUDIODRIVER=dummy \
    SDL_RENDER_DRIVER=software SDL12COMPAT_OPENGL_SCALING=0 "$TSAN_BUILD/app/desktop/ombrolux" $* </dev/null >"$OUT/$name.out" 2>"$OUT/$name.err" &
pid=\$!
window=\$(demo_window)
sleep 1
for k in Right space Right space Left Next space space Prior Home space Right Right space Next Next space Left space; do
    xdotool windowfocus --sync "\$window" key \$k
    sleep 0.3
done
xdotool windowfocus --sync "\$window" key Escape
wait \$pid
echo \$? >"$OUT/$name.status"
INNER
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/$name.sh"
}
drive sound --at forest &
drive muted --mute --at forest &
wait
failures=0
for name in sound muted; do
    reports=$(grep -c "^WARNING: ThreadSanitizer" "$OUT/$name.err")
    status=$(cat "$OUT/$name.status" 2>/dev/null)
    echo "$name: status $status, $reports ThreadSanitizer reports"
    if [ "$status" != 0 ] || [ "$reports" != 0 ]; then
        grep -A 20 "^WARNING: ThreadSanitizer" "$OUT/$name.err" | head -60
        failures=$((failures + 1))
    fi
done
exit $failures
