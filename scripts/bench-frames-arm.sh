#!/bin/sh
# Instructions per frame inside draw_frame on the armel port (code made for
# the handheld's ARM920T), counted under qemu-user over the whole demo at 10
# frames a second, by scene, beside the x86 counts of the same frames
# (scripts/bench-frames.sh); then the sound's instructions per 60th of a
# second, and the worst frame. Fails when a frame's drawing is over BUDGET.
#
#   scripts/bench-frames-arm.sh [HOST_BUILD]   (default build-release)
#   FPS=N          frames per second of both captures (default 10)
#   BUDGET=N       instructions a frame's drawing may take (default 1000000)
#   ARM_BUILD=DIR  the port's build (default build-armel, as make port makes it)
#   KEEP=DIR       keep the per-frame counts (and the x86 run's output) there
#   PROFILE=A:B    also list frames A..B's instructions by function (frame indices, as
#                  the capture log numbers them)
#   BLOCKS=SYMBOL  with PROFILE, also that function's blocks (as linked, for objdump)
#   JOBS=N         parallel jobs for building
#
# How it counts: qemu's -d in_asm,exec,nochain log has each translated block's
# instructions once and a line each time a block runs; trace_count adds up the
# blocks run from entering draw_frame to the instruction after its call site,
# and those inside pt_audiocallback. It equals one line per instruction with
# -singlestep (CHECK=1 compares the two on the first two seconds).
set -e
cd "$(dirname "$0")/.."
HOST=${1:-build-release}
FPS=${FPS:-10}
BUDGET=${BUDGET:-1000000}
ARM_BUILD=${ARM_BUILD:-build-armel}
JOBS=${JOBS:-$(nproc)}
SOUND_FRAME_RATE=60  # the sound is reported per frame of the handheld's display

OUT=${KEEP:-$(mktemp -d)}
[ -n "$KEEP" ] || trap 'rm -rf "$OUT"' EXIT
mkdir -p "$OUT"

# x86: the same frames under callgrind (also builds the host tools below).
echo "bench-frames-arm: x86 counts first" >&2
KEEP=$OUT/x86 FPS=$FPS sh scripts/bench-frames.sh "$HOST" >"$OUT/x86.table"
cmake --build "$HOST" --target trace_count trace_buffer >/dev/null

# The port, configured as scripts/port-check.sh does.
sh scripts/install-port.sh armel
ASSETS=$(sed -n 's/^OMBROLUX_ASSET_OUT:INTERNAL=//p' "$HOST/CMakeCache.txt")
if [ ! -f "$ARM_BUILD/build.ninja" ]; then
    cmake -S . -B "$ARM_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/armel.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_PREBUILT_ASSETS="$ASSETS" >/dev/null
fi
cmake --build "$ARM_BUILD" -j "$JOBS" --target ombrolux-capture >/dev/null
PROGRAM=$OUT/ombrolux-capture
cp "$ARM_BUILD/tools/capture/ombrolux-capture" "$PROGRAM"

# Addresses as linked: main (to place the rest), draw_frame and
# pt_audiocallback with the instruction after each of their call sites, and
# every PLT entry (a call into a shared library, such as libgcc's division
# and soft-float helpers).
NM=arm-linux-gnueabi-nm OBJDUMP=arm-linux-gnueabi-objdump
symbol() { $NM "$PROGRAM" | awk -v s="$1" '$3 == s { print $1 }'; }
after_calls() {  # the instructions after each `bl` to address $1, comma-separated
    for call in $($OBJDUMP -d --no-show-raw-insn "$PROGRAM" | awk -v a="$1" '$2 == "bl" && $3 == a { sub(":", "", $1); print $1 }'); do
        printf '%s%x' "${sep:-}" $((0x$call + 4))
        sep=,
    done
}
MAIN=$(symbol main)
FRAME=$(symbol _Z10draw_frameii)
SOUND=$(symbol _Z16pt_audiocallbackPvPhi)
FRAME_RETURNS=$(after_calls "$(printf '%x' "0x$FRAME")")
SOUND_RETURNS=$(after_calls "$(printf '%x' "0x$SOUND")")
LIBRARY_PATH=$(cat build-sysroot/armel/library-path)
[ -n "$MAIN" ] && [ -n "$FRAME_RETURNS" ] && [ -n "$SOUND_RETURNS" ] ||
    { echo "bench-frames-arm: $PROGRAM: cannot find draw_frame, pt_audiocallback or their call sites" >&2; exit 1; }
$OBJDUMP -d "$PROGRAM" | sed -n 's/^\([0-9a-f]*\) <\(.*\)@plt>:$/\1 \2/p' >"$OUT/plt"

count() {  # count QEMU_OPTIONS... : counts per frame into $OUT/arm.frames (UNTIL=WHEN stops early)
    fifo=$OUT/qemu.log
    rm -f "$fifo" && mkfifo "$fifo"
    "$HOST/bench/trace_count" "$fifo" "$MAIN" "$FRAME:$FRAME_RETURNS" "$SOUND:$SOUND_RETURNS" \
        $(cut -d' ' -f1 "$OUT/plt") >"$OUT/arm.frames" 2>"$OUT/trace_count.log" &
    counter=$!
    # The preload is qemu's; -U keeps it from the program qemu runs.
    env LD_PRELOAD="$(pwd)/$HOST/bench/libtrace_buffer.so" qemu-arm -L /usr/arm-linux-gnueabi \
        -E LD_LIBRARY_PATH="$LIBRARY_PATH" -U LD_PRELOAD "$@" -D "$fifo" \
        "$PROGRAM" --fps "$FPS" ${UNTIL:+--until "$UNTIL"} --log "$OUT/arm.tsv" 2>"$OUT/qemu.stderr" ||
        { cat "$OUT/qemu.stderr" >&2; kill $counter 2>/dev/null; exit 1; }
    wait $counter || { cat "$OUT/trace_count.log" >&2; exit 1; }
    rm -f "$fifo"
}

if [ "${CHECK:-0}" = 1 ]; then
    echo "bench-frames-arm: blocks against single instructions on the first two seconds" >&2
    UNTIL=0:02 count -d in_asm,exec,nochain -singlestep
    mv "$OUT/arm.frames" "$OUT/singlestep.frames"
    UNTIL=0:02 count -d in_asm,exec,nochain
    cmp -s "$OUT/arm.frames" "$OUT/singlestep.frames" ||
        { echo "bench-frames-arm: counting by blocks differs from counting instructions" >&2; exit 1; }
    echo "bench-frames-arm: the same counts, $(wc -l <"$OUT/arm.frames") frames" >&2
fi
echo "bench-frames-arm: the armel capture under qemu at $FPS frames a second (takes minutes)" >&2
TRACE_PROFILE=${PROFILE:-} TRACE_BLOCKS=${BLOCKS:-} count -d in_asm,exec,nochain
if [ -n "$PROFILE" ]; then
    grep '^profile' "$OUT/trace_count.log" | sed 's/^profile //' >"$OUT/profile" || true
    grep '^block' "$OUT/trace_count.log" | sed 's/^block //' >"$OUT/blocks" || true
    echo "frames $PROFILE by function (instructions, function; a shared library's under the PLT entry called):"
    awk 'FNR == NR { name["plt " (FNR - 1)] = $2; next }
         { key = $2 " " $3; if (key in name) print $1, name[key]; else print }' "$OUT/plt" "$OUT/profile" | head -30
    [ -z "$BLOCKS" ] || echo "(the blocks of $BLOCKS: $OUT/blocks)"
fi

# Frames: index, ARM instructions, sound since the frame before, library
# calls; joined with the x86 run's scene, instructions and position.
frames=$(wc -l <"$OUT/arm.frames")
[ "$frames" -eq "$(wc -l <"$OUT/x86/frames")" ] ||
    { echo "bench-frames-arm: $frames ARM frames against $(wc -l <"$OUT/x86/frames") x86 frames" >&2; exit 1; }
awk '
    FNR == NR { name[FNR + 4] = $2; next }   # the PLT entries, in the order of the call columns
    {
        div = 0; soft = 0
        for (c = 5; c <= NF; ++c) {
            if (name[c] ~ /^__aeabi_u?l?idiv|^__aeabi_u?ldivmod|^__u?(div|mod)[sd]i3/) div += $c
            else if (name[c] ~ /^__aeabi_([df]|[ui]?l?2[df]|ul2[df])|^__(add|sub|mul|div|fix|float|extend|trunc)[sd]f|^(sqrtf?|sinf?|cosf?|floorf?|powf?|expf?|logf?)$/) soft += $c
        }
        print $2, $3, $4, div, soft
    }' "$OUT/plt" "$OUT/arm.frames" >"$OUT/arm.counts"
paste -d' ' "$OUT/x86/frames" "$OUT/arm.counts" >"$OUT/joined"
# joined: scene x86 x86-div index position | frame arm sound div soft
awk '!($1 in seen) { seen[$1] = 1; print $1 }' "$OUT/joined" >"$OUT/scenes"
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-18s %6s %10s %10s %10s %10s %6s %10s %8s %8s\n' scene frames "ARM med" "ARM max" "x86 med" "x86 max" \
    "ARM/x86" "ARM@x86max" "lib div" "softfloat"
while read -r scene; do
    awk -v s="$scene" '$1 == s' "$OUT/joined" >"$OUT/scene"
    n=$(wc -l <"$OUT/scene")
    arm_med=$(awk '{ print $7 }' "$OUT/scene" | median)
    x86_med=$(awk '{ print $2 }' "$OUT/scene" | median)
    # The counts start at 0: a scene without a single call prints 0 (an
    # empty field would shift the columns after it).
    set -- $(awk '
        BEGIN { div = 0; soft = 0 }
        $7 > arm || NR == 1 { arm = $7 }
        $2 > x86 || NR == 1 { x86 = $2; at_x86 = $7 }
        $9 > div { div = $9 }
        $10 > soft { soft = $10 }
        END { print arm, x86, at_x86, div, soft }' "$OUT/scene")
    printf '%-18s %6d %10d %10d %10d %10d %6.2f %10d %8d %8d\n' "$scene" "$n" "$arm_med" "$1" "$x86_med" "$2" \
        "$(echo "$1 $2" | awk '{ print $2 ? $1 / $2 : 0 }')" "$3" "$4" "$5"
done <"$OUT/scenes"
# The sound: the callbacks between two frames make one frame's worth at FPS.
awk -v fps="$FPS" -v rate="$SOUND_FRAME_RATE" '
    NR > 1 { total += $8; if ($8 > max) max = $8; n++ }
    END { printf "sound: %d instructions per 1/%d s on average, at most %d (the mix for one %d fps frame: %d)\n",
                 total / n * fps / rate, rate, max * fps / rate, fps, max }' "$OUT/joined"
awk -v budget="$BUDGET" '
    $7 > worst { worst = $7; at = $5; scene = $1 }
    $7 > budget { over++ }
    END {
        if (over) printf "%d frames over the budget of %d instructions\n", over, budget
        printf "worst %d at %s (%s)\n", worst, at, scene
        exit over ? 1 : 0
    }' "$OUT/joined"
