#!/bin/sh
# Builds one port into build-PORT with the host build's generated assets, runs
# its tests under qemu-user and checks that the whole demo captured at 10
# frames a second gives the native build's log and sound byte for byte.
#   [PORT_LEAN=1] scripts/port-check.sh PORT HOST_BUILD [JOBS]
# The host build must have built ombrolux-capture (and so the assets).
set -e
cd "$(dirname "$0")/.."
. scripts/ports.sh
[ $# -ge 2 ] || { echo "usage: scripts/port-check.sh PORT HOST_BUILD [JOBS]" >&2; exit 2; }
PORT=$1 HOST=$2 JOBS=${3:-2}
port_facts "$PORT" || exit 2
OUT=build-$PORT
NATIVE_CAPTURE=$HOST/tools/capture/ombrolux-capture
ASSETS=$(sed -n 's/^OMBROLUX_ASSET_OUT:INTERNAL=//p' "$HOST/CMakeCache.txt")
[ -x "$NATIVE_CAPTURE" ] && [ -d "$ASSETS" ] || { echo "port-check: build $HOST's ombrolux-capture first" >&2; exit 2; }

now() { date +%s; }
sh scripts/install-port.sh "$PORT"

start=$(now)
cmake -S . -B "$OUT" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/$PORT.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_PREBUILT_ASSETS="$ASSETS" >/dev/null
cmake --build "$OUT" -j "$JOBS"
built=$(now)

# GoogleTest's threadsafe death test starts its own program again, which the
# kernel cannot run without qemu registered as its interpreter: left out here.
LEAVE_OUT='^SongPosition\.ReadsMinus37BeforeAnythingIsPublished$'
# PORT_LEAN=1 (CI) also leaves out the slowest run under emulation, the whole
# demo played twice (the capture comparison below plays it too). Every
# program test stays (each takes well under a minute under qemu), so a byte
# order fault in a tool fails here too.
[ "${PORT_LEAN:-0}" = 1 ] && LEAVE_OUT="$LEAVE_OUT|^WholeDemo\."
ctest --test-dir "$OUT" --output-on-failure -j "$JOBS" -E "$LEAVE_OUT"
tested=$(now)

CMP=$OUT/same-bytes
rm -rf "$CMP" && mkdir -p "$CMP"
"$NATIVE_CAPTURE" --fps 10 --log "$CMP/native.tsv" --wav "$CMP/native.wav"
scripts/port-run "$PORT" "$OUT/tools/capture/ombrolux-capture" --fps 10 --log "$CMP/$PORT.tsv" --wav "$CMP/$PORT.wav"
same=yes
if ! cmp -s "$CMP/native.tsv" "$CMP/$PORT.tsv"; then
    echo "$PORT: the capture log differs from the native one; first differing frames:"
    diff "$CMP/native.tsv" "$CMP/$PORT.tsv" | head -6
    same=no
fi
cmp -s "$CMP/native.wav" "$CMP/$PORT.wav" || { echo "$PORT: the sound differs: $(cmp "$CMP/native.wav" "$CMP/$PORT.wav")"; same=no; }
compared=$(now)
echo "$PORT: built in $((built - start)) s, tests $((tested - built)) s, capture comparison $((compared - tested)) s"
[ $same = yes ] || exit 1
echo "$PORT: $(($(wc -l <"$CMP/native.tsv") - 1)) frames and $(wc -c <"$CMP/native.wav") bytes of sound, the same as native"
