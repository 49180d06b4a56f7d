#!/bin/sh
# A plain cmake configure (no -Werror unless asked for) and the code that a
# newer GCC warned about wrongly at -O3, compiled at -O3 with warnings as errors.
BUILD=$1
SOURCE="$(dirname "$0")/../.."
command -v cmake >/dev/null && command -v c++ >/dev/null || { echo "skipped: no cmake or c++"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
check() {  # description, then a condition already evaluated into $?
    if [ "$2" -ne 0 ]; then echo "FAIL: $1"; failures=$((failures + 1)); fi
}
env -u OMBROLUX_WERROR cmake -S "$SOURCE" -B "$T/plain" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$T/log" 2>&1 &&
    grep -q "^OMBROLUX_WERROR:BOOL=OFF$" "$T/plain/CMakeCache.txt" && ! grep -q -- "-Werror" "$T/plain/build.ninja"
check "a plain configure leaves warnings as warnings: $(tail -n 3 "$T/log")" $?
OMBROLUX_WERROR=ON cmake -S "$SOURCE" -B "$T/strict" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$T/log" 2>&1 &&
    grep -q -- "-Werror" "$T/strict/build.ninja"
check "OMBROLUX_WERROR=ON in the environment makes them errors" $?
for f in tools/modplay/live_view.cpp tools/modplay/keys.cpp tools/modplay/render.cpp sound/mixer.cpp; do
    c++ -std=c++20 -O3 -Wall -Wextra -Wshadow -Wno-missing-field-initializers -Werror -I"$SOURCE" \
        -c "$SOURCE/$f" -o "$T/out.o" 2>"$T/err"
    check "$f at -O3 with warnings as errors: $(head -c 400 "$T/err")" $?
done
[ $failures -eq 0 ] && echo "all plain-build checks passed"
exit $failures
