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
# Sample 1 all +100 on channel 0 panned hard left (800), sample 2 all -100 on
# channel 1 panned hard right (8FF).
pan = bytearray(1084 + 1024)
pan[20 + 23] = 50; pan[20 + 25] = 64
pan[50 + 23] = 50; pan[50 + 25] = 64
pan[950] = 1
pan[1080:1084] = b"M.K."
pan[1084:1088] = bytes([0x01, 0xAC, 0x18, 0x00])      # period 428, sample 1, 800
pan[1088:1092] = bytes([0x01, 0xAC, 0x28, 0xFF])      # period 428, sample 2, 8FF
pan += bytes([100]) * 100 + bytes([156]) * 100
open(t + "/pan.mod", "wb").write(pan)
# A note on row 0 and E80 (the channel's pan byte to 0) on row 32.
e8 = bytearray(1084 + 1024)
e8[20 + 22:20 + 24] = bytes([0x03, 0xE8]); e8[20 + 25] = 64; e8[20 + 29] = 0x01   # 2000 bytes, looping
e8[950] = 1
e8[1080:1084] = b"M.K."
e8[1084:1088] = bytes([0x01, 0xAC, 0x10, 0x00])
e8[1084 + 32 * 16 + 2:1084 + 32 * 16 + 4] = bytes([0x0E, 0x80])
e8 += bytes([0, 0] + [(k * 7) % 200 for k in range(1998)])
open(t + "/e8.mod", "wb").write(e8)
# 32 channels, channel c looping rows c..63-c fifteen times (E60, E6F): the
# loops nest, so the song never comes back to a row it entered.
endless = bytearray(1084 + 64 * 32 * 4)
endless[950] = 1
endless[1080:1084] = b"32CH"
for c in range(32):
    endless[1084 + (c * 32 + c) * 4 + 2:1084 + (c * 32 + c) * 4 + 4] = bytes([0x0E, 0x60])
    endless[1084 + ((63 - c) * 32 + c) * 4 + 2:1084 + ((63 - c) * 32 + c) * 4 + 4] = bytes([0x0E, 0x6F])
open(t + "/endless.mod", "wb").write(endless)
# The oldest form: 15 sample headers, no signature, one pattern.
old = bytearray(600 + 1024 + 4)
old[0:4] = b"old!"
old[20 + 23] = 2; old[20 + 25] = 64
old[470] = 1
open(t + "/fifteen.mod", "wb").write(old)
PY

# Conventions.
expect 0 0 "" -- --help
grep -q "Usage: ombrolux-modplay" "$T/out"; check "--help prints the usage on stdout" $?
expect 0 0 "" -- --version
grep -q "^ombrolux-modplay [0-9]" "$T/out"; check "--version" $?
expect 2 2 "no FILE given" --
expect 2 2 "unknown or incomplete option" -- --frobnicate "$T/tiny.mod"
expect 2 2 "not 44100 or 22050" -- --rate 12345 --rows "$T/tiny.mod"
expect 2 2 "--ticks: 5 is outside 22-1000 at 44100 Hz" -- --ticks 5 --rows "$T/tiny.mod"
expect 2 2 "--ticks: 0 is outside 22-1000 at 44100 Hz" -- --ticks 0 --rows "$T/tiny.mod"
expect 2 2 "--ticks: 20 is outside 22-1000 at 44100 Hz" -- --ticks 20 --rows "$T/tiny.mod"
expect 2 2 "--ticks: 5 is outside 11-1000 at 22050 Hz" -- --ticks 5 --rate 22050 --rows "$T/tiny.mod"
expect 2 2 "less than one sample at 44100 Hz" -- --seconds 0.00001 --wav "$T/a.wav" "$T/tiny.mod"
expect 2 2 "outside -48 to 48" -- --gain 60 --rows "$T/tiny.mod"
expect 2 2 "not a positive number" -- --seconds -3 --rows "$T/tiny.mod"
expect 2 2 "more than one FILE" -- "$T/tiny.mod" "$T/tiny.mod"
expect 2 2 "-o: cannot tell the format of '$T/a.mp3': name it .wav or .flac" -- -o "$T/a.mp3" "$T/tiny.mod"
expect 2 2 "--loop 0 plays for ever: only when playing" -- --loop 0 -o "$T/a.wav" "$T/tiny.mod"
expect 2 2 "--loop and --seconds: choose one" -- --loop 2 --seconds 3 "$T/tiny.mod"
expect 2 2 "--fade: longer than --seconds" -- --fade 4 --seconds 3 -o "$T/a.wav" "$T/tiny.mod"
expect 2 2 "--loop: 5000 is more than 1000 times" -- --loop 5000 -o "$T/a.wav" "$T/tiny.mod"

# Bad input: one line, status 1, and no output file left behind.
expect 1 1 "ombrolux-modplay: $T/missing.mod: No such file or directory" -- --wav "$T/a.wav" "$T/missing.mod"
expect 1 1 "ombrolux-modplay: $T/unknown.mod: not a module this player knows: signature 'NOPE' at byte 1080" -- --wav "$T/a.wav" "$T/unknown.mod"
expect 1 1 "ombrolux-modplay: $T/fifteen.mod: a 15-sample module: not supported" -- --wav "$T/a.wav" "$T/fifteen.mod"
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
grep -q "^signature: *M.K." "$T/out" && grep -q "^title: *tests" "$T/out" && grep -q "^ *1 .* 4 " "$T/out" &&
    grep -q "^duration: *0:07.680$" "$T/out"
check "--info shows signature, title, duration (64 rows x 6 x 882 samples) and the sample table" $?
expect 0 0 "" -- --info --ticks 54 "$T/tiny.mod"
grep -q "^duration: *0:07.105$" "$T/out"; check "--info duration at a fixed 54 ticks per second (64 x 6 x 816 samples)" $?

# Rows: a header, then one line per row; 64 rows at speed 6, 882 samples a tick at tempo 125.
"$TOOL" --rows "$T/tiny.mod" >"$T/rows" 2>"$T/err"
[ "$(wc -l <"$T/rows")" -eq 65 ] && [ "$(head -n 1 "$T/rows")" = "$(printf '# sample\torder\trow\tspeed')" ] &&
    [ "$(sed -n 3p "$T/rows")" = "$(printf '5292\t0\t1\t6')" ] &&
    [ "$(tail -n 1 "$T/rows")" = "$(printf '333396\t0\t63\t6')" ]
check "--rows lists the 64 rows at their samples" $?

# A render holds exactly the song's ticks: 64 rows x 6 ticks x 882 frames, stereo for a file.
"$TOOL" --wav "$T/a.wav" "$T/tiny.mod" 2>"$T/err"
check "--wav renders" $?
[ "$(stat -c %s "$T/a.wav")" -eq $((44 + 4 * 64 * 6 * 882)) ]; check "16-bit stereo render length" $?
[ "$(head -c 4 "$T/a.wav")" = "RIFF" ] && [ "$(od -An -tu4 -j24 -N4 "$T/a.wav" | tr -d ' ')" = 44100 ] &&
    [ "$(od -An -tu2 -j22 -N2 "$T/a.wav" | tr -d ' ')" = 2 ] && [ "$(od -An -tu2 -j32 -N2 "$T/a.wav" | tr -d ' ')" = 4 ] &&
    [ "$(od -An -tu2 -j34 -N2 "$T/a.wav" | tr -d ' ')" = 16 ]
check "16-bit stereo WAV header" $?
"$TOOL" --wav "$T/b.wav" --mono --rate 22050 "$T/tiny.mod" 2>"$T/err"
[ "$(stat -c %s "$T/b.wav")" -eq $((44 + 64 * 6 * 441)) ] && [ "$(od -An -tu2 -j34 -N2 "$T/b.wav" | tr -d ' ')" = 8 ]
check "8-bit render at 22050" $?
"$TOOL" --wav "$T/c.wav" --mono --seconds 2.5 --ticks 54 "$T/tiny.mod" 2>"$T/err"
[ "$(stat -c %s "$T/c.wav")" -eq $((44 + 2 * 110250)) ]; check "--seconds cuts at the exact sample" $?
"$TOOL" -o "$T/o.WAV" "$T/tiny.mod" 2>"$T/err" && cmp -s "$T/a.wav" "$T/o.WAV"
check "-o FILE.WAV writes what --wav writes" $?
"$TOOL" --loop 3 -o "$T/three.wav" "$T/tiny.mod" 2>"$T/err"
[ "$(stat -c %s "$T/three.wav")" -eq $((44 + 3 * 4 * 64 * 6 * 882)) ]; check "--loop 3 plays the song three times" $?
if "$TOOL" --help | grep -q "(through libFLAC)"; then
    "$TOOL" -o "$T/a.flac" "$T/tiny.mod" 2>"$T/err"
    [ "$(head -c 4 "$T/a.flac")" = fLaC ]; check "-o FILE.flac writes a FLAC stream: $(cat "$T/err")" $?
fi

# Panning: channel 0 (800) only on the left, channel 1 (8FF) only on the right;
# --mono adds them (+100 and -100 at equal gain: silence).
"$TOOL" --wav "$T/pan.wav" --seconds 0.1 "$T/pan.mod" 2>"$T/err"
od -An -v -td2 -w4 -j44 "$T/pan.wav" | awk '
    { if ($1 < 0 || $2 > 0) bad++; if ($1 > 0) left++; if ($2 < 0) right++ }
    END { exit !(bad == 0 && left > 4000 && right > 4000) }'
check "--stereo pans channels hard left and right: $(od -An -td2 -w4 -j1000 -N16 "$T/pan.wav")" $?
"$TOOL" --wav "$T/panmono.wav" --mono --seconds 0.1 "$T/pan.mod" 2>"$T/err"
[ -z "$(od -An -v -td2 -j44 "$T/panmono.wav" | tr -s ' ' '\n' | grep -v -x -e '' -e 0)" ]
check "--mono mixes the two opposite samples to silence" $?

# --fade: the last half second falls to silence, the rest stays as it was.
"$TOOL" --wav "$T/fade.wav" --seconds 0.1 --fade 0.05 "$T/pan.mod" 2>"$T/err"
cmp -s -n $((44 + 4 * 2205)) "$T/pan.wav" "$T/fade.wav" &&
    od -An -v -td2 -w4 -j $((44 + 4 * 2205)) "$T/pan.wav" >"$T/full.txt" &&
    od -An -v -td2 -w4 -j $((44 + 4 * 2205)) "$T/fade.wav" >"$T/faded.txt" &&
    paste "$T/full.txt" "$T/faded.txt" | awk '
        { n++; if ($1 == 0) next; r = $3 / $1; if (r > 1 || r < 0) bad++; if (n > 1 && r > last + 0.001) bad++; last = r }
        END { exit !(n == 2205 && bad == 0 && last < 0.01) }'
check "--fade 0.05 of 0.1 s keeps the first half and scales the second down to silence" $?

# Gain: clipping is counted and reported; the render still succeeds.
expect 0 1 "warning: .* samples clipped" -- --wav "$T/loud.wav" --gain 24 --seconds 0.1 "$T/pan.mod"
expect 0 0 "" -- --wav "$T/quiet.wav" --gain -6 --seconds 0.1 "$T/pan.mod"
quiet=$(od -An -td2 -j1000 -N2 "$T/quiet.wav" | tr -d ' ')
loud=$(od -An -td2 -j1000 -N2 "$T/pan.wav" | tr -d ' ')
awk -v q="$quiet" -v l="$loud" 'BEGIN { exit !(l > 1000 && int(l * 10 ^ (-6 / 20)) - q <= 1 && q - int(l * 10 ^ (-6 / 20)) <= 1) }'
check "--gain -6 scales the samples by 10^(-6/20): $loud -> $quiet" $?

# Live playback without a sound device says what to do instead.
export SDL_AUDIODRIVER=no-such-driver
expect 1 1 "no sound device; use -o FILE to render to a file" -- "$T/tiny.mod"
unset SDL_AUDIODRIVER
# Live playback through SDL's disk driver: the device gets the render's samples.
if SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$T/disk.raw" "$TOOL" --seconds 0.5 "$T/pan.mod" 2>"$T/live_err" </dev/null &&
    [ -s "$T/disk.raw" ]; then
    "$TOOL" --wav "$T/live.wav" --seconds 0.5 "$T/pan.mod" 2>"$T/err"
    # SDL writes silence while the device is still paused, and a loaded
    # machine can start the music a few buffers late: compare from the first
    # stereo frame that sounds.
    first_sound() {  # FILE HEADER-BYTES: byte offset of the first non-zero frame
        od -An -v -tu4 -w4 -j "$2" "$1" | awk -v h="$2" '$1 != 0 { print h + (NR - 1) * 4; found = 1; exit }
            END { if (!found) print -1 }'
    }
    live_at=$(first_sound "$T/live.wav" 44) disk_at=$(first_sound "$T/disk.raw" 0)
    # The device gets samples in the program's own byte order (big-endian on
    # s390x), the WAV file little-endian: compare the samples.
    case "$OMBROLUX_BYTE_ORDER" in
        BIG_ENDIAN) device_order=big ;;
        LITTLE_ENDIAN) device_order=little ;;
        *) [ "$(printf '\001\000' | od -An -tu2 | tr -d ' ')" = 1 ] && device_order=little || device_order=big ;;
    esac
    frames=11025
    [ "$live_at" -ge 0 ] && [ "$disk_at" -ge 0 ] &&
        od -An -v -td2 -w2 --endian=little -j "$live_at" -N $((4 * frames)) "$T/live.wav" >"$T/live.txt" &&
        od -An -v -td2 -w2 --endian=$device_order -j "$disk_at" -N $((4 * frames)) "$T/disk.raw" >"$T/disk.txt" &&
        [ "$(wc -l <"$T/live.txt")" -eq $((2 * frames)) ] && cmp -s "$T/live.txt" "$T/disk.txt"
    check "live playback sends the render's samples to the device ($device_order-endian, from bytes $live_at and $disk_at)" $?
    # Standard error is not a terminal: the final summary alone (SDL's disk
    # driver adds its own CRITICAL notes).
    grep -v "^CRITICAL: " "$T/live_err" >"$T/live_ours"
    [ "$(wc -l <"$T/live_ours")" -eq 1 ] && grep -q "^played $T/pan.mod: 0:00.5 of 0:00.5, to order 0 row [0-9]*$" "$T/live_ours"
    check "live playback off a terminal writes only the summary: $(cat "$T/live_err")" $?
fi
"$TOOL" --wav "$T/d.wav" --builtin --seconds 1 2>"$T/err"
[ "$(stat -c %s "$T/d.wav")" -eq $((44 + 2 * 44100)) ]; check "--builtin renders mono" $?
CAPTURE="$BUILD/tools/capture/ombrolux-capture"
if [ -x "$CAPTURE" ]; then
    # --builtin is the demo's own sound, sample for sample: the capture's sound
    # up to position 400 is the start of the built-in render.
    "$CAPTURE" --fps 10 --until 400 --wav "$T/capture.wav" >/dev/null 2>&1
    "$TOOL" --wav "$T/builtin.wav" --builtin --seconds 40 2>"$T/err"
    sound=$(($(stat -c %s "$T/capture.wav") - 44))
    [ "$sound" -gt 1000000 ] && cmp -s -i 44 -n "$sound" "$T/capture.wav" "$T/builtin.wav"
    check "--builtin equals the capture's sound ($sound bytes compared)" $?
fi

if [ -d "$MODS" ]; then
    # The same song renders the same bytes every time, and its length is its last row's end.
    "$TOOL" --wav "$T/e.wav" --rows "$MODS/xmp_blue_damage.mod" >"$T/rows" 2>"$T/err"
    "$TOOL" --wav "$T/f.wav" "$MODS/xmp_blue_damage.mod" 2>>"$T/err"
    cmp -s "$T/e.wav" "$T/f.wav"; check "renders are deterministic" $?
    end=$(tail -n 1 "$T/rows" | awk '{ print $1 + $4 * 882 }')
    [ "$(stat -c %s "$T/e.wav")" -eq $((44 + 4 * end)) ]; check "render ends where the last row ends" $?
else
    echo "skipped the real song's render: no $MODS"
fi
# A tempo command (F50 on row 0: tempo 80) sets the song's length, as the peers play it.
# The module is larger than those kept in tests/data, so it comes from the shared corpus.
CRYSTALS="$(dirname "$0")/../../../shared/corpus/mods/xmp_crystals.mod"
if [ -f "$CRYSTALS" ]; then
    "$TOOL" --info "$CRYSTALS" >"$T/out" 2>"$T/err"
    grep -q "^duration: *1:44.990$" "$T/out"; check "--info duration follows the tempo: $(grep duration "$T/out")" $?
    "$TOOL" --info --demo-timing "$CRYSTALS" >"$T/out" 2>"$T/err"
    grep -q "^duration: *1:07.200$" "$T/out"; check "--demo-timing ignores the tempo (672 rows x 5 x 882): $(grep duration "$T/out")" $?
else
    echo "skipped the tempo duration check: no $CRYSTALS"
fi

# Every pass starts from the module's own pan bytes: measuring the song first
# (for the fade-out, or the progress line on a terminal) runs its E80, and the
# render after it still starts with the channel's pan from the table.
"$TOOL" -o "$T/e8_plain.wav" "$T/e8.mod" 2>"$T/err" &&
    "$TOOL" -o "$T/e8_faded.wav" --fade 0.1 "$T/e8.mod" 2>>"$T/err" &&
    cmp -s -n 200000 "$T/e8_plain.wav" "$T/e8_faded.wav"
check "a run after the song was measured starts with the same pan: $(cmp "$T/e8_plain.wav" "$T/e8_faded.wav" 2>&1)" $?

# A song that never comes round plays each pass to the hour's cap; its length
# comes from the first pass, not from replaying a thousand (under a CPU limit
# far above what that takes, so a replay fails instead of taking a minute).
(ulimit -t 20; "$TOOL" --info --loop 1000 "$T/endless.mod" >"$T/out" 2>"$T/err")
grep -q "^duration: *60000:00.000$" "$T/out"; check "--info --loop 1000 of an endless song: $(grep duration "$T/out") $(cat "$T/err")" $?
(ulimit -t 20; "$TOOL" --info --loop 3 "$T/endless.mod" >"$T/out" 2>"$T/err")
grep -q "^duration: *180:00.000$" "$T/out"; check "--info --loop 3 of an endless song: $(grep duration "$T/out")" $?
(ulimit -t 20; "$TOOL" --info --loop 3 "$T/e8.mod" >"$T/out" 2>"$T/err")
grep -q "^duration: *0:23.040$" "$T/out"; check "--info --loop 3 of a song that comes round: $(grep duration "$T/out")" $?

[ $failures -eq 0 ] && echo "all modplay checks passed"
exit $failures
