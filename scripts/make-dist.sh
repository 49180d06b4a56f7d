#!/bin/sh
# Release packages: dist/ombrolux-VERSION-linux-ARCH.tar.gz for this machine
# (x86_64, or arm64/armhf/armel as the ports are named) and the ARM ports,
# each with the demo, the four tools, a README for players and a launcher.
# Then one unpacked package is run as a player would: the demo under SDL's
# dummy video and disk audio, and each tool's --version.
#   scripts/make-dist.sh VERSION HOST_BUILD [JOBS]
set -e
cd "$(dirname "$0")/.."
. scripts/ports.sh
[ $# -ge 2 ] || { echo "usage: scripts/make-dist.sh VERSION HOST_BUILD [JOBS]" >&2; exit 2; }
VERSION=$1 HOST=$2 JOBS=${3:-2}
PROGRAMS="app/desktop/ombrolux tools/capture/ombrolux-capture tools/modplay/ombrolux-modplay tools/assets/ombrolux-assets tools/shape/ombrolux-shape"
TARGETS=$(for p in $PROGRAMS; do printf '%s ' "${p##*/}"; done)
DIST_PORTS=${DIST_PORTS:-arm64 armhf armel}
# How long a packaged demo may take to start (qemu on a loaded machine is slow).
START_LIMIT=${START_LIMIT:-180}

# This machine's package name: the kernel's name for it, or Debian's where
# the ports use that name.
host_arch() {
    case "$(uname -m)" in
    aarch64 | arm64) echo arm64 ;;
    arm*) dpkg --print-architecture 2>/dev/null | grep -x 'armel\|armhf' || echo armhf ;;
    *) uname -m ;;
    esac
}
HOST_ARCH=$(host_arch)
# A port that is this machine is the host package already.
DIST_PORTS=$(for p in $DIST_PORTS; do [ "$p" = "$HOST_ARCH" ] || printf '%s ' "$p"; done)
mkdir -p dist
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT

# package ARCH BUILD_FOLDER STRIP
package() {
    name=ombrolux-$VERSION-linux-$1
    mkdir -p "$STAGE/$name/bin"
    for p in $PROGRAMS; do "$3" -o "$STAGE/$name/bin/${p##*/}" "$2/$p"; done
    cp packaging/README.txt packaging/ombrolux "$STAGE/$name/"
    tar -C "$STAGE" --owner=0 --group=0 -czf "dist/$name.tar.gz" "$name"
    echo "dist/$name.tar.gz: $(wc -c <"dist/$name.tar.gz") bytes"
}

cmake --build "$HOST" -j "$JOBS" --target $TARGETS
package "$HOST_ARCH" "$HOST" strip
ASSETS=$(sed -n 's/^OMBROLUX_ASSET_OUT:INTERNAL=//p' "$HOST/CMakeCache.txt")
for port in $DIST_PORTS; do
    port_facts $port
    sh scripts/install-port.sh $port
    cmake -S . -B build-$port -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/$port.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOMBROLUX_BENCHMARKS=OFF -DOMBROLUX_PREBUILT_ASSETS="$ASSETS" >/dev/null
    cmake --build build-$port -j "$JOBS" --target $TARGETS
    package $port build-$port $TRIPLE-strip
done

# A player's run of the first port's package, from its unpacked folder.
port=${DIST_PORTS%% *}
TRY=$STAGE/try
mkdir -p "$TRY"
tar -C "$TRY" -xzf "dist/ombrolux-$VERSION-linux-$port.tar.gz"
DIR=$TRY/ombrolux-$VERSION-linux-$port
for p in ${PROGRAMS#* }; do  # the tools
    tool=${p##*/}
    version=$(scripts/port-run $port "$DIR/bin/$tool" --version) || { echo "$port package: $tool --version failed"; exit 1; }
    echo "$port package: $version"
done
# The launcher runs natively here, so it is tried in this machine's package.
tar -C "$TRY" -xzf "dist/ombrolux-$VERSION-linux-$HOST_ARCH.tar.gz"
# Runs the demo until its first frame, then asks it to quit. The frames start
# as soon as the song does, so the first sound in SDL's disk audio file is
# the sign; a demo that has not started within START_LIMIT seconds fails.
try_demo() {
    what=$(echo "$*" | sed "s|$TRY/||g")
    sound=$STAGE/sound.raw
    rm -f "$sound"
    # (SDL's disk driver announces itself on stderr: kept for a failure.)
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" "$@" </dev/null >/dev/null 2>"$STAGE/demo.err" &
    pid=$!
    waited=0
    while [ ! -s "$sound" ] && [ $waited -lt "$START_LIMIT" ] && kill -0 $pid 2>/dev/null; do
        sleep 1
        waited=$((waited + 1))
    done
    if [ ! -s "$sound" ]; then
        kill -KILL $pid 2>/dev/null || true
        wait $pid || true
        echo "$what: the demo did not start within $START_LIMIT s"
        cat "$STAGE/demo.err"
        exit 1
    fi
    kill -INT $pid
    status=0
    wait $pid || status=$?
    [ $status -eq 0 ] || { echo "$what: the demo ended with status $status"; cat "$STAGE/demo.err"; exit 1; }
    echo "$what: the demo ran from its unpacked package (started in about $waited s) and ended on a quit request"
}
try_demo scripts/port-run $port "$DIR/bin/ombrolux"
try_demo "$TRY/ombrolux-$VERSION-linux-$HOST_ARCH/ombrolux"
