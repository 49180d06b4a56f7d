#!/bin/sh
# ombrolux-assets against the field's conventions: the listing matches the
# bytes --raw writes (checked with sha256sum), --png writes a PNG of the right
# size for every kind of picture, and failures give one line, the right status
# and no output file.
BUILD=$1
TOOL="$BUILD/tools/assets/ombrolux-assets"
[ -x "$TOOL" ] || { echo "tool not built"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS DESCRIPTION COMMAND...: runs the tool, keeps stderr in $tmp/err.
expect() {
    want=$1; what=$2; shift 2
    "$TOOL" "$@" >"$tmp/out" 2>"$tmp/err"
    got=$?
    [ $got -eq "$want" ] || fail "$what: status $got, wanted $want"
}
one_error_line() {
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$1: not one error line: $(cat "$tmp/err")"
    grep -q "^ombrolux-assets: $2" "$tmp/err" || fail "$1: error line is: $(cat "$tmp/err")"
}

# --list: name, bytes, sha256 per item, and --raw writes exactly those bytes.
expect 0 "--list" --list
cp "$tmp/out" "$tmp/list"
[ "$(wc -l <"$tmp/list")" -eq 44 ] || fail "--list gives $(wc -l <"$tmp/list") items"
bad=$(grep -cvE '^[a-z0-9_]+	[a-z]+( [^	]+)?	[0-9]+	[0-9a-f]{64}$' "$tmp/list")
[ "$bad" -eq 0 ] || fail "$bad listing lines not name<TAB>kind<TAB>bytes<TAB>sha256"
for line in "title_picture	picture 320x200" "skull_map_1_coords	map 320x200" "ornament_texture	texture 256x256" \
            "palette_sepia	palette 256 colours" "letter_3	mesh 24 vertices, 44 triangles" \
            "spiked_ball	mesh 192 vertices, 380 triangles" "disc_shape	shape 1 primitives" "module	module" \
            "text_lines	text 320x624"; do
    grep -q "^$line	" "$tmp/list" || fail "--list lacks '$line'"
done
while IFS='	' read -r name kind size sum; do
    "$TOOL" --raw "$name" "$tmp/raw" || { fail "--raw $name"; continue; }
    [ "$(wc -c <"$tmp/raw")" -eq "$size" ] || fail "--raw $name: size differs from the listing"
    [ "$(sha256sum "$tmp/raw" | cut -d' ' -f1)" = "$sum" ] || fail "--raw $name: sha256 differs from the listing"
done <"$tmp/list"

# --png: width and height from the PNG header, per kind of item.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for case in title_picture:320x200 strip_3:512x80 wide_background:800x200 tree_mask:800x200 \
            skull_map_1_coords:960x200 skull_map_1_shade:320x200 ornament_texture:256x256 \
            film_clip:256x7424 lettering_strip:256x1256 text_lines:320x624 credit_overlays:196x360 display_font:570x12 \
            palette_red:256x256 letter_1:320x200 spiked_ball:320x200 disc_shape:320x200; do
    name=${case%%:*}
    expect 0 "--png $name" --png "$name" "$tmp/$name.png"
    [ "$(od -An -c -j1 -N3 "$tmp/$name.png" | tr -d ' ')" = "PNG" ] || fail "--png $name: not a PNG"
    [ "$(png_size "$tmp/$name.png")" = "${case#*:}" ] || fail "--png $name: size $(png_size "$tmp/$name.png")"
done

# A mesh is drawn (not a black picture), whichever byte order it is stored
# in; a shape drawn only in black gets a grey ground.
for mesh in letter_1 spiked_ball; do
    [ "$(convert "$tmp/$mesh.png" -format '%[fx:maxima]' info:)" != 0 ] || fail "--png $mesh is all black"
done
[ "$(convert "$tmp/disc_shape.png" -format '%[pixel:p{0,0}]' info:)" = "srgb(128,128,128)" ] ||
    fail "--png disc_shape: background $(convert "$tmp/disc_shape.png" -format '%[pixel:p{0,0}]' info:)"

# --palette: the same indices as the grey PNG, each shown as the palette's colour.
expect 0 "--palette sepia" --png title_picture "$tmp/sepia.png" --palette sepia
"$TOOL" --raw palette_sepia "$tmp/sepia.pal" || fail "--raw palette_sepia"
convert "$tmp/title_picture.png" -depth 8 gray:- | od -An -v -tu1 | tr -s ' ' '\n' | grep . >"$tmp/indices"
od -An -v -tu1 "$tmp/sepia.pal" | tr -s ' ' '\n' | grep . >"$tmp/colours"
awk 'NR == FNR { c[NR - 1] = $1; next } { i = 3 * $1; print c[i]; print c[i + 1]; print c[i + 2] }' \
    "$tmp/colours" "$tmp/indices" >"$tmp/by_hand"
convert "$tmp/sepia.png" -depth 8 rgb:- | od -An -v -tu1 | tr -s ' ' '\n' | grep . >"$tmp/by_tool"
[ -s "$tmp/by_hand" ] && cmp -s "$tmp/by_hand" "$tmp/by_tool" || fail "--palette sepia differs from the palette applied by hand"

# Failures: one line, status 1, no file left behind.
mkdir -p "$tmp/fail/a_folder" "$tmp/fail/folder.png"
expect 1 "--png module" --png module "$tmp/fail/none.png"
one_error_line "--png module" "module: "
expect 2 "--png without .png" --png title_picture "$tmp/fail/none.jpg"
expect 2 "--png with an unknown palette" --png title_picture "$tmp/fail/none.png" --palette purple
expect 1 "unknown item" --raw no_such_item "$tmp/fail/none.bin"
one_error_line "unknown item" "no_such_item: no such item"
expect 1 "unwritable output" --raw text_lines "$tmp/fail/missing/out.bin"
one_error_line "unwritable output" "$tmp/fail/missing/out.bin: "
expect 1 "output is a folder" --png title_picture "$tmp/fail/folder.png"
one_error_line "output is a folder" "$tmp/fail/folder.png: "
expect 1 "output is a folder" --raw title_picture "$tmp/fail/a_folder"
one_error_line "output is a folder" "$tmp/fail/a_folder: "
[ "$(ls -A "$tmp/fail" | tr '\n' ' ')" = "a_folder folder.png " ] || fail "failed writes left files: $(ls -A "$tmp/fail")"
[ -z "$(ls -A "$tmp/fail/a_folder")" ] || fail "failed writes left files in the folder"
if [ -w /dev/full ]; then
    "$TOOL" --list >/dev/full 2>"$tmp/err"
    [ $? -eq 1 ] || fail "--list into a full device did not fail"
fi
# A device node of our own (as root), so that a tool that replaces it cannot
# harm the system's /dev/full.
if mknod "$tmp/full" c 1 7 2>/dev/null; then
    expect 1 "--raw into a full device" --raw module "$tmp/full"
    [ -c "$tmp/full" ] || fail "--raw replaced the device node with a file"
    rm -f "$tmp/full"
fi

# Outputs that are not regular files are written in place: a symlink stays a
# link and its target gets the bytes; a FIFO stays a FIFO; "-" is stdout.
mkdir "$tmp/kinds"
echo old >"$tmp/kinds/target.bin"
ln -s target.bin "$tmp/kinds/link.bin"
"$TOOL" --raw letter_3 "$tmp/kinds/link.bin" || fail "--raw through a symlink"
[ -L "$tmp/kinds/link.bin" ] || fail "--raw replaced the symlink with a file"
tool_path=$(cd "$(dirname "$TOOL")" && pwd)/ombrolux-assets
(cd "$tmp/kinds" && "$tool_path" --raw letter_3 - >stdout.bin) || fail "--raw to standard output"
cmp -s "$tmp/kinds/target.bin" "$tmp/kinds/stdout.bin" || fail "the symlink's target or stdout lacks the item's bytes"
mkfifo "$tmp/kinds/fifo"
cat "$tmp/kinds/fifo" >"$tmp/kinds/from_fifo.bin" &
"$TOOL" --raw letter_3 "$tmp/kinds/fifo" || fail "--raw into a FIFO"
wait
[ -p "$tmp/kinds/fifo" ] || fail "--raw replaced the FIFO with a file"
cmp -s "$tmp/kinds/from_fifo.bin" "$tmp/kinds/stdout.bin" || fail "the FIFO's reader did not get the item's bytes"
mkfifo "$tmp/kinds/fifo.png"
cat "$tmp/kinds/fifo.png" >"$tmp/kinds/from_fifo.png" &
reader=$!
if "$TOOL" --png letter_1 "$tmp/kinds/fifo.png"; then
    wait $reader
    cmp -s "$tmp/kinds/from_fifo.png" "$tmp/letter_1.png" || fail "the FIFO's reader did not get the PNG"
else
    kill $reader
    fail "--png into a FIFO"
fi
[ "$(ls -A "$tmp/kinds" | tr '\n' ' ')" = "fifo fifo.png from_fifo.bin from_fifo.png link.bin stdout.bin target.bin " ] ||
    fail "left behind: $(ls -A "$tmp/kinds")"

# Usage: status 2; --help and --version succeed.
expect 2 "no arguments"
expect 2 "unknown option" --frobnicate
grep -q "^ombrolux-assets: unknown option --frobnicate$" "$tmp/err" &&
    grep -q "^Try 'ombrolux-assets --help' for more information.$" "$tmp/err" || fail "usage error: $(cat "$tmp/err")"
expect 2 "missing output" --raw text_lines
expect 2 "extra argument" --list extra
expect 0 "--help" --help
grep -q -- "--png NAME OUT.png" "$tmp/out" || fail "--help does not describe --png"
expect 0 "--version" --version
grep -qE '^ombrolux-assets [0-9]+\.[0-9]+' "$tmp/out" || fail "--version prints: $(cat "$tmp/out")"

[ $failures -eq 0 ] || exit 1
echo "ombrolux-assets: listing, raw, png and error cases as expected"
