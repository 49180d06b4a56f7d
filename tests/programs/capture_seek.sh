#!/bin/sh
# ombrolux-capture --from goes to its moment at once: the log, the sound and
# the stills from there are those of a run from the start; scene names work
# wherever a moment does, and --scenes lists them.
BUILD=$1
TOOL="$BUILD/tools/capture/ombrolux-capture"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

fail() { echo "$*"; exit 1; }

"$TOOL" --fps 20 --until 760 --log "$OUT/all.tsv" --wav "$OUT/all.wav" 2>/dev/null || fail "run from the start failed"
# --from skull flicker and into the forest: a position, a time between frames, a scene.
for from in 652 0:41.537 forest; do
    "$TOOL" --fps 20 --from "$from" --until 760 --log "$OUT/part.tsv" --wav "$OUT/part.wav" 2>/dev/null ||
        fail "--from $from failed"
    first=$(sed -n 2p "$OUT/part.tsv" | cut -f1)
    lines=$(($(wc -l <"$OUT/part.tsv") - 1))
    # The same lines as the whole run's from that frame on, to its end.
    tail -n +2 "$OUT/part.tsv" >"$OUT/part.body"
    tail -n +$((first + 2)) "$OUT/all.tsv" >"$OUT/all.body"
    cmp -s "$OUT/part.body" "$OUT/all.body" || fail "--from $from: the log from frame $first differs"
    [ "$lines" -gt 0 ] || fail "--from $from: an empty log"
    # The sound from the first frame's sample on.
    skip=$((first * 44100 / 20 * 2))
    tail -c +$((44 + skip + 1)) "$OUT/all.wav" >"$OUT/all.pcm"
    tail -c +45 "$OUT/part.wav" >"$OUT/part.pcm"
    cmp -s "$OUT/all.pcm" "$OUT/part.pcm" || fail "--from $from: the sound from frame $first differs"
done
# The forest's first frame is the first at position 700.
[ "$(sed -n 2p "$OUT/part.tsv" | cut -f3)" -ge 700 ] || fail "--from forest starts before 700"
awk -F'\t' 'NR > 1 && $3 >= 700 { print $1; exit }' "$OUT/all.tsv" >"$OUT/want"
[ "$(sed -n 2p "$OUT/part.tsv" | cut -f1)" = "$(cat "$OUT/want")" ] || fail "--from forest is not the first frame at 700"

"$TOOL" --fps 20 --from title --stills "$OUT/s" --at title,skulls --until skulls 2>/dev/null || fail "stills by scene"
[ -s "$OUT/s/title.png" ] && [ -s "$OUT/s/skulls.png" ] || fail "stills by scene name missing"
"$TOOL" --fps 20 --from skulls --stills "$OUT/s" --at title 2>"$OUT/err"
[ $? -eq 1 ] && grep -q 'before --from' "$OUT/err" || fail "a still before --from: $(cat "$OUT/err")"
"$TOOL" --from nowhere --log "$OUT/x.tsv" 2>"$OUT/err"
[ $? -eq 2 ] && grep -q 'forest' "$OUT/err" || fail "an unknown scene: $(cat "$OUT/err")"
[ ! -e "$OUT/x.tsv" ] || fail "a usage error left a file"

"$TOOL" --scenes >"$OUT/scenes" || fail "--scenes failed"
[ "$(head -1 "$OUT/scenes")" = "scene       position  time" ] || fail "--scenes header"
# Eleven scenes and the end, in order; the forest at 700, 0:49.7.
[ "$(wc -l <"$OUT/scenes")" -eq 13 ] || fail "--scenes lists $(wc -l <"$OUT/scenes") lines"
grep -q '^forest  *700  0:49\.7$' "$OUT/scenes" || fail "forest: $(grep forest "$OUT/scenes")"
awk 'NR > 2 && NR < 13 { if ($2 <= last) exit 1 } { last = $2 }' "$OUT/scenes" || fail "--scenes out of order"
exit 0
