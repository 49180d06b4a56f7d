#!/bin/sh
# Instructions spent inside draw_frame per frame of the whole demo, by scene
# (median and largest), counted by callgrind over an offline capture at 10
# frames a second in a Release build: the measure of every frame's cost.
#
#   scripts/bench-frames.sh [BUILD_DIR]     (default build-release)
#   FPS=N        frames per second of the capture (default 10)
#   FIRST=P LAST=P  count only frames at song positions P..P (the frames
#                before still run, uncounted)
#   ASSETS=DIR   generated assets of an earlier build to reuse
#   KEEP=DIR     keep callgrind's output there
set -e
BUILD=${1:-build-release}
FPS=${FPS:-10}
FIRST=${FIRST:-0}
LAST=${LAST:-100000}

command -v valgrind >/dev/null || { echo "bench-frames: valgrind is missing (make deps)" >&2; exit 1; }
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release ${ASSETS:+-DOMBROLUX_PREBUILT_ASSETS=$ASSETS} >/dev/null
fi
cmake --build "$BUILD" --target frame_costs >/dev/null

OUT=${KEEP:-$(mktemp -d)}
[ -n "$KEEP" ] || trap 'rm -rf "$OUT"' EXIT
mkdir -p "$OUT"
# The program measured is a copy: a rebuild meanwhile cannot mix two versions.
cp "$BUILD/bench/frame_costs" "$OUT/frame_costs"
echo "callgrind over the demo at $FPS frames a second, positions $FIRST..$LAST (takes minutes)" >&2
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='draw_frame(*' --combine-dumps=yes \
    --dump-instr=yes --dump-line=no --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$OUT/frames.callgrind" "$OUT/frame_costs" "$FPS" "$FIRST" "$LAST" 2>"$OUT/valgrind.log" ||
    { cat "$OUT/valgrind.log" >&2; exit 1; }

# Every integer division instruction of the program, by address, so the
# table can also count the divisions each frame runs (the handheld has no
# divide instruction: each one is a library call there).
objdump -d --no-show-raw-insn "$OUT/frame_costs" |
    awk '$2 ~ /^i?div[bwlq]?$/ { sub(":", "", $1); print $1 }' >"$OUT/divisions"

# One line per frame: scene, instructions, divisions, frame index, position.
awk '
    FNR == NR { division["0x" $1] = 1; next }
    function finish() { if (scene != "") print scene, summary, divs, index_, position; scene = ""; divs = 0 }
    /^part:/ { finish(); next }
    /^desc: Trigger: Client Request: frame / { index_ = $6; position = $7; scene = $8; next }
    /^summary:/ { summary = $2; next }
    /^ob=/ { ours = (substr($0, 4) ~ /frame_costs$/); next }
    /^calls=/ { skip = 1; next }
    /^0x/ { if (skip) { skip = 0; next } if (ours && ($1 in division)) divs += $2; next }
    END { finish() }
' "$OUT/divisions" "$OUT/frames.callgrind" >"$OUT/frames"

# Per scene, in the order the demo shows them: median and largest of each.
awk '!($1 in seen) { seen[$1] = 1; print $1 }' "$OUT/frames" >"$OUT/scenes"
stat() {  # stat SCENE COLUMN -> "median max"
    awk -v s="$1" -v c="$2" '$1 == s { print $c }' "$OUT/frames" | sort -n |
        awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[NR] }'
}
printf '%-18s %7s %12s %12s %10s %10s\n' scene frames "median Ir" "max Ir" "median div" "max div"
while read -r scene; do
    frames=$(awk -v s="$scene" '$1 == s' "$OUT/frames" | wc -l)
    set -- $(stat "$scene" 2) $(stat "$scene" 3)
    printf '%-18s %7d %12.0f %12.0f %10.0f %10.0f\n' "$scene" "$frames" "$1" "$2" "$3" "$4"
done <"$OUT/scenes"
awk '{ if ($2 > max) { max = $2; at = $1 } } END { printf "largest frame: %d instructions (%s)\n", max, at }' "$OUT/frames"
