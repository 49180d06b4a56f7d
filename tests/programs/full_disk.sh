#!/bin/sh
# A full disk never costs an output's old content: on a 2 MB tmpfs, a file
# with two names (hard links) that the new WAV no longer fits keeps its old
# bytes under both names and the run fails with the reason; one that fits
# gets the new content under both; a single-name file whose new content does
# not fit stays as it was. Mounting needs root: elsewhere the test is skipped (the unit
# test OutputFile.AHardLinkedFileKeepsItsContentWhenNoRoomIsLeft covers the
# logic with a refused reservation).
BUILD=$1
TOOL="$BUILD/tools/capture/ombrolux-capture"
[ -x "$TOOL" ] || { echo "skipped: no $TOOL"; exit 77; }
S=$(mktemp -d)
if ! mount -t tmpfs -o size=2m ombrolux-full-disk "$S" 2>/dev/null; then
    rmdir "$S"
    echo "skipped: cannot mount a 2 MB tmpfs here (needs root)"
    exit 77
fi
trap 'umount "$S"; rmdir "$S"' EXIT
export TMPDIR="$S"
fail() { echo "$*"; exit 1; }

head -c 100000 /dev/urandom >"$S/old"
# case: names, --until, expected status (0: the new WAV under every name, 1: the old bytes kept)
while read -r names until want; do
    rm -f "$S"/h* "$S/fill"
    cp "$S/old" "$S/h"
    [ "$names" -eq 2 ] && ln "$S/h" "$S/h2"
    head -c 600000 /dev/zero >"$S/fill"  # 700 KB of the 2 MB in use
    "$TOOL" --wav "$S/h" --until "$until" 2>"$S/err"
    status=$?
    what="$names name(s), --until $until"
    [ $status -eq "$want" ] || fail "$what: status $status, wanted $want: $(cat "$S/err")"
    for name in "$S/h" $([ "$names" -eq 2 ] && echo "$S/h2"); do
        if [ "$want" -eq 0 ]; then
            [ "$(head -c 4 "$name")" = RIFF ] || fail "$what: $name did not get the WAV"
        else
            cmp -s "$name" "$S/old" || fail "$what: $name lost its old content ($(wc -c <"$name") bytes now)"
        fi
    done
    [ "$want" -eq 0 ] || grep -q "No space left on device" "$S/err" || fail "$what: the reason: $(cat "$S/err")"
    leftover=$(ls -A "$S" | grep -v '^old$\|^h$\|^h2$\|^fill$\|^err$')
    [ -z "$leftover" ] || fail "$what: left $leftover"
done <<'CASES'
2 0:11 1
2 0:02 0
1 0:20 1
CASES
echo "a full disk keeps every name's old content; room enough gives every name the new one"
