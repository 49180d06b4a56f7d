#!/bin/sh
# The whole demo, first frame to last, rendered by the capture tool of the
# build made with AddressSanitizer and UndefinedBehaviorSanitizer (the second
# pass of `make test`): a bad read or write, a leak or undefined behaviour in
# any scene, fade or in the sound stops the run with a report. Five frames a
# second keep it short; every tick and sample of the song still runs.
BUILD=$1
if ! grep -q "^OMBROLUX_SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt"; then
    echo "not the sanitizer build: skipped"
    exit 77
fi
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$BUILD/tools/capture/ombrolux-capture" --fps 5 --log "$OUT/frames.tsv" 2>"$OUT/stderr"
status=$?
cat "$OUT/stderr"
if [ $status -ne 0 ]; then
    echo "ombrolux-capture exited with status $status"
    exit 1
fi
if grep -q -E "runtime error|Sanitizer" "$OUT/stderr"; then
    echo "sanitizer report above"
    exit 1
fi
# The run must have gone to the demo's end, not stopped early without saying so.
last=$(tail -n 1 "$OUT/frames.tsv" | cut -f3)
frames=$(($(wc -l <"$OUT/frames.tsv") - 1))
if [ "${last:-0}" -lt 3000 ]; then
    echo "the capture ended at song position ${last:-none} after $frames frames"
    exit 1
fi
echo "whole demo rendered under the sanitizers: $frames frames, clean"
