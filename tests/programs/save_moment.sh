#!/bin/sh
# The hand-over make live relies on: --save-moment writes, when the demo is
# ended (SIGTERM here), the options that start the next run where this one
# stood. Paused, a run restarted with them stands at the same millisecond and
# saves the same line again; playing, the moment has moved on.
BUILD=$1
DEMO="$BUILD/app/desktop/ombrolux"
[ -x "$DEMO" ] || { echo "skipped: no $DEMO"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# run FILE SECONDS ARGS...: the demo unseen and unheard, ended by SIGTERM.
run() {
    file=$1
    seconds=$2
    shift 2
    ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "$DEMO" --save-moment "$file" "$@" </dev/null >/dev/null 2>"$T/err" &
    pid=$!
    sleep "$seconds"
    kill -TERM $pid
    wait $pid || { echo "FAIL: status $? with $*: $(cat "$T/err")"; exit 1; }
}
ms_of() { sed -n 's/^--at \([0-9]*\)\.\{0,1\}\([0-9]*\)s.*/\1 \2/p' "$1" | awk '{printf "%d", $1 * 1000 + substr($2 "000", 1, 3)}'; }

run "$T/paused" 1.5 --at forest --paused
grep -q '^--at [0-9.]*s --paused$' "$T/paused" || { echo "FAIL: paused, saved '$(cat "$T/paused")'"; exit 1; }
# shellcheck disable=SC2046
run "$T/again" 1.5 $(cat "$T/paused")
cmp -s "$T/paused" "$T/again" || { echo "FAIL: restarted paused at '$(cat "$T/paused")', saved '$(cat "$T/again")'"; exit 1; }
run "$T/playing" 2 --at forest
grep -q '^--at [0-9.]*s$' "$T/playing" || { echo "FAIL: playing, saved '$(cat "$T/playing")'"; exit 1; }
start=$(ms_of "$T/paused")
moved=$(($(ms_of "$T/playing") - start))
[ "$moved" -ge 1000 ] && [ "$moved" -le 4000 ] || { echo "FAIL: playing 2 s from $start ms moved $moved ms"; exit 1; }
printf 'paused: %s restarted: %s playing from there: %s (%d ms on)\n' "$(cat "$T/paused")" "$(cat "$T/again")" \
    "$(cat "$T/playing")" "$moved"
