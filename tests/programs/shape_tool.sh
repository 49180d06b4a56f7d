#!/bin/sh
# ombrolux-shape: draws a fixture, refuses what it cannot read with one line
# and status 1, usage errors with status 2, and leaves no file after a failure.
BUILD=$1
TOOL="$BUILD/tools/shape/ombrolux-shape"
CORPUS="$(dirname "$0")/../data/cgm"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
fail() { echo "$*"; exit 1; }

printf 'BEGMF x; colrtable 1 0 0 0 255 0 0; fillcolr 2; rect (0,0) (10,10);\n' >"$OUT/square.cgm"
"$TOOL" "$OUT/square.cgm" -o "$OUT/square.png" --size 400x300 --angle 30 || fail "drawing a square failed"
file "$OUT/square.png" 2>/dev/null | grep -q "400 x 300" || [ "$(head -c 4 "$OUT/square.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
    fail "no PNG written"

printf 'not a drawing' >"$OUT/bad.cgm"
"$TOOL" "$OUT/bad.cgm" -o "$OUT/bad.png" 2>"$OUT/err"
[ $? -eq 1 ] || fail "a bad file must give status 1"
[ "$(wc -l <"$OUT/err")" -eq 1 ] || fail "a bad file must give one error line: $(cat "$OUT/err")"
grep -q "^ombrolux-shape: $OUT/bad.cgm: " "$OUT/err" || fail "error line format: $(cat "$OUT/err")"
[ ! -e "$OUT/bad.png" ] && [ ! -e "$OUT/bad.png.part" ] || fail "a failed run left a file"

"$TOOL" "$OUT/square.cgm" -o /nonexistent-dir/x.png 2>/dev/null
[ $? -eq 1 ] || fail "an unwritable output must give status 1"

"$TOOL" --size 0x5 "$OUT/square.cgm" -o "$OUT/x.png" 2>/dev/null
[ $? -eq 2 ] || fail "a usage error must give status 2"
"$TOOL" 2>/dev/null
[ $? -eq 2 ] || fail "no arguments must give status 2"
"$TOOL" --help | grep -q usage || fail "--help"
"$TOOL" --version | grep -q "^ombrolux-shape " || fail "--version"

if [ -d "$CORPUS" ]; then
    for f in "$CORPUS"/real/*.cgm "$CORPUS"/handwritten/*.cgm; do
        "$TOOL" "$f" -o "$OUT/corpus.png" || fail "cannot draw $f"
    done
else
    echo "skipped the real drawings: no $CORPUS"
fi
echo "ombrolux-shape: drawings, errors and usage as expected"
