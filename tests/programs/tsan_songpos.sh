#!/bin/sh
# The song-position threading test under ThreadSanitizer: a build of its own
# beside this one that compiles only the sound library and that test, reusing
# this build's generated assets.
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# The sanitizer pass of `make test` runs everything again: once is enough here.
if grep -q "^OMBROLUX_SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt"; then
    echo "skipped: the sanitizer build; the normal build runs this check"
    exit 77
fi
TSAN_BUILD="$(dirname "$BUILD")/build-tsan"
cmake -S "$SOURCE" -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBROLUX_TSAN=ON \
    -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_TOOLS=OFF -DOMBROLUX_PREBUILT_ASSETS="$BUILD/assets/out" >/dev/null || exit 1
cmake --build "$TSAN_BUILD" --target ombrolux_thread_tests -j 2 >/dev/null || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$TSAN_BUILD/tests/ombrolux_thread_tests"
