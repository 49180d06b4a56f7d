#!/bin/sh
# Every signal that would end a tool, in every tool: the tool removes its
# partial files (and the capture stops ffmpeg and removes its scratch files),
# gives the terminal back (the module player) and exits with 128 + the
# signal's number by itself, rather than being killed with files left.
BUILD=$1
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 77; }
exec python3 - "$BUILD" <<'PY'
import os, select, shutil, signal, subprocess, sys, tempfile, termios, time

build = sys.argv[1]
capture = os.path.join(build, "tools/capture/ombrolux-capture")
modplay = os.path.join(build, "tools/modplay/ombrolux-modplay")
shape = os.path.join(build, "tools/shape/ombrolux-shape")
assets = os.path.join(build, "tools/assets/ombrolux-assets")
SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGALRM, signal.SIGTERM,
           signal.SIGUSR1, signal.SIGUSR2, signal.SIGXFSZ, signal.SIGRTMIN + 2]
failures = []
out = tempfile.mkdtemp()
scratch = os.path.join(out, "scratch")
os.mkdir(scratch)
env = dict(os.environ, TMPDIR=scratch, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")

def leftovers():
    return sorted(n for d in (out, scratch) for n in os.listdir(d) if n != "scratch")

def wait_for(condition, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.02)
    return False

def partial_written():
    return any(".part-" in n for n in leftovers())

def signame(sig):
    return signal.Signals(sig).name if sig in signal.Signals._value2member_map_ else "SIGRTMIN+%d" % (sig - signal.SIGRTMIN)

def check(what, sig, status):
    if status != 128 + sig:
        killed = " (killed by it)" if status is not None and status < 0 else ""
        failures.append("%s, %s: status %s%s, wanted %d" % (what, signame(sig), status, killed, 128 + sig))
    left = leftovers()
    if left:
        failures.append("%s, %s: left %s" % (what, signame(sig), " ".join(left)))
        for n in left:
            path = os.path.join(out if os.path.exists(os.path.join(out, n)) else scratch, n)
            shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)

# Tools that write a partial file: sent each signal once it exists.
writers = [("ombrolux-capture", [capture, "--fps", "1000", "--log", out + "/c.tsv", "--wav", out + "/c.wav"]),
           ("ombrolux-modplay -o", [modplay, "--builtin", "--loop", "100", "-o", out + "/m.wav"])]
for what, argv in writers:
    for sig in SIGNALS:
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(partial_written):
            failures.append("%s wrote no partial file" % what)
        p.send_signal(sig)
        check(what, sig, p.wait(60))

# The video: ffmpeg, its partial file and the scratch files go too.
if shutil.which("ffmpeg"):
    argv = [capture, "--scale", "1", "--preset", "ultrafast", "--video", out + "/v.mkv", "--wav", out + "/v.wav"]
    for sig in (signal.SIGHUP, signal.SIGPIPE):
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: len([n for n in leftovers() if ".part-" in n]) >= 4)
        p.send_signal(sig)
        check("ombrolux-capture --video", sig, p.wait(60))
        ffmpeg = subprocess.run(["pgrep", "-f", scratch], capture_output=True)
        if ffmpeg.returncode == 0:
            failures.append("ffmpeg still runs after %s" % signame(sig))

# The other tools, waiting on their input or on a FIFO's reader: their own
# handler ends them, with the same status.
fifo = os.path.join(out, "fifo.bin")
waiters = [("ombrolux-shape", [shape, "-", "-o", out + "/s.png"], subprocess.PIPE),
           ("ombrolux-assets", [assets, "--raw", "disc_shape", fifo], subprocess.DEVNULL)]
for what, argv, stdin in waiters:
    for sig in (signal.SIGHUP, signal.SIGPIPE, signal.SIGUSR1):
        os.mkfifo(fifo)
        p = subprocess.Popen(argv, env=env, stdin=stdin, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        p.send_signal(sig)
        status = p.wait(60)
        if p.stdin:
            p.stdin.close()
        os.unlink(fifo)
        check(what, sig, status)

# Live play on a terminal: each signal gives the terminal back as it was.
def live(sig):
    master, slave = os.openpty()
    before = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:  # a session of its own, with the terminal as its controlling one
        os.setsid()
        tty = os.open(os.ttyname(slave), os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(tty, fd)
        os.execve(modplay, [modplay, "--builtin"], env)
    seen = b""
    end = time.time() + 20
    while b"playing" not in seen and time.time() < end:
        if select.select([master], [], [], 0.1)[0]:
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
    raw = not termios.tcgetattr(slave)[3] & termios.ECHO
    os.kill(pid, sig)
    # The player's last lines are read, so that it never waits on a full terminal.
    status, end, reading = None, time.time() + 20, True
    while status is None and time.time() < end:
        if reading and select.select([master], [], [], 0.05)[0]:
            try:
                reading = bool(os.read(master, 4096))
            except OSError:
                reading = False
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
    if status is None:
        os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    after = termios.tcgetattr(slave)
    os.close(slave)
    os.close(master)
    name = signame(sig)
    if not raw:
        failures.append("live play did not put the terminal into key mode before %s: %r" % (name, seen[-200:]))
    if after != before:
        failures.append("live play left the terminal changed after %s" % name)
    code = os.waitstatus_to_exitcode(status)
    if code != 128 + sig:
        failures.append("live play, %s: status %d, wanted %d" % (name, code, 128 + sig))

for sig in (signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGINT,
            signal.SIGTERM):
    live(sig)

shutil.rmtree(out)
for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("every tool: each signal removes the partial files, gives the terminal back and ends with 128 + N")
PY
