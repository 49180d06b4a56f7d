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
# A picture given as the drawing: neither form, and the line says so.
"$TOOL" "$OUT/square.png" -o "$OUT/bad.png" 2>"$OUT/err"
[ $? -eq 1 ] && [ "$(wc -l <"$OUT/err")" -eq 1 ] &&
    grep -q "^ombrolux-shape: $OUT/square.png: neither a packed vector object (.*) nor a CGM clear-text drawing (no BEGMF)$" "$OUT/err" ||
    fail "a PNG as the drawing: $(cat "$OUT/err")"

"$TOOL" "$OUT/square.cgm" -o /nonexistent-dir/x.png 2>/dev/null
[ $? -eq 1 ] || fail "an unwritable output must give status 1"

for size in 0x5 5x5junk 5x x5 5x-5 +5x5 5X5 9000x5; do
    "$TOOL" --size "$size" "$OUT/square.cgm" -o "$OUT/x.png" 2>/dev/null
    [ $? -eq 2 ] || fail "--size $size must be a usage error"
done
for colour in 12345 1234567 GG0000 0x1234; do
    "$TOOL" --background "$colour" "$OUT/square.cgm" -o "$OUT/x.png" 2>/dev/null
    [ $? -eq 2 ] || fail "--background $colour must be a usage error"
done
[ ! -e "$OUT/x.png" ] || fail "a usage error wrote a file"

# The summary: what was read, and each kind of thing the reader passed over.
cat >"$OUT/mixed.cgm" <<'CGM'
BEGMF 'mixed'; mfversion 1; mfdesc 'hand-written';
colrtable 1 0 0 0 255 0 0 0 255 0;
POLYGON (0,0) (10,0) (10,10); POLYGON (0,0) (5,5) (0,5);
textcolr 2;
intstyle solid; edgevis maybe;
fillcolr 2; rect (0,0) (10,10);
fillcolr 3; polygon (0,0) (10,0) (5,8);
ENDMF;
CGM
"$TOOL" "$OUT/mixed.cgm" -o "$OUT/mixed.png" 2>"$OUT/err" || fail "mixed.cgm: $(cat "$OUT/err")"
for line in "2 primitives read" "2 elements before the first colrtable skipped" \
            "elements ignored (names are lower case): ENDMF, POLYGON ×2, textcolr" \
            "values not understood (values are upper case): intstyle solid, edgevis maybe"; do
    grep -qxF "ombrolux-shape: $OUT/mixed.cgm: $line" "$OUT/err" || fail "summary lacks '$line': $(cat "$OUT/err")"
done
[ "$(wc -l <"$OUT/err")" -eq 4 ] || fail "summary: $(cat "$OUT/err")"

# The README's example of the dialect draws, with the summary it promises.
awk '/^### The CGM dialect/ { on = 1 } on && /^```/ { n++; next } on && n == 1' \
    "$(dirname "$0")/../../README.md" >"$OUT/example.cgm"
"$TOOL" "$OUT/example.cgm" -o "$OUT/example.png" 2>"$OUT/err" || fail "the README's example: $(cat "$OUT/err")"
grep -qxF "ombrolux-shape: $OUT/example.cgm: 2 primitives read" "$OUT/err" || fail "the README's example: $(cat "$OUT/err")"

# Nothing to draw: status 1 and no file.
printf 'BEGMF x; colrtable 1 0 0 0; POLYGON (0,0) (1,0) (1,1);\n' >"$OUT/empty.cgm"
"$TOOL" "$OUT/empty.cgm" -o "$OUT/empty.png" 2>"$OUT/err"
[ $? -eq 1 ] && grep -qxF "ombrolux-shape: $OUT/empty.cgm: nothing to draw" "$OUT/err" ||
    fail "an empty drawing: $(cat "$OUT/err")"
[ ! -e "$OUT/empty.png" ] || fail "an empty drawing wrote a file"

# Standard input, and the palette entry 0 (PLTE begins at byte 41) for the background.
background() { od -An -tx1 -j41 -N3 "$1" | tr -d ' '; }
"$TOOL" - -o "$OUT/stdin.png" --background 102030 <"$OUT/square.cgm" 2>/dev/null || fail "reading standard input"
[ "$(background "$OUT/stdin.png")" = 102030 ] || fail "--background gave $(background "$OUT/stdin.png")"
# A FIFO as the output is written in place, as one stream its reader gets whole.
mkfifo "$OUT/fifo.png"
cat "$OUT/fifo.png" >"$OUT/from_fifo.png" &
reader=$!
"$TOOL" - -o "$OUT/fifo.png" --background 102030 <"$OUT/square.cgm" 2>/dev/null || { kill $reader; fail "drawing into a FIFO"; }
wait $reader
[ -p "$OUT/fifo.png" ] && cmp -s "$OUT/from_fifo.png" "$OUT/stdin.png" || fail "the FIFO's reader did not get the PNG"
ASSETS="$BUILD/tools/assets/ombrolux-assets"
if [ -x "$ASSETS" ]; then
    "$ASSETS" --raw disc_shape "$OUT/disc.bin" || fail "extracting disc_shape"
    "$TOOL" "$OUT/disc.bin" -o "$OUT/disc.png" || fail "drawing disc_shape"
    [ "$(background "$OUT/disc.png")" = 808080 ] || fail "an all-black packed object is drawn on $(background "$OUT/disc.png")"
fi
"$TOOL" 2>/dev/null
[ $? -eq 2 ] || fail "no arguments must give status 2"
"$TOOL" --help | grep -q usage || fail "--help"
"$TOOL" --version | grep -q "^ombrolux-shape " || fail "--version"

if [ -d "$CORPUS" ]; then
    for f in "$CORPUS"/real/*.cgm "$CORPUS"/handwritten/*.cgm; do
        # A drawing of text alone has nothing the reader draws: status 1, said so.
        "$TOOL" "$f" -o "$OUT/corpus.png" 2>"$OUT/err" ||
            tail -1 "$OUT/err" | grep -q ": nothing to draw$" || fail "cannot draw $f: $(cat "$OUT/err")"
    done
else
    echo "skipped the real drawings: no $CORPUS"
fi
echo "ombrolux-shape: drawings, errors and usage as expected"
