#!/bin/sh
# ombrolux-capture: two runs give the same log and sound byte for byte; stills
# and a short video are written; errors are one line with status 1 and leave no
# file behind, nor does an interruption; usage errors give status 2.
BUILD=$1
TOOL="$BUILD/tools/capture/ombrolux-capture"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# The tool's scratch files go here, so the test can see that none is left.
mkdir "$OUT/scratch"
export TMPDIR="$OUT/scratch"

fail() { echo "$*"; exit 1; }

"$TOOL" --fps 30 --until 240 --log "$OUT/a.tsv" --wav "$OUT/a.wav" --stills "$OUT/stills" --at 50,232 2>/dev/null ||
    fail "first run failed"
"$TOOL" --fps 30 --until 240 --log "$OUT/b.tsv" --wav "$OUT/b.wav" 2>/dev/null || fail "second run failed"
cmp -s "$OUT/a.tsv" "$OUT/b.tsv" || fail "the logs of two runs differ"
cmp -s "$OUT/a.wav" "$OUT/b.wav" || fail "the sound of two runs differs"
[ "$(head -1 "$OUT/a.tsv")" = "$(printf 'frame\telapsed_ms\tposition\tframe_hash\tpalette_hash\tluma')" ] || fail "log header"
last=$(tail -1 "$OUT/a.tsv" | cut -f3)
[ "$last" -ge 240 ] && [ "$(tail -2 "$OUT/a.tsv" | head -1 | cut -f3)" -lt 240 ] || fail "--until 240 stopped at $last"
[ -s "$OUT/stills/50.png" ] && [ -s "$OUT/stills/232.png" ] || fail "stills missing"
# 30 frames a second: frame 30 shows elapsed 1000 ms; the WAV holds one sample past the last frame's.
frames=$(($(wc -l <"$OUT/a.tsv") - 1))
[ "$(sed -n 32p "$OUT/a.tsv" | cut -f2)" = 1000 ] || fail "frame 30 is not at 1000 ms"
samples=$((($(wc -c <"$OUT/a.wav") - 44) / 2))
[ "$samples" -eq $(((frames - 1) * 44100 / 30 + 1)) ] || fail "$samples samples for $frames frames"

if command -v ffmpeg >/dev/null; then
    "$TOOL" --until 40 --scale 1 --crf 30 --preset ultrafast --video "$OUT/v.mkv" 2>/dev/null || fail "video failed"
    [ -s "$OUT/v.mkv" ] || fail "no video written"
    # x264 records its settings in the stream: --crf and --preset (ultrafast: no CABAC) reached it.
    grep -aq "cabac=0 .*crf=30.0" "$OUT/v.mkv" || fail "--crf 30 --preset ultrafast did not reach the encoder"
fi
env PATH=/nonexistent "$TOOL" --until 40 --video "$OUT/x.mkv" 2>"$OUT/err"
[ $? -eq 1 ] && [ "$(wc -l <"$OUT/err")" -eq 1 ] || fail "without ffmpeg: $(cat "$OUT/err")"

"$TOOL" --until 40 --log /nonexistent-dir/x.tsv 2>"$OUT/err"
[ $? -eq 1 ] && grep -q '^ombrolux-capture: ' "$OUT/err" || fail "unwritable log: $(cat "$OUT/err")"
"$TOOL" --until 0 --stills "$OUT/late" --at 5000 2>/dev/null
[ $? -eq 1 ] || fail "a still past the end must fail"
"$TOOL" --fps 0 2>/dev/null
[ $? -eq 2 ] || fail "--fps 0 must be a usage error"
"$TOOL" --video "$OUT/x.avi" 2>/dev/null
[ $? -eq 2 ] || fail "an unknown video container must be a usage error"
"$TOOL" --stills "$OUT/s" 2>/dev/null
[ $? -eq 2 ] || fail "--stills without --at must be a usage error"

# Every output path is checked before the first frame: a folder as --wav fails
# at once; a missing folder for --video gives one line of ours, not ffmpeg's.
"$TOOL" --log "$OUT/early.tsv" --wav "$OUT" 2>"$OUT/err"
[ $? -eq 1 ] && [ "$(cat "$OUT/err")" = "ombrolux-capture: $OUT: Is a directory" ] ||
    fail "--wav into a folder: $(cat "$OUT/err")"
[ ! -e "$OUT/early.tsv" ] || fail "--wav into a folder failed only after the whole render"
if command -v ffmpeg >/dev/null; then
    "$TOOL" --until 40 --video /nonexistent-dir/x.mkv 2>"$OUT/err"
    [ $? -eq 1 ] && [ "$(cat "$OUT/err")" = "ombrolux-capture: /nonexistent-dir/x.mkv: No such file or directory" ] ||
        fail "--video into a missing folder: $(cat "$OUT/err")"
fi
# A still that cannot be written (its name is taken by a folder) fails the
# run, and the log and video begun by it are removed.
mkdir -p "$OUT/blocked/50.png"
if command -v ffmpeg >/dev/null; then video="--video $OUT/blocked.mkv --scale 1"; else video=; fi
"$TOOL" --until 100 --log "$OUT/blocked.tsv" $video --stills "$OUT/blocked" --at 50 2>"$OUT/err"
[ $? -eq 1 ] && [ "$(wc -l <"$OUT/err")" -eq 1 ] || fail "an unwritable still: $(cat "$OUT/err")"

# Interrupted runs stop ffmpeg, leave nothing and end with 128 + the signal;
# the WAV goes through a link whose target does not exist yet, which must not
# appear half-written either.
ln -s int-target.wav "$OUT/int.wav"
for case in INT:130 TERM:143; do
    sig=${case%:*} want=${case#*:}
    "$TOOL" --fps 30 --log "$OUT/int.tsv" --wav "$OUT/int.wav" $video 2>/dev/null &
    pid=$!
    sleep 2
    kill -"$sig" $pid
    wait $pid
    status=$?
    [ $status -eq $want ] || fail "SIG$sig gave status $status, wanted $want"
done
[ -L "$OUT/int.wav" ] && [ ! -e "$OUT/int-target.wav" ] || fail "an interrupted run wrote through the link: $(ls -A "$OUT")"
rm "$OUT/int.wav"
sleep 1
pgrep -f "$OUT/scratch" >/dev/null && fail "ffmpeg still runs after an interruption"
[ "$(ls -A "$OUT" | grep -v '^a\.\|^b\.\|^stills$\|^err$\|^v\.mkv$\|^blocked$\|^late$\|^scratch$' | tr '\n' ' ')" = "" ] ||
    fail "partial files left: $(ls -A "$OUT")"
[ "$(ls -A "$OUT/scratch" "$OUT/blocked" | tr -d '\n')" = "$OUT/blocked:50.png$OUT/scratch:" ] ||
    fail "scratch files left: $(ls -A "$OUT/scratch" "$OUT/blocked")"

# Every kind of output into a FIFO, each read by a reader of its own: each is
# opened once and written as one stream, and gets what a file gets (a WAV
# through a pipe says "unknown length" in its header). An .mp4 video, which
# ffmpeg must seek in, is refused at once, before anything is opened.
FIFOS="$OUT/fifo"
mkdir -p "$FIFOS/stills"
mkfifo "$FIFOS/log" "$FIFOS/wav" "$FIFOS/stills/50.png"
readers=
read_fifo() { cat "$FIFOS/$1" >"$FIFOS/$2" & readers="$readers $!"; }
read_fifo log got.tsv
read_fifo wav got.wav
read_fifo stills/50.png got.png
video=
if command -v ffmpeg >/dev/null; then
    mkfifo "$FIFOS/v.mkv"
    read_fifo v.mkv got.mkv
    video="--video $FIFOS/v.mkv --scale 1 --preset ultrafast"
fi
timeout 300 "$TOOL" --fps 30 --until 240 --log "$FIFOS/log" --wav "$FIFOS/wav" --stills "$FIFOS/stills" --at 50 \
    $video 2>"$OUT/err" || { kill $readers 2>/dev/null; fail "a run into FIFOs failed or hung: $(cat "$OUT/err")"; }
wait $readers
cmp -s "$FIFOS/got.tsv" "$OUT/a.tsv" || fail "the log through a FIFO differs from the file"
cmp -s "$FIFOS/got.png" "$OUT/stills/50.png" || fail "the still through a FIFO differs from the file"
[ "$(od -An -tx1 -j40 -N4 "$FIFOS/got.wav" | tr -d ' ')" = ffffffff ] &&
    cmp -s -i 44 "$FIFOS/got.wav" "$OUT/a.wav" || fail "the WAV through a FIFO differs from the file"
if [ -n "$video" ]; then
    [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$FIFOS/got.mkv" | tr '\n' ' ')" = "video audio " ] ||
        fail "the video through a FIFO is not a video with sound: $(wc -c <"$FIFOS/got.mkv") bytes"
    mkfifo "$FIFOS/v.mp4"
    timeout 60 "$TOOL" --until 40 --video "$FIFOS/v.mp4" 2>"$OUT/err"
    [ $? -eq 1 ] && [ "$(cat "$OUT/err")" = "ombrolux-capture: $FIFOS/v.mp4: an .mp4 video cannot be written to a FIFO or device; use .mkv or .webm" ] ||
        fail ".mp4 into a FIFO: $(cat "$OUT/err")"
fi
for f in log wav stills/50.png; do [ -p "$FIFOS/$f" ] || fail "the FIFO $f was replaced"; done
rm -rf "$FIFOS"

# Times as well as positions; --from starts the clip's sound (and video) there.
"$TOOL" --fps 30 --from 2s --until 0:03 --wav "$OUT/clip.wav" --log "$OUT/clip.tsv" 2>"$OUT/err" || fail "--from 2s"
# The summary tells the clip's own frames and length, not where it ends.
grep -q "^ombrolux-capture: 31 frames, 1.0 s of demo, " "$OUT/err" || fail "the clip's summary: $(cat "$OUT/err")"
[ "$(tail -1 "$OUT/clip.tsv" | cut -f2)" = 3000 ] || fail "--until 0:03 stopped at $(tail -1 "$OUT/clip.tsv" | cut -f2) ms"
samples=$((($(wc -c <"$OUT/clip.wav") - 44) / 2))
[ "$samples" -eq $((90 * 44100 / 30 + 1 - 60 * 44100 / 30)) ] || fail "--from 2s: $samples samples"
[ "$("$TOOL" --wav - --until 0:01 2>/dev/null | head -c 4)" = RIFF ] || fail "--wav - wrote no WAV to stdout"
rm -f "$OUT/clip.wav" "$OUT/clip.tsv"

# Stills alone end with the last one, and the summary counts the frames drawn
# up to it (the log's first frame at position 50, and those before it).
"$TOOL" --fps 30 --stills "$OUT/alone" --at 50 2>"$OUT/err" || fail "a still alone: $(cat "$OUT/err")"
drawn=$(awk -F'\t' 'NR > 1 && $3 >= 50 { print $1 + 1; exit }' "$OUT/a.tsv")
grep -q "^ombrolux-capture: $drawn frames, " "$OUT/err" || fail "a still at 50 after $drawn frames: $(cat "$OUT/err")"
rm -rf "$OUT/alone"
# The bar on a terminal runs from 0 to 100 % over the range asked for.
if command -v script >/dev/null; then
    script -qfc "'$TOOL' --from forest --until crawler --log '$OUT/bar.tsv'" /dev/null </dev/null >"$OUT/bar" 2>&1
    percents=$(tr '\r' '\n' <"$OUT/bar" | sed -n 's/.*\] *\([0-9]*\)%.*/\1/p')
    [ "$(echo "$percents" | head -1)" = 0 ] && [ "$(echo "$percents" | tail -1)" = 100 ] ||
        fail "the bar of a forest clip ran $(echo "$percents" | head -1)..$(echo "$percents" | tail -1) %"
    rm -f "$OUT/bar" "$OUT/bar.tsv"
fi
# An --until before --from is a usage error, as times, against a scene or as
# positions, and nothing is written.
for range in "--from 2:00 --until 1:00" "--from cathedral --until 1:00" "--from 1000 --until 900"; do
    # shellcheck disable=SC2086
    "$TOOL" $range --wav "$OUT/x.wav" --log "$OUT/x.tsv" 2>"$OUT/err"
    [ $? -eq 2 ] && grep -q "^ombrolux-capture: --until .* comes before --from " "$OUT/err" ||
        fail "$range: $(cat "$OUT/err")"
    [ ! -e "$OUT/x.wav" ] && [ ! -e "$OUT/x.tsv" ] || fail "$range wrote $(ls "$OUT")"
done

"$TOOL" 2>"$OUT/err"
[ $? -eq 2 ] && grep -q "no output" "$OUT/err" || fail "no output option must be a usage error: $(cat "$OUT/err")"
"$TOOL" --log "$OUT/x.tsv" --until 1:75 2>/dev/null
[ $? -eq 2 ] || fail "--until 1:75 must be a usage error"
"$TOOL" --wav "$OUT/x.wav" --crf 20 2>/dev/null
[ $? -eq 2 ] || fail "--crf without --video must be a usage error"
"$TOOL" --video "$OUT/x.mkv" --crf 60 2>/dev/null
[ $? -eq 2 ] || fail "--crf 60 for x264 must be a usage error"
"$TOOL" --video "$OUT/x.mkv" --preset turbo 2>/dev/null
[ $? -eq 2 ] || fail "an unknown --preset must be a usage error"
"$TOOL" --help | grep -q usage && "$TOOL" --version | grep -q '^ombrolux-capture ' || fail "--help/--version"
echo "ombrolux-capture: repeatable runs, stills, video and errors as expected"
