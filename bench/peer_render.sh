#!/bin/sh
# CPU time of rendering three corpus modules to mono WAV, ours against
# openmpt123 (nearest-neighbour, no ramping, no dither), alternating runs.
# Usage: bench/peer_render.sh BUILD_DIR [ROUNDS]
set -e
BUILD=${1:-build}
ROUNDS=${2:-5}
MODS="$(dirname "$0")/../../shared/corpus/mods"
OURS="$BUILD/tools/modplay/ombrolux-modplay"
[ -x "$OURS" ] || { echo "no $OURS" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "openmpt123 not installed" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
ours_total=0
theirs_total=0
cpu() {  # runs a command, prints its user+system CPU seconds
    /usr/bin/time -f "%U %S" -o "$OUT/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.3f", $1 + $2 }' "$OUT/time"
}
round=1
while [ $round -le "$ROUNDS" ]; do
    for m in xmp_ode2ptk xmp_ponylips bt_lotus10; do
        a=$(cpu "$OURS" --wav "$OUT/ours.wav" "$MODS/$m.mod")
        b=$(cpu openmpt123 --batch --samplerate 44100 --channels 1 --no-float --dither 0 --filter 1 \
                --ramping 0 --ctl play.at_end=stop --force -o "$OUT/theirs.wav" "$MODS/$m.mod")
        echo "round $round $m: ours ${a}s openmpt123 ${b}s"
        ours_total=$(echo "$ours_total + $a" | bc)
        theirs_total=$(echo "$theirs_total + $b" | bc)
    done
    round=$((round + 1))
done
echo "total CPU: ours ${ours_total}s, openmpt123 ${theirs_total}s"
echo "ratio ours/openmpt123: $(echo "scale=4; $ours_total / $theirs_total" | bc)"
