#!/bin/sh
# Pause and resume with sound, heard through SDL's disk audio driver (which
# writes what the device plays, silence included, in real time) in a real
# window (Xvfb): the sound before the pause and after the resume are two
# pieces of the capture's sound that follow each other exactly, so nothing
# is heard twice and nothing is skipped.
BUILD=$(cd "$1" && pwd)
WINDOW_LIB=$(cd "$(dirname "$0")" && pwd)/lib/window.sh
DEMO="$BUILD/app/desktop/ombrolux"
CAPTURE="$BUILD/tools/capture/ombrolux-capture"
[ -x "$DEMO" ] && [ -x "$CAPTURE" ] || { echo "skipped: no $DEMO or $CAPTURE"; exit 77; }
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
"$CAPTURE" --wav "$OUT/reference.wav" --until 0:30 2>/dev/null || { echo "the capture failed"; exit 1; }
cat >"$OUT/inside.sh" <<INNER
. "$WINDOW_LIB"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$OUT/heard.raw" \
    "$DEMO" --at 0:08 </dev/null >/dev/null 2>"$OUT/stderr" &
pid=\$!
window=\$(demo_window)
sleep 2
xdotool windowfocus --sync "\$window" key space
sleep 1.5
xdotool windowfocus --sync "\$window" key space
sleep 2
xdotool windowfocus --sync "\$window" key Escape
wait \$pid
echo \$? >"$OUT/status"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$OUT/inside.sh"
[ "$(cat "$OUT/status")" = 0 ] || { echo "ombrolux exited with status $(cat "$OUT/status"): $(cat "$OUT/stderr")"; exit 1; }
/usr/bin/python3 - "$OUT/reference.wav" "$OUT/heard.raw" <<'CHECK'
import array, sys

WAV_HEADER = 44
PAUSE = 22050  # a run of silence this long is the pause (the music has none)

def samples(path, skip):
    a = array.array("h")
    with open(path, "rb") as f:
        f.seek(skip)
        a.frombytes(f.read())
    if sys.byteorder == "big":
        a.byteswap()
    return a

reference = samples(sys.argv[1], WAV_HEADER)
heard = samples(sys.argv[2], 0)
# The disk driver may take the mono sound as stereo: both channels the same.
if len(heard) % 2 == 0 and heard[0::2] == heard[1::2]:
    heard = heard[0::2]

# The heard sound in pieces, cut at long silences; leading and trailing
# silence dropped.
pieces, start, zeros = [], None, 0
for i, s in enumerate(heard):
    if s == 0:
        zeros += 1
        if start is not None and zeros == PAUSE:
            pieces.append(heard[start:i - PAUSE + 1])
            start = None
        continue
    zeros = 0
    if start is None:
        start = i
if start is not None:
    pieces.append(heard[start:])
pieces = [p for p in pieces if len(p) > 44100]
while pieces and pieces[-1][-1] == 0:
    pieces[-1] = pieces[-1][:-1]

if len(pieces) != 2:
    sys.exit("want two pieces of sound, before and after the pause; heard %d: %s"
             % (len(pieces), [len(p) for p in pieces]))

# SDL may hand the sound to the device through floating point, which turns
# each sample x into round(x / 32768 * 32767): the capture's sound is
# compared as it is and in that form.
def through_float(samples):
    return array.array("h", (int(round(x / 32768.0 * 32767)) for x in samples))

def place(reference, part, start):
    found = reference.tobytes().find(part.tobytes(), 2 * start)
    while found >= 0 and found % 2:
        found = reference.tobytes().find(part.tobytes(), found + 1)
    return -1 if found < 0 else found // 2

# The piece before the pause begins with the song's first moments, until the
# seek of --at 0:08; its last second lies from 8 × 44100 on in the capture.
before, after = pieces[0][-44100:], pieces[1]
for form in (reference, through_float(reference)):
    b = place(form, before, 8 * 44100)
    a = place(form, after, b + len(before) - 44100) if b >= 0 else -1
    if a >= 0:
        break
if b < 0:
    sys.exit("the sound before the pause is not the capture's")
if a < 0:
    sys.exit("the sound after the pause is not the capture's")
end = b + len(before)
if a != end:
    sys.exit("the sound resumed at sample %d, the pause stopped it at %d: %d samples %s"
             % (a, end, abs(end - a), "heard twice" if a < end else "skipped"))
print("paused at sample %d, resumed there for %d samples: nothing heard twice, nothing skipped" % (end, len(after)))
CHECK
