#!/bin/sh
# Installs what building and running one port needs: Debian's cross compiler
# and qemu-user, and a private sysroot (build-sysroot/PORT) with the target's
# libraries unpacked from their packages. Unpacking rather than installing them
# side by side with the host's avoids apt refusing when one architecture has
# had a security update the other has not. Quick when everything is there.
set -e
cd "$(dirname "$0")/.."
. scripts/ports.sh
[ $# -eq 1 ] || { echo "usage: scripts/install-port.sh PORT (ports: $PORTS)" >&2; exit 2; }
port_facts "$1" || exit 2
SYSROOT=build-sysroot/$1
# What the demo, tools and tests link; SDL 1.2 is sdl12-compat, which loads SDL 2 at start-up.
TARGET_PACKAGES="libsdl1.2-compat-dev libsdl2-2.0-0 libpng-dev zlib1g-dev libgtest-dev"
# The cross compiler brings the target's C and C++ libraries (and what their
# development files pull in); libelogind0 is the second choice beside
# libsystemd0 and ships a library of the same name.
SKIP="libc6 libc6-dev libgcc-s1 libstdc++6 libstdc++-12-dev libgcc-12-dev linux-libc-dev gcc-12-base
libcrypt1 libcrypt-dev libc-dev-bin libnsl-dev libnsl2 libtirpc-dev libtirpc3 libtirpc-common rpcsvc-proto
sysvinit-utils lsb-base libelogind0"

. scripts/apt-install.sh
apt_install cmake ninja-build pkg-config qemu-user g++-$TRIPLE

[ -f "$SYSROOT/library-path" ] && [ "$(cat "$SYSROOT/packages" 2>/dev/null)" = "$TARGET_PACKAGES" ] && exit 0

echo "unpacking the $ARCH libraries into $SYSROOT"
if ! dpkg --print-foreign-architectures | grep -qx "$ARCH"; then
    $SUDO dpkg --add-architecture "$ARCH"
    apt_get update -q
fi
qualified=$(for p in $TARGET_PACKAGES; do printf '%s:%s ' "$p" "$ARCH"; done)
# Every package they need, as apt names them: NAME:ARCH, or NAME alone for an
# architecture-independent one.
packages=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances --no-pre-depends $qualified | grep -v '^ \|<' | sort -u)
rm -rf "$SYSROOT"
mkdir -p "$SYSROOT/debs"
wanted=""
for p in $packages; do
    case " $(echo $SKIP) " in *" ${p%:*} "*) continue ;; esac
    wanted="$wanted $p"
done
(cd "$SYSROOT/debs" && apt-get download $wanted)
for deb in "$SYSROOT"/debs/*.deb; do dpkg -x "$deb" "$SYSROOT"; done
rm -rf "$SYSROOT/debs"
# Links that point at an absolute path point into the sysroot instead.
find "$SYSROOT" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$SYSROOT$(readlink "$link")")" "$link"
done
# Library folders, for the linker and for qemu's loader.
find "$(pwd)/$SYSROOT" -name '*.so*' \( -type f -o -type l \) -exec dirname {} \; | sort -u | paste -sd: >"$SYSROOT/library-path"
echo "$TARGET_PACKAGES" >"$SYSROOT/packages"
echo "$SYSROOT: $(echo $wanted | wc -w) packages"
