#!/bin/sh
# Installs the Debian 12 packages the browser build and its test need:
# Emscripten, Chromium with its WebDriver, and Selenium. Does nothing (and
# needs no root) when everything is already there.
set -e
PACKAGES="emscripten chromium chromium-driver python3-selenium nodejs"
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
