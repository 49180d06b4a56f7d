#!/usr/bin/python3
"""The demo's page in Chromium, Firefox ESR, WebKitGTK and an emulated phone
(Chromium's mobile emulation, portrait and landscape): one list of steps and
checks, run in each engine through tests/web/engines.py. The build folder is
served on 127.0.0.1, the program file slowly at first, so that the start key
(or tap) is made while the page is still loading. The viewer's decisions
(tests/web/decisions.tsv) are checked through the program's exports, as the
native test checks them through the runner's functions.

usage: page_test.py BUILD_WEB_DIR [ENGINE...] [--figures]
ENGINE: chromium, firefox, webkit, phone (default: all four). --figures prints
each engine's figures and keeps screenshots in $SCREENSHOT_DIR (default /tmp).
"""
import functools
import http.server
import json
import os
import struct
import sys
import threading
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

ROWS_PER_SECOND = 54 / 6  # ticks per second / ticks per row
ROWS_PER_ORDER = 64
WATCH_SECONDS = 6
LOAD_DELAY_SECONDS = 2.0
ENGINES = ("chromium", "firefox", "webkit", "phone")


# The engine's own pace for a picture like the demo's: a 320x240 canvas,
# scaled up with sharp pixels, rewritten every frame. Without a GPU, WebKitGTK
# composites the whole window in software GL for every changed frame, which
# costs it frames at any page's expense: the demo is held to this pace.
REFERENCE_PAGE = """<!doctype html><title>reference</title><link rel="icon" href="data:,">
<body style="margin:0;background:#000;display:flex;justify-content:center;align-items:center;height:100vh">
<canvas id="c" width="320" height="240" style="width:640px;height:480px;image-rendering:pixelated"></canvas>
<script>
var c = document.getElementById('c').getContext('2d', {willReadFrequently: true});
var image = c.createImageData(320, 240), words = new Uint32Array(image.data.buffer), n = 0;
window.rafCount = 0;
(function tick() {
    words.fill(0xff000000 | n * 2654435761 >>> 8, (n % 240) * 320, (n % 240 + 1) * 320);
    c.putImageData(image, 0, 0); n++; window.rafCount++;
    requestAnimationFrame(tick);
})();
</script>"""


class Server(http.server.ThreadingHTTPServer):
    slow = False  # hold the program file back, as a slow connection would


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/reference":
            body = REFERENCE_PAGE.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.server.slow and self.path.startswith("/ombrolux.wasm"):
            time.sleep(LOAD_DELAY_SECONDS)
        super().do_GET()

    def log_message(self, *args):
        pass


def serve(folder):
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def png_pixels(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and not interlace, f"PNG kind {depth}/{colour}/{interlace}"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filt, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def format_time(ms):
    seconds = int(ms) // 1000
    return f"{seconds // 60}:{seconds % 60:02d}"


def link_time(ms):
    """The address's form of a paused moment: minutes, seconds and tenths."""
    ms = max(0, int(ms))
    text = format_time(ms)
    return text + (f".{ms % 1000 // 100}" if ms % 1000 >= 100 else "")


DECISIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "decisions.tsv")

# Keys as the page receives them (key, keyCode), and what each does in each
# state: (default prevented, the state after it).
KEY_EVENTS = {"Space": (" ", 32), ",": (",", 188), "Enter": ("Enter", 13), "Escape": ("Escape", 27), "x": ("x", 88),
              "q": ("q", 81), "Tab": ("Tab", 9), "F5": ("F5", 116), "ArrowRight": ("ArrowRight", 39),
              "PageDown": ("PageDown", 34), "a": ("a", 65), "F6": ("F6", 117), ".": (".", 190)}
KEY_TABLE = {
    "running": {"Space": (True, "paused"), "Enter": (False, "running"), "Escape": (True, "ended"),
                "x": (True, "ended"), "q": (True, "ended"), "Tab": (False, "running"), "F5": (False, "running"),
                "ArrowRight": (True, "running"), "PageDown": (True, "running"), "a": (False, "running"),
                "F6": (False, "running"), ".": (True, "paused")},
    "paused": {"Space": (True, "running"), "Enter": (False, "paused"), "Escape": (True, "ended"),
               "x": (True, "ended"), "q": (True, "ended"), "Tab": (False, "paused"), "F5": (False, "paused"),
               "ArrowRight": (True, "paused"), "PageDown": (True, "paused"), "a": (False, "paused"),
               "F6": (False, "paused"), ".": (True, "paused")},
    "ended": {"Space": (True, "running"), "Enter": (True, "running"), "Escape": (False, "ended"),
              "x": (False, "ended"), "q": (False, "ended"), "Tab": (False, "ended"), "F5": (False, "ended"),
              "ArrowRight": (False, "ended"), "PageDown": (False, "ended"), "a": (False, "ended"),
              "F6": (False, "ended"), ".": (False, "ended")},
}
# On the first card (and while loading) only a real gesture may start the
# sound: these keys are checked there, the starting ones by the real gesture.
CARD_KEYS = ("Escape", "x", "q", "Tab", "F5", "ArrowRight", "a")

# Presses a key as the browser would deliver it to the focused element and
# says whether the page prevented its default (an event made by the page's
# script: no browser shortcut runs, whatever the page decides).
DISPATCH_KEY = """
var e = new KeyboardEvent('keydown', {key: %s, bubbles: true, cancelable: true});
Object.defineProperty(e, 'keyCode', {value: %d});
Object.defineProperty(e, 'which', {value: %d});
(document.activeElement || document.body).dispatchEvent(e);
return e.defaultPrevented;"""


# Gecko answers these with a blocking call made under its audio graph's lock,
# which now and then deadlocks the tab for good: in Firefox the page must
# never ask them. Put in while the program loads, they record each call.
LATENCY_TRAP = """
window.latencyAsked = [];
Object.defineProperty(AudioContext.prototype, 'outputLatency', {configurable: true, get: function () {
    latencyAsked.push('outputLatency'); return 0; }});
AudioContext.prototype.getOutputTimestamp = function () {
    latencyAsked.push('getOutputTimestamp'); return {contextTime: 0, performanceTime: 0}; };"""


def song_rows(position):
    return position // 100 * ROWS_PER_ORDER + position % 100


class Run:
    """The steps, in one engine."""

    def __init__(self, engine, server, figures):
        self.b, self.server, self.figures = engine, server, figures
        self.url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        self.figure = {}

    def check(self, condition, message):
        if not condition:
            raise AssertionError(f"[{self.b.name}] {message}; page state {self.state()}")
        print(f"ok [{self.b.name}]: {message}")

    def state(self):
        try:
            return self.b.js("return window.ombrolux ? JSON.parse(JSON.stringify(window.ombrolux)) : null;")
        except Exception as e:
            return f"unreadable ({e})"

    def wait_for(self, what, check, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = check()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"[{self.b.name}] timed out waiting for {what}; page state {self.state()}")

    def card_text(self):
        return self.b.js("var c = document.getElementById('card'); return c.hidden ? '' : c.innerText;")

    def rect(self, selector):
        return self.b.js(f"var r = document.querySelector('{selector}').getBoundingClientRect();"
                         "return [r.left, r.top, r.width, r.height];")

    def gesture(self, selector="#card"):
        """The viewer's start gesture: a key, or on a phone a tap."""
        if self.b.touch:
            x, y, w, h = self.rect(selector)
            self.b.tap(x + w / 2, y + h / 2)
        else:
            self.b.key("Space")

    def dispatch(self, name):
        key, code = KEY_EVENTS[name]
        return self.b.js(DISPATCH_KEY % (json.dumps(key), code, code))

    def page_state(self):
        return self.b.js("var o = window.ombrolux; return o.state === 'running' && o.paused ? 'paused' : o.state;")

    def start_during_loading(self):
        self.server.slow = True
        opened = time.monotonic()
        self.b.open(self.url)
        self.check("loading" in self.card_text(), "the page shows its loading card")
        passed = [k for k in CARD_KEYS if not self.dispatch(k)]
        self.check(len(passed) == len(CARD_KEYS) and self.page_state() == "loading",
                   f"while loading, the keys pass to the browser and change nothing ({passed})")
        if self.b.name == "firefox":
            self.b.js(LATENCY_TRAP)
        # Each frame: the moment shown and whether the audio context runs.
        self.b.js("""window.startTrace = [];
            (function sample() {
                var c = window.Module && Module.audioContext, o = window.ombrolux;
                if (o.state === 'running') startTrace.push([performance.now(), o.time, c ? c.state : 'none']);
                if (startTrace.length < 600) requestAnimationFrame(sample);
            })();""")
        self.gesture()
        pressed = time.monotonic()
        self.server.slow = False
        self.wait_for("the first frames", lambda: (self.state()["frames"] or 0) > 10, 30)
        self.figure["page open to first frame"] = f"{time.monotonic() - opened:.2f} s"
        self.check(self.card_text() == "", "a key or tap made while loading starts the demo once it is ready")
        self.wait_for("the audio to run", lambda: self.b.js(
            "return window.Module && Module.audioContext && Module.audioContext.state") == "running", 5)
        self.wait_for("the first sound", lambda: self.state()["audio"]["pulls"] > 0, 5)
        self.figure["key to sound"] = f"{(time.monotonic() - pressed) * 1000:.0f} ms (load delay {LOAD_DELAY_SECONDS} s)"
        audio = self.state()["audio"]
        self.check(audio["firstSample"] == 0 and not audio["silent"],
                   "the first buffer the audio context asks for begins at the song's start: no music skipped")
        time.sleep(0.5)
        trace = self.b.js("return startTrace;")
        waiting = [t for t in trace if t[2] != "running"]
        first_running = next((t for t in trace if t[2] == "running"), None)
        self.figure["start gap (frames drawn before the audio ran)"] = (
            f"{len(waiting)} frames, {(first_running[0] - trace[0][0]) if first_running and trace else 0:.0f} ms, "
            f"shown moment {max([t[1] for t in waiting], default=0)} ms")
        if self.b.name == "firefox":
            asked = self.b.js("return latencyAsked.slice(0, 3);")
            self.check(not asked, f"the page never asks Gecko for its output latency {asked}")
        self.check(all(t[1] <= 20 for t in waiting),
                   f"until the audio context runs, the picture waits at the start "
                   f"({len(waiting)} frames, latest at {max([t[1] for t in waiting], default=0)} ms)")

    def display_rate(self):
        """The engine's frame rate for a canvas rewritten every frame (REFERENCE_PAGE)."""
        self.b.open(f"http://127.0.0.1:{self.server.server_address[1]}/reference")
        time.sleep(0.5)
        first = self.b.js("return [performance.now(), window.rafCount];")
        time.sleep(2)
        last = self.b.js("return [performance.now(), window.rafCount];")
        self.display = (last[1] - first[1]) / (last[0] - first[0]) * 1000
        self.figure["a rewritten canvas alone"] = f"{self.display:.1f} frames/s"

    def pace(self):
        self.wait_for("the song's first rows", lambda: self.state()["position"] >= 4, 10)

        def sample():
            s = self.b.js("return [performance.now(), ombrolux.frames, ombrolux.position];")
            return s[0] / 1000.0, s[1], s[2]

        t0, frames0, pos0 = sample()
        time.sleep(WATCH_SECONDS)
        t1, frames1, pos1 = sample()
        self.figure["picture minus the sound heard"] = "%d ms" % self.b.js("return ombrolux.time - ombrolux.audio.heardMs;")
        fps = (frames1 - frames0) / (t1 - t0)
        rows = (song_rows(pos1) - song_rows(pos0)) / (t1 - t0)
        self.figure["frames/s"] = f"{fps:.1f}"
        self.figure["rows/s"] = f"{rows:.2f}"
        # 0.8: the two rates are measured a few seconds apart, and a busy machine
        # moves a software-composited engine's pace between them.
        self.check(fps >= 0.8 * self.display, f"frames at the engine's pace: {fps:.1f} fps, a rewritten canvas "
                   f"alone {self.display:.1f} Hz")
        self.check(abs(rows / ROWS_PER_SECOND - 1) <= 0.05, f"the song advances {rows:.2f} rows/s (9 expected)")
        colours = self.b.js("""
            var c = Module.canvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            var seen = new Set();
            for (var i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
            return seen.size;""")
        self.check(pos1 >= 40 and colours >= 16, f"the picture shows the intro ({colours} colours on the canvas)")

    def layout(self):
        ratio, room_w, room_h, canvas, below, outside, keys_shown, hints_shown, rendering = self.b.js("""
            var c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            var controls = document.getElementById('controls').getBoundingClientRect();
            var outside = [];
            document.querySelectorAll('#stage *').forEach(function (e) {
                var b = e.getBoundingClientRect();
                if (b.width === 0 || getComputedStyle(e).visibility === 'hidden') return;
                if (b.left < -0.5 || b.top < -0.5 || b.right > innerWidth + 0.5 || b.bottom > innerHeight + 0.5
                    || e.scrollWidth > e.clientWidth + 1)
                    outside.push((e.id || e.className || e.tagName) + ' ' + [b.left, b.top, b.right, b.bottom]);
            });
            function shown(id) { var e = document.getElementById(id); return e.offsetWidth > 0 && e.offsetHeight > 0; }
            return [devicePixelRatio, innerWidth, innerHeight, [r.left, r.top, r.width, r.height],
                    controls.height, outside, shown('keys'), shown('touch-hints'), getComputedStyle(c).imageRendering];""")
        scale = canvas[2] * ratio / 320
        self.figure["scale"] = f"{scale:g} device pixels per picture pixel at {room_w}x{room_h}, ratio {ratio:g}"
        self.check(abs(scale - round(scale)) < 0.01 and abs(canvas[3] * ratio - 240 * round(scale)) < 0.5
                   and round(scale) >= 1, f"the picture is {scale:g} device pixels per picture pixel, a whole number")
        scale = round(scale)
        self.check(320 * (scale + 1) > room_w * ratio or 240 * (scale + 1) > (room_h - below) * ratio,
                   f"{scale} is the largest whole scale that fits")
        self.check(rendering in ("pixelated", "crisp-edges"), f"the canvas is drawn with sharp pixels ({rendering})")
        self.check(not outside, f"nothing sticks out of the window or is cut off {outside}")
        self.check(keys_shown != self.b.touch and hints_shown == self.b.touch,
                   "touch hints on a touch screen, the key line elsewhere")

    def volume(self):
        volume = self.state()["volume"]
        for key in "--+":
            self.b.key(key)
        self.wait_for("the volume keys", lambda: self.state()["volume"] != volume, 2)
        time.sleep(0.3)
        now = self.state()["volume"]
        self.check(now == volume - 10, f"- - + takes the volume from {volume} to {now} ({volume - 10} expected)")
        slider = self.b.js("return Number(document.getElementById('volume').value);")
        self.check(slider == now, f"the volume slider follows the keys ({slider})")
        self.b.js("var m = document.getElementById('mute'); m.click();")
        self.wait_for("the mute", lambda: self.state()["volume"] == 0, 2)
        pressed = self.b.js("return document.getElementById('mute').getAttribute('aria-pressed');")
        self.b.key("+")
        self.wait_for("the volume key after the mute", lambda: self.state()["volume"] == 10, 2)
        self.b.js("var s = document.getElementById('volume'); s.value = 80; s.dispatchEvent(new Event('input'));")
        self.wait_for("the volume slider", lambda: self.state()["volume"] == 80, 2)
        self.check(pressed == "true", "the mute button mutes and says it is pressed; + and the slider set the volume")

    def background(self):
        """An audio context that stops (suspended from outside, as a browser
        may) holds the picture: it never runs on without sound."""
        self.b.js("Module.audioContext.suspend();")
        time.sleep(0.3)
        before = self.state()
        time.sleep(1.5)
        after = self.state()
        self.b.js("Module.audioContext.resume();")
        self.check(after["time"] - before["time"] <= 50,
                   f"while the audio context stands, the picture waits ({before['time']} to {after['time']} ms)")
        self.wait_for("the sound again", lambda: self.state()["time"] > after["time"] + 500, 5)

    def fullscreen(self):
        """The fullscreen button, clicked or tapped, and back. Headless Firefox
        refuses every fullscreen request (a fullscreenerror, even with the user's
        activation): there the request itself, made within the click, is checked."""
        x, y, w, h = self.b.js("""
            window.fullscreenAsked = null;
            var stage = document.getElementById('stage');
            ['requestFullscreen', 'webkitRequestFullscreen'].forEach(function (name) {
                var original = stage[name];
                if (original) stage[name] = function () {
                    window.fullscreenAsked = !navigator.userActivation || navigator.userActivation.isActive;
                    return original.apply(this, arguments);
                };
            });
            var b = Array.prototype.filter.call(document.querySelectorAll('.fullscreen'),
                                                function (e) { return e.offsetWidth > 0; })[0].getBoundingClientRect();
            return [b.left, b.top, b.width, b.height];""")
        (self.b.tap if self.b.touch else self.b.click)(x + w / 2, y + h / 2)
        full = "var f = document.fullscreenElement || document.webkitFullscreenElement; return f ? f.id : null;"
        if not self.b.fullscreen:
            self.wait_for("the fullscreen request", lambda: self.b.js("return window.fullscreenAsked;") is not None, 3)
            self.check(self.b.js("return window.fullscreenAsked;"),
                       "the fullscreen button asks for fullscreen within the click")
            return
        self.check(self.wait_for("fullscreen", lambda: self.b.js(full), 3) == "stage",
                   "the fullscreen button takes the page to fullscreen")
        if self.b.touch:
            # The controls hide 2 s after the last touch; a tap shows them and does not pause.
            still = "return document.getElementById('stage').classList.contains('still');"
            time.sleep(2.5)
            hidden = self.b.js(still)
            x, y, w, h = self.rect("#canvas")
            self.b.tap(x + w / 2, y + h / 3)
            time.sleep(0.3)
            self.check(hidden and not self.b.js(still) and not self.state()["paused"],
                       "in fullscreen the controls hide 2 s after the last touch and a tap shows them again")
        self.b.js("(document.exitFullscreen || document.webkitExitFullscreen).call(document);")
        self.wait_for("the end of fullscreen", lambda: self.b.js(full) is None, 3)

    def moment(self):
        return self.b.js("var o = window.ombrolux; return [o.time, o.position, o.paused, "
                         "Module.audioContext ? Module.audioContext.currentTime : -1, o.audio.heardMs];")

    def toggle_pause(self):
        """Space, or on a phone a tap on the picture."""
        if self.b.touch:
            x, y, w, h = self.rect("#canvas")
            self.b.tap(x + w / 2, y + h / 2)
        else:
            self.b.key("Space")

    def pause(self):
        self.toggle_pause()
        self.wait_for("the pause", lambda: self.moment()[2], 3)
        time.sleep(0.3)  # what was queued before the pause
        first = self.moment()
        time.sleep(2)
        still = self.moment()
        self.check(still[:4] == first[:4],
                   f"paused, the moment, the position and the audio time stand still for 2 s ({first} {still})")
        self.check(self.address() == "#t=" + link_time(still[0]),
                   f"the address names the paused moment to the tenth ({self.address()}, at {still[0]} ms)")
        self.paused_at = still
        self.sharp_pixels()

    def address(self):
        return self.b.js("return location.hash;")

    def address_follows(self, what):
        time.sleep(0.2)
        now = self.moment()[0]
        self.check(self.address() == "#t=" + link_time(now),
                   f"paused, the address follows {what} ({self.address()}, at {now} ms)")

    def resume(self):
        before = self.moment()
        self.b.js("""window.resumeTrace = [];
            (function sample() {
                var c = Module.audioContext, o = window.ombrolux;
                resumeTrace.push([performance.now(), o.time, c.state, o.paused, o.audio.heardMs]);
                if (resumeTrace.length < 400) requestAnimationFrame(sample);
            })();""")
        self.toggle_pause()
        self.wait_for("the resume", lambda: not self.moment()[2], 3)
        # Firefox takes up to 2 s to run its audio context again.
        self.wait_for("the audio time", lambda: self.moment()[3] > before[3], 4)
        time.sleep(0.5)
        after = self.moment()
        self.check(after[0] > before[0] and song_rows(after[1]) > song_rows(before[1]) and after[3] > before[3],
                   f"resumed, the moment, the position and the audio time move again ({before[:4]} {after[:4]})")
        trace = self.b.js("return resumeTrace;")
        asked = next((t for t in trace if not t[3]), None)
        running = next((t for t in trace if not t[3] and t[2] == "running" and t[1] > before[0]), None)
        self.check(asked is not None and running is not None, "the resume shows in the frames")
        waited = [t for t in trace if not t[3] and t[0] < running[0]]
        self.figure["resume gap (key to moving picture)"] = f"{running[0] - asked[0]:.0f} ms"
        buffer_ms = 2048 * 1000 / 44100
        self.check(all(t[1] == before[0] for t in waited) and running[4] - before[0] <= buffer_ms + 20,
                   f"after a resume the picture waits for the sound, which goes on from the pause point "
                   f"({before[0]} ms) within one buffer (heard at {running[4]} ms, {len(waited)} frames waited)")
        self.check(self.address() == "", f"playing, the address carries no moment ({self.address()})")

    def sharp_pixels(self):
        """Every screenshot pixel over the (paused) picture has one of the
        picture's own colours: nothing smoothed between neighbours."""
        colours = set(tuple(c) for c in self.b.js("""
            var c = Module.canvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            var seen = new Set();
            for (var i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
            return Array.from(seen).map(function (v) { return [v >> 16, (v >> 8) & 255, v & 255]; });"""))
        width, height, rows = png_pixels(self.b.screenshot())
        x, y, w, h = self.rect("#canvas")
        inner = self.b.js("return innerWidth;")
        ratio = width / inner
        top, bottom = int(y * ratio) + 2, int((y + h) * ratio) - 2
        left, right = int(x * ratio) + 2, int((x + w) * ratio) - 2
        foreign = sum(1 for row in rows[top:bottom:3] for pixel in row[left:right] if pixel not in colours)
        self.check(len(colours) >= 8 and foreign == 0, f"sharp pixels: no colour in the screenshot's picture "
                   f"that the picture lacks ({foreign} foreign pixels, {len(colours)} colours)")

    def scene_table(self):
        return self.b.js("return ombrolux.scenes;")

    def seek_keys(self):
        """While paused: -> goes 10 s on, Page Down to the next scene's start."""
        before = self.moment()
        self.b.key("ArrowRight")
        after = self.wait_for("the step forward", lambda: (lambda m: m if m[0] != before[0] else None)(self.moment()), 3)
        # A millisecond may be lost to whole samples.
        self.check(abs(after[0] - before[0] - 10000) <= 1 and abs(song_rows(after[1]) - song_rows(before[1]) - 90) <= 1,
                   f"-> goes 10 s and 90 rows on ({before[:2]} to {after[:2]})")
        self.address_follows("->")
        scenes = self.scene_table()
        following = next(s for s in scenes if s["ms"] > after[0])
        self.b.key("PageDown")
        landed = self.wait_for("the next scene", lambda: (lambda m: m if m[0] != after[0] else None)(self.moment()), 3)
        self.check(abs(landed[0] - following["ms"]) <= 1 and landed[1] == following["position"]
                   and self.state()["scene"] == following["name"],
                   f"Page Down goes to the start of {following['name']} ({landed[:2]})")
        self.address_follows("Page Down")
        # Focused, the timeline is a slider: its value and text say where the demo stands.
        now, slider = self.moment()[0], self.b.js("""var t = document.getElementById('timeline');
            return [t.getAttribute('role'), Number(t.getAttribute('aria-valuenow')), t.getAttribute('aria-valuetext'),
                    Number(t.getAttribute('aria-valuemax')), t.tabIndex, document.getElementById('scene').textContent];""")
        expected_text = f"{format_time(now)}, {following['name']}"
        self.check(slider[0] == "slider" and slider[1] == now // 1000 and slider[2] == expected_text
                   and slider[3] == self.state()["total"] // 1000 and slider[4] == 0 and slider[5] == following["name"],
                   f"the timeline is a focusable slider at {slider[1]} s of {slider[3]}, '{slider[2]}', and the "
                   f"scene's name shows beside it ({slider[5]})")
        # . and , step one frame of 1/60 s on and back.
        self.dispatch(".")
        stepped = self.wait_for("the frame step", lambda: (lambda m: m if m[0] != landed[0] else None)(self.moment()), 3)
        self.dispatch(",")
        back = self.wait_for("the step back", lambda: (lambda m: m if m[0] != stepped[0] else None)(self.moment()), 3)
        # (From a moment between two frames of the 60 Hz grid, the first step goes to the next one.)
        self.check(0 < stepped[0] - landed[0] <= 17 and 16 <= stepped[0] - back[0] <= 17,
                   f". and , step one frame of the 60 Hz grid on and back ({landed[0]}, {stepped[0]}, {back[0]} ms)")

    def timeline_click(self):
        x, y, w, h = self.rect("#timeline")
        total = self.state()["total"]
        self.b.click(x + w * 0.75, y + h / 2)
        landed = self.wait_for("the timeline seek", lambda: (lambda m: m if m[0] >= total / 2 else None)(self.moment()), 3)
        self.check(abs(landed[0] - total * 0.75) <= total / w + 1000,
                   f"a click at three quarters of the timeline goes to {format_time(landed[0])} of {format_time(total)}")

    def link(self):
        """A #t= link opens the page ready to start at that moment."""
        scenes = self.scene_table()
        target = scenes[len(scenes) // 2]
        self.b.open(self.url + "?again#t=" + target["name"])  # a new load, not only a new fragment
        self.wait_for("the start card", lambda: "start at " + format_time(target["ms"]) in self.card_text(), 30)
        self.gesture()
        self.wait_for("the start", lambda: self.state()["state"] == "running", 10)
        now = self.moment()
        self.check(target["ms"] - 1 <= now[0] <= target["ms"] + 2000 and song_rows(now[1]) - song_rows(target["position"]) <= 18,
                   f"#t={target['name']} starts there ({now[:2]}, scene at {target['ms']} ms, {target['position']})")

    def stall(self):
        """A page that got no time for 1.5 s (as a tab back from the background)
        goes on with the sound, and the picture with it."""
        self.b.js("var t = performance.now(); while (performance.now() - t < 1500) {}")
        time.sleep(0.5)
        before, started = self.state(), time.monotonic()
        time.sleep(1.5)
        after = self.state()
        rows = (song_rows(after["position"]) - song_rows(before["position"])) / (time.monotonic() - started)
        gap = after["time"] - after["audio"]["heardMs"]
        self.check(abs(rows / ROWS_PER_SECOND - 1) <= 0.15 and abs(gap) <= 60,
                   f"after a stall the song goes on ({rows:.2f} rows/s) and the picture is with the sound ({gap} ms)")

    def end_and_replay(self):
        self.page_down_ends()
        ended = self.state()
        time.sleep(0.5)
        self.check(self.state()["frames"] == ended["frames"] and "play again" in self.card_text(),
                   "Page Down in the last scene ends the demo and the page offers to play again")
        time.sleep(0.3)
        self.gesture()
        self.wait_for("a new run", lambda: self.state()["state"] == "running" and self.state()["frames"] > 10, 10)
        again = self.state()
        self.check(again["time"] < 3000 and again["audio"]["firstSample"] == 0,
                   f"a key or tap plays it again from the start ({again['time']} ms)")
        self.check(again["audio"]["pulledSamples"] <= (again["time"] + 1000) * 44.1,
                   f"the audio figures count the new run only ({again['audio']['pulls']} buffers at {again['time']} ms)")

    def frame_steps(self):
        """Frame-to-frame steps of the moment shown, over 3 s of play."""
        self.b.js("ombrolux.trace = [];")
        time.sleep(3)
        trace = self.b.js("var t = ombrolux.trace; ombrolux.trace = null; return t;")
        steps = sorted(b - a for a, b in zip(trace, trace[1:]))
        repeats = sum(1 for d in steps if d == 0)
        median, p99 = steps[len(steps) // 2], steps[min(len(steps) - 1, len(steps) * 99 // 100)]
        self.figure["frame steps"] = f"median {median} ms, p99 {p99} ms, {repeats} repeats in {len(steps)}"
        self.check(steps and steps[0] >= 0, f"the moment never goes back from frame to frame ({steps[:1]})")
        if self.b.name in ("chromium", "firefox"):
            self.check(repeats == 0, f"no frame repeats the moment before it ({repeats} of {len(steps)})")

    def accessibility(self):
        """Every control has a name (and the toggles a pressed state); the picture is named."""
        labels = self.b.js("""return Array.prototype.map.call(
            document.querySelectorAll('#controls [aria-label], canvas[aria-label]'), function (e) {
                return [e.id || e.className, e.getAttribute('role') || e.type || e.tagName.toLowerCase(),
                        e.getAttribute('aria-label'), e.getAttribute('aria-pressed')]; });""")
        named = {e[0]: e for e in labels}
        wanted = {"play": "pause", "mute": "mute", "copy-link": "copy a link to this moment", "fullscreen": "fullscreen",
                  "timeline": "timeline", "volume": "volume", "canvas": "the demo's picture"}
        self.check(all(k in named and named[k][2] == v for k, v in wanted.items())
                   and all(named[k][3] in ("true", "false") for k in ("play", "mute", "fullscreen")),
                   f"the controls and the picture carry names, the toggles a pressed state {labels}")
        media = self.b.js("var m = navigator.mediaSession; return m ? [m.metadata && m.metadata.title, "
                          "ombrolux.mediaActions] : null;")
        if media:
            self.check(media[0] == "Ombrolux" and {"play", "pause", "seekbackward", "seekforward", "seekto",
                                                   "previoustrack", "nexttrack"} <= set(media[1]),
                       f"the media session has a title and handlers ({media})")
        self.figure["media session"] = "yes" if media else "not offered"
        tree = getattr(self.b, "accessible_names", None)
        if tree:
            found = tree()
            names = {name for _, name in found}
            self.check(set(wanted.values()) <= names, f"the accessibility tree names the controls {found}")
            self.figure["accessibility tree"] = ", ".join(f"{role} '{name}'" for role, name in found)
        else:
            self.figure["accessible names (from the page)"] = ", ".join(f"{e[1]} '{e[2]}'" for e in labels)

    def tab_focus(self):
        """Tab and Shift+Tab move through the controls; Enter acts on the focused one."""
        self.b.js("document.activeElement.blur();")
        reached = []
        for _ in range(8):
            self.b.key("Tab")
            reached.append(self.b.js("var e = document.activeElement; return e.id || e.className || e.tagName;"))
        order = ["timeline", "play", "mute", "volume", "copy-link", "fullscreen"]
        self.check([r for r in reached if r in order][:len(order)] == order,
                   f"Tab reaches the controls in order ({reached})")
        self.b.key("Shift+Tab")
        back = self.b.js("return document.activeElement.id || document.activeElement.className;")
        self.b.js("document.getElementById('play').focus();")
        was = self.state()["paused"]
        self.b.key("Enter")
        self.wait_for("Enter on the play button", lambda: self.state()["paused"] != was, 3)
        self.b.key("Space")
        self.wait_for("Space on the play button", lambda: self.state()["paused"] == was, 3)
        self.check(back != reached[-1] and self.state()["state"] == "running",
                   f"Shift+Tab goes back ({back}); Enter and Space act on the focused play button")
        self.b.js("document.activeElement.blur();")

    def escape_in_fullscreen(self):
        """Escape in fullscreen leaves fullscreen and nothing else; a double
        click on the picture toggles fullscreen and leaves the pause alone."""
        full = "var f = document.fullscreenElement || document.webkitFullscreenElement; return f ? f.id : null;"
        x, y, w, h = self.rect("#canvas")
        paused = self.state()["paused"]
        self.b.js("window.fullscreenAsked = null;")
        self.b.double_click(x + w / 2, y + h / 2)
        if self.b.fullscreen:
            self.wait_for("fullscreen from a double click", lambda: self.b.js(full), 3)
            self.b.key("Escape")
            time.sleep(0.5)
            self.check(self.state()["state"] == "running", "Escape in fullscreen does not end the demo")
            if self.b.js(full):
                self.b.js("(document.exitFullscreen || document.webkitExitFullscreen).call(document);")
            self.wait_for("the end of fullscreen", lambda: self.b.js(full) is None, 3)
        else:
            self.wait_for("the fullscreen request", lambda: self.b.js("return window.fullscreenAsked;") is not None, 3)
        time.sleep(0.4)
        self.check(self.state()["paused"] == paused, "a double click on the picture toggles fullscreen, not the pause")

    def to_state(self, wanted):
        now = self.page_state()
        if wanted == "ended":
            if now != "ended":
                self.b.js("Module._ombrolux_act(ombrolux.actions.quit);")
        else:
            if now == "ended":
                self.b.js("Module._ombrolux_start();")
                self.wait_for("a new run", lambda: self.page_state() == "running", 5)
            self.b.js(f"ombrolux.pause({'true' if wanted == 'paused' else 'false'});")
        self.wait_for(f"the {wanted} state", lambda: self.page_state() == wanted, 5)

    def key_table(self):
        """Every key in every state: which the page keeps from the browser and
        where each leaves it. No key leaves the page dead."""
        wrong = []
        for state, keys in KEY_TABLE.items():
            for key, (prevented, after) in keys.items():
                self.to_state(state)
                self.b.js("document.activeElement.blur();")
                got = self.dispatch(key)
                if after != state:
                    try:
                        self.wait_for(f"{key} in {state}", lambda: self.page_state() == after, 3)
                    except AssertionError:
                        pass
                else:
                    time.sleep(0.1)
                if (got, self.page_state()) != (prevented, after):
                    wrong.append(f"{key} in {state}: prevented {got}, then {self.page_state()}")
        self.check(not wrong, f"the key table holds in every state {wrong}")
        self.to_state("running")
        self.check(self.card_text() == "", "after the key table the demo runs with its card hidden")

    def decisions(self):
        """The program's exports decide as the runner does natively (tests/web/decisions.tsv)."""
        rows = [line.rstrip("\n").split("\t") for line in open(DECISIONS, encoding="utf-8")
                if line.strip() and not line.startswith("#")]
        results = self.b.js("""var rows = %s, out = [];
            rows.forEach(function (r) {
                if (r[0] === 'key') {
                    out.push(UTF8ToString(Module._ombrolux_action_name(Module._ombrolux_key_action(Number(r[1])))));
                } else if (r[0] === 'moment') {
                    var ms = Module.ccall('ombrolux_moment_ms', 'number', ['string', 'number'], [r[2], r[1] === 'link' ? 1 : 0]);
                    out.push(ms < 0 ? 'refused' : String(ms));
                } else {
                    out.push(String(Module._ombrolux_seek_target(ombrolux.actions[r[1]], Number(r[2]))));
                }
            });
            return out;""" % json.dumps(rows))
        wrong = [f"{' '.join(r[:3])}: {got}, not {r[3]}" for r, got in zip(rows, results) if got != r[3]]
        self.check(len(rows) > 40 and not wrong, f"the page decides keys, moments and seeks as the desktop ({len(rows)} "
                   f"rows) {wrong}")

    def copy_link(self):
        now = self.moment()[0]
        self.b.js("document.getElementById('copy-link').click();")
        link = self.wait_for("the copied link", lambda: self.b.js("return ombrolux.copiedLink;"), 3)
        self.b.js("document.activeElement.blur();")
        self.check(link.endswith("#t=" + link_time(now)), f"the link control copies a link to this moment ({link})")

    def small_viewport(self):
        """A 320x240 window (the console's own screen) shows the whole picture
        and the play button."""
        self.b.viewport(320, 240)
        time.sleep(0.6)
        picture, play, size = self.b.js("""
            var c = document.getElementById('canvas').getBoundingClientRect();
            var p = document.getElementById('play'), r = p.getBoundingClientRect();
            var top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return [[c.left, c.top, c.right, c.bottom], [r.left, r.top, r.right, r.bottom,
                    top === p || p.contains(top), getComputedStyle(document.getElementById('controls')).opacity],
                    [innerWidth, innerHeight]];""")
        self.b.viewport(None, None)
        # WebKitGTK's window keeps a width of its own above 320 (the height is what the picture needs).
        width, height = size
        self.check(height == 240 and (width == 320 or self.b.name == "webkit" and width < 640)
                   and picture[0] >= 0 and picture[1] >= 0 and picture[2] <= width and picture[3] <= height
                   and picture[2] - picture[0] == 320, f"at {width}x{height} the whole picture shows ({picture})")
        self.check(play[0] >= 0 and play[1] >= 0 and play[2] <= width and play[3] <= height and play[4] and play[5] == "1",
                   f"and the play button shows on it ({play})")

    def hidden_sound(self):
        """A hidden window keeps its sound: the audio context pulls on."""
        self.b.js("""window.visibilityLog = []; window.timerTicks = [];
            document.addEventListener('visibilitychange', function () {
                visibilityLog.push([performance.now(), document.visibilityState]); });
            window.timerProbe = setInterval(function () { timerTicks.push(performance.now()); }, 100);""")
        self.b.hide()
        time.sleep(3)
        self.b.show()
        time.sleep(0.3)
        hidden, log, ticks = self.b.js("""clearInterval(timerProbe);
            var h = visibilityLog.filter(function (v) { return v[1] === 'hidden'; })[0];
            var v = visibilityLog.filter(function (v) { return h && v[1] === 'visible' && v[0] > h[0]; })[0];
            return [h && v ? [h[0], v[0]] : null, Module.ombroluxOutput.log, timerTicks];""")
        if not hidden:
            self.figure["hidden window"] = "the engine did not hide the page behind another tab"
            self.check(self.b.name != "webkit", "WebKitGTK hides the page behind another tab")
            return
        seconds = (hidden[1] - hidden[0]) / 1000
        samples = sum(log[i + 1] for i in range(0, len(log), 2) if hidden[0] <= log[i] <= hidden[1])
        timer_rate = sum(1 for t in ticks if hidden[0] <= t <= hidden[1]) / seconds
        per_second = samples / 44100 / seconds
        self.figure["hidden window"] = (f"{per_second:.2f} s of sound per second over {seconds:.1f} s; "
                                        f"a 10 Hz timer ran at {timer_rate:.1f} Hz")
        self.check(per_second >= 0.9, f"hidden, the page makes {per_second:.2f} s of sound per second")

    def page_down_ends(self):
        """Page Down in the last scene ends the demo, as on the desktop."""
        outro = self.scene_table()[-1]
        self.b.js(f"ombrolux.seek({outro['ms'] + 1000});")
        self.wait_for("the last scene", lambda: self.state()["scene"] == outro["name"], 3)
        self.b.key("PageDown")
        self.wait_for("the end", lambda: self.state()["state"] == "ended", 5)

    def bad_links(self):
        """A link that names no moment opens the card with a note and starts at the beginning."""
        for n, fragment in enumerate(("%E0%A4%A", "99:99")):
            self.b.open(self.url + f"?bad{n}#t={fragment}")
            text = self.wait_for("the start card", lambda: (lambda t: t if "start" in t else None)(self.card_text()), 30)
            self.check("no such moment" in text and "from the beginning" in text,
                       f"#t={fragment} opens the card with a note ({' / '.join(text.splitlines())})")
        self.gesture()
        self.wait_for("the start", lambda: self.state()["state"] == "running" and self.state()["time"] > 500, 10)
        now = self.state()
        self.check(now["state"] == "running" and now["time"] < 5000,
                   f"and starts from the beginning without ending ({now['time']} ms)")

    def silent(self):
        """Without Web Audio the demo runs silently on the page's clock."""
        self.b.without_audio(True)
        try:
            self.b.open(self.url + "?silent")
            self.wait_for("the start card", lambda: "start" in self.card_text(), 30)
            self.gesture()
            self.wait_for("the song's first rows", lambda: self.state()["position"] >= 4, 10)
            before, started = self.state(), time.monotonic()
            time.sleep(2)
            after = self.state()
            rows = (song_rows(after["position"]) - song_rows(before["position"])) / (time.monotonic() - started)
            self.check(after["audio"]["silent"] and abs(rows / ROWS_PER_SECOND - 1) <= 0.1,
                       f"without Web Audio the song keeps time on the clock ({rows:.2f} rows/s)")
        finally:
            self.b.without_audio(False)

    def no_errors(self):
        errors = self.b.errors()
        self.check(not errors, f"no errors in the console {errors}")

    def run(self):
        started = time.monotonic()
        self.display_rate()
        self.start_during_loading()
        self.pace()
        self.frame_steps()
        self.layout()
        if self.figures:
            size = self.b.js("return innerWidth + 'x' + innerHeight;")
            path = os.path.join(os.environ.get("SCREENSHOT_DIR", "/tmp"), f"ombrolux-{self.b.name}-{size}.png")
            with open(path, "wb") as f:
                f.write(self.b.screenshot())
            self.figure["screenshot"] = path
        self.accessibility()
        self.fullscreen()
        if not self.b.touch:
            self.tab_focus()
            self.escape_in_fullscreen()
            self.volume()
        self.pause()
        self.seek_keys()
        self.timeline_click()
        self.address_follows("a timeline click")
        self.copy_link()
        if not self.b.touch:
            self.small_viewport()
        self.resume()
        self.background()
        self.stall()
        self.hidden_sound()
        self.key_table()
        self.decisions()
        self.end_and_replay()
        self.link()
        self.bad_links()
        if getattr(self.b, "without_audio", None) and not self.b.touch:
            self.silent()
        self.no_errors()
        self.figure["whole run"] = f"{time.monotonic() - started:.1f} s"
        if self.figures:
            for name, value in self.figure.items():
                print(f"figure [{self.b.name}]: {name}: {value}")


def make_engine(name, build):
    if name == "chromium":
        return engines.Chromium()
    if name == "firefox":
        return engines.Firefox(os.path.join(build, "test-node"))
    if name == "webkit":
        return engines.WebKit()
    raise ValueError(name)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args or not os.path.isfile(os.path.join(args[0], "index.html")) or not set(args[1:]) <= set(ENGINES):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    build, chosen = os.path.abspath(args[0]), args[1:] or list(ENGINES)
    figures = "--figures" in sys.argv
    server = serve(build)
    failed = []
    try:
        for name in chosen:
            layouts = [engines.PHONE_PORTRAIT, engines.PHONE_PORTRAIT[::-1]] if name == "phone" else [None]
            for phone in layouts:
                started = time.monotonic()
                engine = engines.Chromium(phone=phone) if phone else make_engine(name, build)
                try:
                    Run(engine, server, figures).run()
                except AssertionError as e:
                    print(f"FAIL {e}", file=sys.stderr)
                    failed.append(name)
                finally:
                    engine.close()
                print(f"{name}{' %dx%d' % phone if phone else ''}: {time.monotonic() - started:.1f} s")
    finally:
        server.shutdown()
    if failed:
        print(f"page test failed in: {' '.join(failed)}", file=sys.stderr)
        return 1
    print("page test passed in: " + " ".join(chosen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
