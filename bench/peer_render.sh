#!/bin/sh
# CPU time of ombrolux-modplay against the peer players xmp and openmpt123
# (Debian's; scripts/install-deps.sh peers installs them), 44100 Hz stereo
# 16-bit to WAV files in /dev/shm, each run pinned to one core, the players'
# runs alternating; the median CPU of each: user+system for whole renders,
# user alone for the 1200 s runs (writing 200 MB costs both players the same).
#   bench/peer_render.sh BUILD_DIR [render|long|corpus] [ROUNDS]
# render: whole renders, start-up included, nearest, of the eight modules;
# long: 1200 s of xmp_listen and xmp_crystals, nearest and linear;
# corpus: every corpus module, ours against xmp, nearest.
set -e
BUILD=${1:-build}
MODE=${2:-render}
ROUNDS=${3:-9}
MODS=${OMBROLUX_SHARED_CORPUS:-$(dirname "$0")/../../shared/corpus}/mods
OURS="$BUILD/tools/modplay/ombrolux-modplay"
[ -x "$OURS" ] || { echo "no $OURS" >&2; exit 1; }
for tool in xmp openmpt123 python3 taskset; do
    command -v $tool >/dev/null || { echo "$tool not installed (scripts/install-deps.sh peers)" >&2; exit 1; }
done
OUT=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$OUT"' EXIT
CORE=${CORE:-$(($(nproc) - 1))}

# median_cpu ROUNDS -- COMMAND... -- COMMAND...: the median CPU seconds of
# each command's runs, on one line (os.wait4 gives them to the microsecond);
# USER_ONLY=1 counts user time alone.
median_cpu() {
    python3 - "$CORE" "${USER_ONLY:-0}" "$@" <<'PY'
import os, statistics, sys
core, user_only, rounds, rest = int(sys.argv[1]), sys.argv[2] == "1", int(sys.argv[3]), sys.argv[4:]
commands, current = [], None
for a in rest:
    if a == "--": current = []; commands.append(current)
    else: current.append(a)
times = [[] for _ in commands]
null = os.open("/dev/null", os.O_WRONLY)
for _ in range(rounds):
    for i, c in enumerate(commands):
        pid = os.fork()
        if pid == 0:
            os.dup2(null, 1); os.dup2(null, 2); os.sched_setaffinity(0, {core})
            os.execvp(c[0], c)
        _, status, usage = os.wait4(pid, 0)
        if status != 0: sys.exit("failed: " + " ".join(c))
        times[i].append(usage.ru_utime + (0 if user_only else usage.ru_stime))
print(" ".join("%.4f" % statistics.median(t) for t in times))
PY
}
xmp_cmd() { echo "xmp -q --norc --nocmd -f 44100 -i $1 $2 -o $OUT/x.wav"; }
ompt_cmd() { echo "openmpt123 --batch -q --samplerate 44100 --channels 2 --no-float --filter $1 --ramping 0 --dither 0 --force $2 -o $OUT/m.wav"; }
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }

case "$MODE" in
render)
    echo "module                   ours s    xmp s  openmpt s  ours/xmp  ours/openmpt"
    for m in xmp_listen xmp_crystals xmp_ode2ptk xmp_ponylips bt_lotus10 xmp_Gidion_Graveland xmp_blue_damage ompt_finetune; do
        set -- $(median_cpu "$ROUNDS" -- "$OURS" -o "$OUT/o.wav" "$MODS/$m.mod" -- $(xmp_cmd nearest "") "$MODS/$m.mod" \
                 -- $(ompt_cmd 1 "") "$MODS/$m.mod")
        printf "%-22s %8s %8s %10s %9s %13s\n" "$m" "$1" "$2" "$3" "$(ratio "$1" "$2")" "$(ratio "$1" "$3")"
    done ;;
long)
    export USER_ONLY=1
    echo "1200 s, user CPU                ours s    xmp s  openmpt s  ours/xmp  ours/openmpt"
    for m in xmp_listen xmp_crystals; do
        set -- $(median_cpu "$ROUNDS" -- "$OURS" --seconds 1200 -o "$OUT/o.wav" "$MODS/$m.mod" \
                 -- $(xmp_cmd nearest "-l -t 1200") "$MODS/$m.mod" -- $(ompt_cmd 1 "--repeat -1 --end-time 1200") "$MODS/$m.mod")
        printf "%-30s %8s %8s %10s %9s %13s\n" "$m nearest" "$1" "$2" "$3" "$(ratio "$1" "$2")" "$(ratio "$1" "$3")"
        set -- $(median_cpu "$ROUNDS" -- "$OURS" --interpolate --seconds 1200 -o "$OUT/o.wav" "$MODS/$m.mod" \
                 -- $(xmp_cmd linear "-l -t 1200") "$MODS/$m.mod" -- $(ompt_cmd 2 "--repeat -1 --end-time 1200") "$MODS/$m.mod")
        printf "%-30s %8s %8s %10s %9s %13s\n" "$m linear" "$1" "$2" "$3" "$(ratio "$1" "$2")" "$(ratio "$1" "$3")"
    done ;;
corpus)
    echo "module                                   ours s    xmp s  ours/xmp"
    for f in "$MODS"/*.mod; do
        # Only what both players render (xmp refuses some malformed files).
        "$OURS" -o "$OUT/o.wav" "$f" >/dev/null 2>&1 && xmp -q --norc --nocmd -o "$OUT/x.wav" "$f" >/dev/null 2>&1 || continue
        set -- $(median_cpu "$ROUNDS" -- "$OURS" -o "$OUT/o.wav" "$f" -- $(xmp_cmd nearest "") "$f")
        printf "%-38s %8s %8s %9s\n" "$(basename "$f")" "$1" "$2" "$(ratio "$1" "$2")"
    done ;;
*) echo "usage: $0 BUILD_DIR [render|long|corpus] [ROUNDS]" >&2; exit 2 ;;
esac
