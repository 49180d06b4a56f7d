#!/bin/sh
# Installs the pinned puppeteer-core (Firefox's driver for the page test) into
# FOLDER/node_modules with npm; does nothing when that version is already
# there. It only drives the Debian firefox-esr: no browser is downloaded.
# usage: install-puppeteer.sh FOLDER
set -e
VERSION=24.43.1
[ -n "$1" ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
installed=$(node -p "require(process.argv[1]).version" "$(realpath -m "$1")/node_modules/puppeteer-core/package.json" 2>/dev/null || true)
[ "$installed" = "$VERSION" ] && exit 0
mkdir -p "$1"
echo "installing puppeteer-core $VERSION into $1"
PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$1" --no-save --no-package-lock --no-audit --no-fund \
    --loglevel=error "puppeteer-core@$VERSION"
