#!/bin/sh
# The capture tool built for WebAssembly and run under Node must give the
# native build's frame log and WAV file byte for byte.
# usage: node_capture.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -e
native="$1/tools/capture/ombrolux-capture"
web="$2/ombrolux-capture.js"
[ -x "$native" ] && [ -f "$web" ] || { echo "usage: $0 NATIVE_BUILD_DIR WEB_BUILD_DIR (both built)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$native" --fps 10 --log "$out/native.tsv" --wav "$out/native.wav" 2>/dev/null
node "$web" --fps 10 --log "$out/web.tsv" --wav "$out/web.wav" 2>/dev/null
status=0
for f in tsv wav; do
    if cmp -s "$out/native.$f" "$out/web.$f"; then
        echo "ok: the Node capture's .$f equals the native one"
    else
        echo "FAIL: the Node capture's .$f differs from the native one:" >&2
        [ $f = tsv ] && diff "$out/native.tsv" "$out/web.tsv" | head -8 >&2
        status=1
    fi
done
# The tool's own answers hold under Node too: usage and a bad option.
node "$web" --version >/dev/null
rc=0
node "$web" --fps 0 >/dev/null 2>&1 || rc=$?
if [ $rc -ne 2 ]; then echo "FAIL: --fps 0 under Node exits with $rc, not 2" >&2; status=1; fi
exit $status
