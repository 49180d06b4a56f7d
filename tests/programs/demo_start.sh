#!/bin/sh
# The demo program's start: --help, --version and unknown arguments; no
# display without a chosen video driver; music that never starts. Each run is
# bounded, since a demo that starts by mistake plays for minutes.
BUILD=$1
DEMO="$BUILD/app/desktop/ombrolux"
[ -x "$DEMO" ] || { echo "skipped: no $DEMO"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run SECONDS ARGS...: the demo with SDL's dummy audio, status in $status.
run() {
    limit=$1
    shift
    timeout "$limit" "$@" </dev/null >"$T/out" 2>"$T/err"
    status=$?
}

run 10 "$DEMO" --help
[ $status -eq 0 ] && grep -q "^Usage: ombrolux" "$T/out" && [ ! -s "$T/err" ] ||
    fail "--help: status $status, $(head -c 200 "$T/out") $(head -c 200 "$T/err")"
run 10 "$DEMO" --version
[ $status -eq 0 ] && grep -q "^ombrolux [0-9]" "$T/out" || fail "--version: status $status, $(head -c 200 "$T/out")"
for args in "--frobnicate" "extra" "--help extra"; do
    # shellcheck disable=SC2086
    run 10 "$DEMO" $args
    [ $status -eq 2 ] && grep -q "^ombrolux: unknown argument" "$T/err" ||
        fail "'$args': status $status (want 2), $(head -c 200 "$T/err")"
done

# No display and no driver chosen: one line, status 1, at once. (A valid
# runtime folder keeps the Wayland library from printing a line of its own.)
mkdir -m 700 "$T/run"
run 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$T/run" SDL_AUDIODRIVER=dummy "$DEMO"
[ $status -eq 1 ] && [ "$(wc -l <"$T/err")" -eq 1 ] && grep -q "^ombrolux: no display found" "$T/err" ||
    fail "without a display: status $status (want 1), $(wc -l <"$T/err") lines: $(head -c 300 "$T/err")"
echo "without a display: $(cat "$T/err")"

# Music that starts neither on the device nor on the silent timer: it says so
# and exits 1 (after the two 3-second waits) instead of showing black for ever.
SHIM="$BUILD/tests/libno_music_shim.so"
if [ -f "$SHIM" ]; then
    run 30 env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$T/run" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$SHIM" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$DEMO"
    [ $status -eq 1 ] && [ "$(wc -l <"$T/err")" -eq 1 ] && grep -q "^ombrolux: the music did not start" "$T/err" ||
        fail "music that never starts: status $status (want 1), $(head -c 300 "$T/err")"
    echo "music that never starts: $(cat "$T/err")"
else
    echo "skipped the never-starting music: no $SHIM"
fi

[ $failures -eq 0 ] && echo "all demo start checks passed"
exit $failures
