#!/bin/sh
# Installs the Debian 12 packages that building, testing and running need.
# Does nothing (and needs no root) when everything is already there.
# `install-deps.sh run` installs only what building and running the demo need;
# `install-deps.sh web` what the browser build and its test need (Emscripten,
# Chromium with its WebDriver, Selenium).
set -e
RUN="cmake ninja-build g++ make pkg-config libsdl1.2-compat-dev libpng-dev libfreetype-dev
fonts-ebgaramond fonts-ebgaramond-extra fonts-blankenburg fluid-soundfont-gm libfluidsynth-dev ffmpeg libflac-dev"
case "$1" in
    run) PACKAGES="$RUN" ;;
    web) PACKAGES="emscripten chromium chromium-driver python3-selenium nodejs xvfb
firefox-esr pulseaudio webkit2gtk-driver libwebkit2gtk-4.1-0" ;;
    *) PACKAGES="$RUN googletest libgtest-dev libbenchmark-dev
xvfb xauth x11-apps xdotool imagemagick sox clang libclang-rt-14-dev valgrind" ;;
esac
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
