#!/bin/sh
# ombrolux-modplay as a user meets it: options, errors, renders and rows.
BUILD=$1
TOOL="$BUILD/tools/modplay/ombrolux-modplay"
MODS="$(dirname "$0")/../data/mods"
[ -x "$TOOL" ] || { echo "skipped: no $TOOL"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
check() {  # description, then a condition already evaluated into $?
    if [ "$2" -ne 0 ]; then echo "FAIL: $1"; failures=$((failures + 1)); fi
}
# expect STATUS LINES-ON-STDERR TEXT-ON-STDERR -- ARGS...
expect() {
    want_status=$1 want_lines=$2 want_text=$3
    shift 4
    "$TOOL" "$@" >"$T/out" 2>"$T/err"
    status=$?
    lines=$(wc -l <"$T/err")
    [ "$status" -eq "$want_status" ] && [ "$lines" -eq "$want_lines" ] &&
        { [ -z "$want_text" ] || grep -q -- "$want_text" "$T/err"; }
    check "$* -> status $status (want $want_status), stderr: $(head -c 300 "$T/err")" $?
}

# A small valid module: header, one empty pattern, one 4-byte sample.
python3 - "$T" <<'PY'
import sys
t = sys.argv[1]
m = bytearray(1084 + 1024 + 4)
m[0:5] = b"tests"
m[20 + 23] = 2          # sample 1: two words
m[20 + 25] = 64
m[950] = 1
m[1080:1084] = b"M.K."
open(t + "/tiny.mod", "wb").write(m)
bad = bytearray(m); bad[1080:1084] = b"NOPE"
open(t + "/unknown.mod", "wb").write(bad)
open(t + "/short.mod", "wb").write(m[:1500])
cut = bytearray(m); cut[20 + 22] = 0x10   # sample 1 claims 8194 bytes
open(t + "/cut.mod", "wb").write(cut)
PY

# Conventions.
expect 0 0 "" -- --help
grep -q "Usage: ombrolux-modplay" "$T/out"; check "--help prints the usage on stdout" $?
expect 0 0 "" -- --version
grep -q "^ombrolux-modplay [0-9]" "$T/out"; check "--version" $?
expect 2 2 "no FILE given" --
expect 2 2 "unknown or incomplete option" -- --frobnicate "$T/tiny.mod"
expect 2 2 "not 44100 or 22050" -- --rate 12345 --rows "$T/tiny.mod"
expect 2 2 "outside the range" -- --ticks 5 --rows "$T/tiny.mod"
expect 2 2 "not a positive number" -- --seconds -3 --rows "$T/tiny.mod"
expect 2 2 "more than one FILE" -- "$T/tiny.mod" "$T/tiny.mod"

# Bad input: one line, status 1, and no output file left behind.
expect 1 1 "ombrolux-modplay: $T/missing.mod: No such file or directory" -- --wav "$T/a.wav" "$T/missing.mod"
expect 1 1 "ombrolux-modplay: $T/unknown.mod: pt_takemod error: unknown module type!" -- --wav "$T/a.wav" "$T/unknown.mod"
expect 1 1 "ombrolux-modplay: $T/short.mod: .*truncated" -- --wav "$T/a.wav" "$T/short.mod"
expect 1 1 "ombrolux-modplay: $T: " -- --info "$T"
expect 1 1 "ombrolux-modplay: $T/no/such/dir/a.wav: No such file or directory" -- --wav "$T/no/such/dir/a.wav" "$T/tiny.mod"
[ -z "$(ls "$T" | grep -v '\.mod$' | grep -v -x -e out -e err)" ]; check "no partial output after failures: $(ls "$T")" $?
if [ -d "$MODS" ]; then
    expect 1 1 "too short for a module header" -- --rows "$MODS/xmp_f_load_st_truncated.mod"
    expect 1 1 "pattern number 255 above 127" -- --rows "$MODS/xmp_f_load_mod_no_valid_orders.mod"
else
    echo "skipped the real malformed modules: no $MODS"
fi

# Sample data cut short: plays, with one warning line.
expect 0 1 "warning: sample data cut short: 1 sample loses 8192 bytes" -- --rows "$T/cut.mod"

# --info.
expect 0 0 "" -- --info "$T/tiny.mod"
grep -q "^signature: *M.K." "$T/out" && grep -q "^title: *tests" "$T/out" && grep -q "^ *1 .* 4 " "$T/out"
check "--info shows signature, title and the sample table" $?

# Rows: one line per row; 64 rows at speed 6, 882 samples a tick at 50 ticks/s.
"$TOOL" --rows "$T/tiny.mod" >"$T/rows" 2>"$T/err"
[ "$(wc -l <"$T/rows")" -eq 64 ] && [ "$(sed -n 2p "$T/rows")" = "$(printf '5292\t0\t1\t6')" ] &&
    [ "$(tail -n 1 "$T/rows")" = "$(printf '333396\t0\t63\t6')" ]
check "--rows lists the 64 rows at their samples" $?

# A render holds exactly the song's ticks: 64 rows x 6 ticks x 882 samples.
"$TOOL" --wav "$T/a.wav" "$T/tiny.mod" 2>"$T/err"
check "--wav renders" $?
[ "$(stat -c %s "$T/a.wav")" -eq $((44 + 2 * 64 * 6 * 882)) ]; check "16-bit render length" $?
[ "$(head -c 4 "$T/a.wav")" = "RIFF" ] && [ "$(od -An -tu4 -j24 -N4 "$T/a.wav" | tr -d ' ')" = 44100 ] &&
    [ "$(od -An -tu2 -j34 -N2 "$T/a.wav" | tr -d ' ')" = 16 ]
check "16-bit mono WAV header" $?
"$TOOL" --wav "$T/b.wav" --rate 22050 "$T/tiny.mod" 2>"$T/err"
[ "$(stat -c %s "$T/b.wav")" -eq $((44 + 64 * 6 * 441)) ] && [ "$(od -An -tu2 -j34 -N2 "$T/b.wav" | tr -d ' ')" = 8 ]
check "8-bit render at 22050" $?
"$TOOL" --wav "$T/c.wav" --seconds 2.5 --ticks 54 "$T/tiny.mod" 2>"$T/err"
[ "$(stat -c %s "$T/c.wav")" -eq $((44 + 2 * 110250)) ]; check "--seconds cuts at the exact sample" $?
"$TOOL" --wav "$T/d.wav" --builtin --seconds 1 2>"$T/err"
[ "$(stat -c %s "$T/d.wav")" -eq $((44 + 2 * 44100)) ]; check "--builtin renders" $?

if [ -d "$MODS" ]; then
    # The same song renders the same bytes every time, and its length is its last row's end.
    "$TOOL" --wav "$T/e.wav" --rows "$MODS/xmp_blue_damage.mod" >"$T/rows" 2>"$T/err"
    "$TOOL" --wav "$T/f.wav" "$MODS/xmp_blue_damage.mod" 2>>"$T/err"
    cmp -s "$T/e.wav" "$T/f.wav"; check "renders are deterministic" $?
    end=$(tail -n 1 "$T/rows" | awk '{ print $1 + $4 * 882 }')
    [ "$(stat -c %s "$T/e.wav")" -eq $((44 + 2 * end)) ]; check "render ends where the last row ends" $?
else
    echo "skipped the real song's render: no $MODS"
fi

[ $failures -eq 0 ] && echo "all modplay checks passed"
exit $failures
