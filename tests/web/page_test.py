#!/usr/bin/python3
"""The demo's page in Chromium, Firefox ESR, WebKitGTK and an emulated phone
(Chromium's mobile emulation, portrait and landscape): one list of steps and
checks, run in each engine through tests/web/engines.py. The build folder is
served on 127.0.0.1, the program file slowly at first, so that the start key
(or tap) is made while the page is still loading.

usage: page_test.py BUILD_WEB_DIR [ENGINE...] [--figures]
ENGINE: chromium, firefox, webkit, phone (default: all four). --figures prints
each engine's figures and keeps screenshots in $SCREENSHOT_DIR (default /tmp).
"""
import functools
import http.server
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

    def start_during_loading(self):
        self.server.slow = True
        opened = time.monotonic()
        self.b.open(self.url)
        self.check("loading" in self.card_text(), "the page shows its loading card")
        self.gesture()
        pressed = time.monotonic()
        self.server.slow = False
        self.wait_for("the first frames", lambda: (self.state()["frames"] or 0) > 10, 30)
        self.figure["page open to first frame"] = f"{time.monotonic() - opened:.2f} s"
        self.check(self.card_text() == "", "a key or tap made while loading starts the demo once it is ready")
        self.wait_for("the audio to run", lambda: self.b.js(
            "return typeof SDL !== 'undefined' && SDL.audioContext && SDL.audioContext.state") == "running", 5)
        sound = self.wait_for("the first sound", lambda: self.state()["audio"]["calls"] > 0, 5)
        self.figure["key to sound"] = f"{(time.monotonic() - pressed) * 1000:.0f} ms (load delay {LOAD_DELAY_SECONDS} s)"
        self.check(sound, "the audio context runs and the demo makes sound")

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
        self.figure["picture behind the mixed sound"] = "%d ms" % self.b.js("return ombrolux.mixedTime - ombrolux.time;")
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

    def background(self):
        """With the audio stopped (as in a background tab) the clock keeps the song going."""
        self.b.js("SDL.audioContext.suspend();")
        time.sleep(0.3)
        before, started = self.state(), time.monotonic()
        time.sleep(2.5)
        after = self.state()
        self.b.js("SDL.audioContext.resume();")
        rows = (song_rows(after["position"]) - song_rows(before["position"])) / (time.monotonic() - started)
        self.check(abs(rows / ROWS_PER_SECOND - 1) <= 0.1, f"without audio the clock keeps the song going: "
                   f"{rows:.2f} rows/s")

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
        self.b.js("(document.exitFullscreen || document.webkitExitFullscreen).call(document);")
        self.wait_for("the end of fullscreen", lambda: self.b.js(full) is None, 3)

    def moment(self):
        return self.b.js("var o = window.ombrolux; return [o.time, o.position, o.paused, "
                         "SDL.audioContext ? SDL.audioContext.currentTime : -1];")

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
        self.check(still[:3] == first[:3] and still[3] == first[3],
                   f"paused, the moment, the position and the audio time stand still for 2 s ({first} {still})")
        self.check(self.b.js("return location.hash;") == "#t=" + format_time(still[0]),
                   f"the address names the paused moment ({format_time(still[0])})")
        self.sharp_pixels()

    def resume(self):
        before = self.moment()
        self.toggle_pause()
        self.wait_for("the resume", lambda: not self.moment()[2], 3)
        # Firefox takes up to 2 s to run its audio context again.
        self.wait_for("the audio time", lambda: self.moment()[3] > before[3], 4)
        time.sleep(0.5)
        after = self.moment()
        self.check(after[0] > before[0] and song_rows(after[1]) > song_rows(before[1]) and after[3] > before[3],
                   f"resumed, the moment, the position and the audio time move again ({before} {after})")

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
        scenes = self.scene_table()
        following = next(s for s in scenes if s["ms"] > after[0])
        self.b.key("PageDown")
        landed = self.wait_for("the next scene", lambda: (lambda m: m if m[0] != after[0] else None)(self.moment()), 3)
        self.check(abs(landed[0] - following["ms"]) <= 1 and landed[1] == following["position"]
                   and self.state()["scene"] == following["name"],
                   f"Page Down goes to the start of {following['name']} ({landed[:2]})")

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
        goes on where the clock says by a seek, without mixing what it missed."""
        before = self.state()
        started = time.monotonic()
        self.b.js("var t = performance.now(); while (performance.now() - t < 1500) {}")
        time.sleep(0.5)
        after = self.state()
        rows = (song_rows(after["position"]) - song_rows(before["position"])) / (time.monotonic() - started)
        mixed = after["audio"]["clockSamples"] - before["audio"]["clockSamples"]
        self.check(abs(rows / ROWS_PER_SECOND - 1) <= 0.15 and mixed < 44100 // 4,
                   f"after a stall the song goes on at the clock's place ({rows:.2f} rows/s) with "
                   f"{mixed} samples mixed to catch up")

    def end_and_replay(self):
        self.b.key("Escape")
        self.wait_for("the end", lambda: self.state()["state"] == "ended", 5)
        ended = self.state()
        time.sleep(0.5)
        self.check(self.state()["frames"] == ended["frames"] and "play again" in self.card_text(),
                   "Escape ends the demo and the page offers to play again")
        time.sleep(0.3)
        self.gesture()
        self.wait_for("a new run", lambda: self.state()["state"] == "running" and self.state()["frames"] > 10, 10)
        again = self.state()
        self.check(again["frames"] < ended["frames"], "a key or tap plays it again from the start")
        self.check(again["audio"]["calls"] < ended["audio"]["calls"],
                   f"the audio figures count the new run only ({again['audio']['calls']} calls, "
                   f"{ended['audio']['calls']} in the first)")

    def no_errors(self):
        errors = self.b.errors()
        self.check(not errors, f"no errors in the console {errors}")

    def run(self):
        started = time.monotonic()
        self.display_rate()
        self.start_during_loading()
        self.pace()
        self.layout()
        if self.figures:
            size = self.b.js("return innerWidth + 'x' + innerHeight;")
            path = os.path.join(os.environ.get("SCREENSHOT_DIR", "/tmp"), f"ombrolux-{self.b.name}-{size}.png")
            with open(path, "wb") as f:
                f.write(self.b.screenshot())
            self.figure["screenshot"] = path
        self.fullscreen()
        if not self.b.touch:
            self.volume()
        self.pause()
        self.seek_keys()
        self.resume()
        self.timeline_click()
        self.background()
        self.stall()
        self.end_and_replay()
        self.link()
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
