#!/bin/sh
# Release packages: dist/ombrolux-VERSION-linux-ARCH.tar.gz for x86_64 (this
# machine) and the ARM ports, each with the demo, the four tools, a README for
# players and a launcher. Then one unpacked package is run as a player would:
# the demo under SDL's dummy drivers, and each tool's --version.
#   scripts/make-dist.sh VERSION HOST_BUILD [JOBS]
set -e
cd "$(dirname "$0")/.."
. scripts/ports.sh
[ $# -ge 2 ] || { echo "usage: scripts/make-dist.sh VERSION HOST_BUILD [JOBS]" >&2; exit 2; }
VERSION=$1 HOST=$2 JOBS=${3:-2}
PROGRAMS="runner/ombrolux tools/capture/ombrolux-capture tools/modplay/ombrolux-modplay tools/assets/ombrolux-assets tools/shape/ombrolux-shape"
TARGETS=$(for p in $PROGRAMS; do printf '%s ' "${p##*/}"; done)
DIST_PORTS=${DIST_PORTS:-arm64 armhf armel}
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
package x86_64 "$HOST" strip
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
# The launcher runs natively here, so it is tried in the x86_64 package.
tar -C "$TRY" -xzf "dist/ombrolux-$VERSION-linux-x86_64.tar.gz"
try_demo() {
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" </dev/null >/dev/null &
    pid=$!
    sleep 5
    kill -INT $pid
    status=0
    wait $pid || status=$?
    what=$(echo "$*" | sed "s|$TRY/||g")
    [ $status -eq 0 ] || { echo "$what: the demo ended with status $status"; exit 1; }
    echo "$what: the demo ran from its unpacked package and ended on a quit request"
}
try_demo scripts/port-run $port "$DIR/bin/ombrolux"
try_demo "$TRY/ombrolux-$VERSION-linux-x86_64/ombrolux"
