#!/bin/sh
# The asset generator gives the same bytes on every run. Each group's generator
# runs again into a fresh folder, from another working directory, with another
# locale and with freshly allocated memory filled with junk (MALLOC_PERTURB_),
# and must reproduce the build's own output byte for byte, item for item.
# A generator that passed is not run again until it or its output is rebuilt:
# the picture and music groups take a while.
BUILD=$(cd "$1" && pwd)
OUT="$BUILD/assets/out"
CHECKED="$BUILD/assets/determinism-checked"
if [ ! -x "$BUILD/assets/ombrolux-gen-exact" ]; then
    echo "this build reuses another build's assets; the generators are checked there"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$CHECKED"
status=0
for gen in "$BUILD"/assets/ombrolux-gen-*; do
    group=${gen##*/ombrolux-gen-}
    # Keyed by the binary and the time the build last ran it (fonts change the output too).
    sum="$(sha256sum "$gen" | cut -d' ' -f1) $(stat -c %Y "$OUT/$group.stamp" 2>/dev/null)"
    if [ "$(cat "$CHECKED/$group" 2>/dev/null)" = "$sum" ]; then
        echo "$group: this generator was checked before"
        continue
    fi
    mkdir "$tmp/$group"
    start=$(date +%s%N)
    if ! (cd "$tmp" && MALLOC_PERTURB_=165 LC_ALL=C LANG=C "$gen" "$tmp/$group"); then
        echo "$group: the generator failed"
        status=1
        continue
    fi
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    group_ok=1
    for item in "$tmp/$group"/*.bin; do
        name=${item##*/}
        if ! cmp -s "$item" "$OUT/$name"; then
            echo "$group: $name differs from the build's run"
            group_ok=0
        fi
    done
    if [ $group_ok -eq 1 ]; then
        echo "$group: $(ls "$tmp/$group" | wc -l) items identical on a second run (${ms} ms)"
        echo "$sum" >"$CHECKED/$group"
    else
        status=1
    fi
done
exit $status
