#!/bin/sh
# ombrolux-capture: two runs give the same log and sound byte for byte; stills
# and a short video are written; errors are one line with status 1 and leave no
# file behind; usage errors give status 2.
BUILD=$1
TOOL="$BUILD/tools/capture/ombrolux-capture"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
fail() { echo "$*"; exit 1; }

"$TOOL" --fps 30 --until 240 --log "$OUT/a.tsv" --wav "$OUT/a.wav" --stills "$OUT/stills" --at 50,232 2>/dev/null ||
    fail "first run failed"
"$TOOL" --fps 30 --until 240 --log "$OUT/b.tsv" --wav "$OUT/b.wav" 2>/dev/null || fail "second run failed"
cmp -s "$OUT/a.tsv" "$OUT/b.tsv" || fail "the logs of two runs differ"
cmp -s "$OUT/a.wav" "$OUT/b.wav" || fail "the sound of two runs differs"
[ "$(head -1 "$OUT/a.tsv")" = "$(printf 'frame\telapsed_ms\tposition\tframe_hash\tpalette_hash\tluma')" ] || fail "log header"
last=$(tail -1 "$OUT/a.tsv" | cut -f3)
[ "$last" -ge 240 ] && [ "$(tail -2 "$OUT/a.tsv" | head -1 | cut -f3)" -lt 240 ] || fail "--until 240 stopped at $last"
[ -s "$OUT/stills/50.png" ] && [ -s "$OUT/stills/232.png" ] || fail "stills missing"
# 30 frames a second: frame 30 shows elapsed 1000 ms; the WAV holds one sample past the last frame's.
frames=$(($(wc -l <"$OUT/a.tsv") - 1))
[ "$(sed -n 32p "$OUT/a.tsv" | cut -f2)" = 1000 ] || fail "frame 30 is not at 1000 ms"
samples=$((($(wc -c <"$OUT/a.wav") - 44) / 2))
[ "$samples" -eq $(((frames - 1) * 44100 / 30 + 1)) ] || fail "$samples samples for $frames frames"

if command -v ffmpeg >/dev/null; then
    "$TOOL" --until 40 --scale 1 --video "$OUT/v.mkv" 2>/dev/null || fail "video failed"
    [ -s "$OUT/v.mkv" ] || fail "no video written"
fi
env PATH=/nonexistent "$TOOL" --until 40 --video "$OUT/x.mkv" 2>"$OUT/err"
[ $? -eq 1 ] && [ "$(wc -l <"$OUT/err")" -eq 1 ] || fail "without ffmpeg: $(cat "$OUT/err")"

"$TOOL" --until 40 --log /nonexistent-dir/x.tsv 2>"$OUT/err"
[ $? -eq 1 ] && grep -q '^ombrolux-capture: ' "$OUT/err" || fail "unwritable log: $(cat "$OUT/err")"
"$TOOL" --until 0 --stills "$OUT/late" --at 5000 2>/dev/null
[ $? -eq 1 ] || fail "a still past the end must fail"
"$TOOL" --fps 0 2>/dev/null
[ $? -eq 2 ] || fail "--fps 0 must be a usage error"
"$TOOL" --video "$OUT/x.avi" 2>/dev/null
[ $? -eq 2 ] || fail "an unknown video container must be a usage error"
"$TOOL" --stills "$OUT/s" 2>/dev/null
[ $? -eq 2 ] || fail "--stills without --at must be a usage error"
ls "$OUT" | grep -q part && fail "partial files left: $(ls "$OUT")"
"$TOOL" --help | grep -q usage && "$TOOL" --version | grep -q '^ombrolux-capture ' || fail "--help/--version"
echo "ombrolux-capture: repeatable runs, stills, video and errors as expected"
