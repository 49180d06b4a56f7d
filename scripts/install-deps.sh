#!/bin/sh
# Installs the Debian 12 packages that building, testing and running need.
# Does nothing (and needs no root) when everything is already there.
# `install-deps.sh run` installs only what building and running the demo need;
# `install-deps.sh live` what `make live` adds to running (inotify-tools);
# `install-deps.sh web` what the browser build and its test need (Emscripten,
# Chromium with its WebDriver, Firefox, WebKit's WebDriver, Selenium);
# `install-deps.sh peers` the peer module players for bench/peer_render.sh.
set -e
cd "$(dirname "$0")/.."
. scripts/apt-install.sh
# One variable per set, so each is easy to extend.
RUN_PACKAGES="cmake ninja-build g++ make pkg-config libsdl1.2-compat-dev libx11-dev libpng-dev libfreetype-dev
fonts-ebgaramond fonts-ebgaramond-extra fonts-blankenburg fonts-terminus-otb fluid-soundfont-gm libfluidsynth-dev ffmpeg libflac-dev"
WEB_PACKAGES="emscripten chromium chromium-driver python3-selenium nodejs xvfb
firefox-esr pulseaudio webkit2gtk-driver libwebkit2gtk-4.1-0"
# The peer module players the module player is measured against (bench/peer_render.sh).
PEER_PACKAGES="xmp openmpt123 python3 util-linux"
LIVE_PACKAGES="inotify-tools"
TEST_PACKAGES="googletest libgtest-dev libbenchmark-dev
xvfb xauth x11-apps xdotool imagemagick tesseract-ocr tesseract-ocr-eng sox clang libclang-rt-14-dev valgrind"
case "$1" in
    run) apt_install $RUN_PACKAGES ;;
    live) apt_install $RUN_PACKAGES $LIVE_PACKAGES ;;
    web) apt_install $WEB_PACKAGES ;;
    peers) apt_install $PEER_PACKAGES ;;
    *) apt_install $RUN_PACKAGES $LIVE_PACKAGES $TEST_PACKAGES ;;
esac
