#!/usr/bin/python3
"""The demo's page in headless Chromium: served from the build folder on
127.0.0.1, driven through Selenium and chromedriver.

usage: browser_test.py BUILD_WEB_DIR [--figures]

Two browser sessions: one with the browser's usual autoplay rule (the page must
ask for a gesture, and a key press must start picture and sound), and one
without it that watches about 15 s of the demo: frame rate against the
display's, the song's pace, the picture, Escape and "play again".
--figures also prints the load and audio figures the page publishes.
"""
import functools
import http.server
import os
import signal
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

ROWS_PER_SECOND = 54 / 6  # ticks per second / ticks per row
ROWS_PER_ORDER = 64
WATCH_SECONDS = 15
STALL_SECONDS = 4
TITLE_TEXT = "click or press a key to start"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """One headless Chromium; every process it starts is ended on close."""

    def __init__(self, autoplay):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,800",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--no-first-run", "--disable-extensions", "--mute-audio",
                     "--disable-background-timer-throttling", "--disable-renderer-backgrounding"):
            options.add_argument(flag)
        if autoplay:
            options.add_argument("--autoplay-policy=no-user-gesture-required")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # chromedriver and the browsers it starts in a process group of their own,
        # so nothing outlives the test even if the driver does not quit cleanly.
        service = Service("/usr/bin/chromedriver", popen_kw={"start_new_session": True})
        self.driver = webdriver.Chrome(service=service, options=options)
        self.group = os.getpgid(service.process.pid)
        self.driver.set_script_timeout(30)

    def close(self):
        try:
            self.driver.quit()
        finally:
            try:
                os.killpg(self.group, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("return window.ombrolux ? Object.assign({}, window.ombrolux) : null;")

    def wait_for(self, what, check, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = check()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; page state {self.state()}")

    def press(self, key):
        ActionChains(self.driver).send_keys(key).perform()

    def card_text(self):
        return self.js("var c = document.getElementById('card'); return c.hidden ? '' : c.innerText;")

    def errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]


def song_rows(position):
    return position // 100 * ROWS_PER_ORDER + position % 100


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok:", message)


def open_page(browser, url):
    started = time.monotonic()
    browser.driver.get(url)
    browser.wait_for("the start card", lambda: TITLE_TEXT in browser.card_text(), 60)
    return time.monotonic() - started


def gesture_session(url):
    """Without the autoplay flag: nothing runs until a key press."""
    b = Browser(autoplay=False)
    try:
        open_page(b, url)
        time.sleep(1.5)
        s = b.state()
        check(s["state"] == "title" and s["frames"] == 0, "the page waits on its start card without a gesture")
        width, height, rendering, room_w, room_h = b.js("""
            var c = document.getElementById('canvas'), st = getComputedStyle(c);
            return [c.offsetWidth, c.offsetHeight, st.imageRendering, window.innerWidth,
                    window.innerHeight - document.getElementById('keys').offsetHeight];""")
        scale = width // 320
        check(width == 320 * scale and height == 240 * scale and rendering == "pixelated"
              and (320 * (scale + 1) > room_w or 240 * (scale + 1) > room_h),
              f"the picture is scaled {scale}x with sharp pixels, the largest whole scale that fits")
        b.press(Keys.SPACE)
        b.wait_for("the first frames", lambda: (b.state()["frames"] or 0) > 30, 20)
        check(TITLE_TEXT not in b.card_text(), "the start card is gone after Space")
        check(b.js("return SDL.audioContext && SDL.audioContext.state") == "running",
              "the key press let the page's audio run")
        calls = b.state()["audio"]["calls"]
        time.sleep(1.0)
        check(b.state()["audio"]["calls"] > calls, "the audio device keeps asking for sound")
        # With the audio stopped (as in a background tab) the clock runs the song.
        b.js("SDL.audioContext.suspend();")
        time.sleep(0.5)
        before = b.state()
        started = time.monotonic()
        time.sleep(STALL_SECONDS)
        after = b.state()
        rows = (song_rows(after["position"]) - song_rows(before["position"])) / (time.monotonic() - started)
        check(abs(rows / ROWS_PER_SECOND - 1) <= 0.1 and after["audio"]["clockSamples"] > before["audio"]["clockSamples"],
              f"without audio the clock keeps the song going: {rows:.2f} rows/s")
        errors = b.errors()
        check(not errors, f"no errors in the console {errors}")
    finally:
        b.close()


def distinct_colours(browser):
    return browser.js("""
        var c = Module.canvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        var seen = new Set();
        for (var i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        return seen.size;""")


def watch_session(url, figures):
    b = Browser(autoplay=True)
    try:
        load_seconds = open_page(b, url)
        # Count the display's frames beside the demo's.
        b.js("window.rafCount = 0; (function tick() { window.rafCount++; requestAnimationFrame(tick); })();")
        b.press(Keys.SPACE)
        pressed = time.monotonic()
        b.wait_for("the first frame", lambda: (b.state()["frames"] or 0) > 0, 20)
        first_frame_seconds = time.monotonic() - pressed
        b.wait_for("the song's first rows", lambda: b.state()["position"] >= 9, 10)

        def sample():
            s = b.js("return [performance.now(), window.rafCount, window.ombrolux.frames, window.ombrolux.position];")
            return {"t": s[0] / 1000.0, "raf": s[1], "frames": s[2], "position": s[3]}

        a = sample()
        colours = 0
        end = time.monotonic() + WATCH_SECONDS
        while time.monotonic() < end:
            time.sleep(0.5)
            if b.state()["position"] >= 40:  # the grey palette is up
                colours = max(colours, distinct_colours(b))
        z = sample()
        if figures:
            b.driver.save_screenshot(os.path.join(os.environ.get("SCREENSHOT_DIR", "/tmp"), "ombrolux-page.png"))
        seconds = z["t"] - a["t"]
        fps = (z["frames"] - a["frames"]) / seconds
        display = (z["raf"] - a["raf"]) / seconds
        rows = (song_rows(z["position"]) - song_rows(a["position"])) / seconds
        check(fps >= 0.9 * display, f"frames at the display's rate: {fps:.1f} fps, display {display:.1f} Hz")
        check(abs(rows / ROWS_PER_SECOND - 1) <= 0.05, f"the song advances {rows:.2f} rows/s (9 expected)")
        check(colours >= 16, f"the picture shows the intro ({colours} colours on the canvas)")

        # The volume keys, as the page's key line names them (the minus sign
        # is the ASCII one on a keyboard).
        volume = b.state()["volume"]
        for key in "--+":
            b.press(key)
        time.sleep(0.5)
        now = b.state()["volume"]
        check(now == volume - 10, f"- - + takes the volume from {volume} to {now} ({volume - 10} expected)")

        b.press(Keys.ESCAPE)
        b.wait_for("the end", lambda: b.state()["state"] == "ended", 5)
        frames = b.state()["frames"]
        time.sleep(0.5)
        check(b.state()["frames"] == frames and "play again" in b.card_text(),
              "Escape ends the demo and the page offers to play again")
        time.sleep(0.5)
        b.press(Keys.SPACE)
        b.wait_for("a new run", lambda: b.state()["state"] == "running" and b.state()["frames"] > 10, 10)
        check(b.state()["frames"] < frames, "a key press plays it again from the start")
        errors = b.errors()
        check(not errors, f"no errors in the console {errors}")
        if figures:
            audio = b.state()["audio"]
            print(f"figure: load to start card {load_seconds:.2f} s, key press to first frame "
                  f"{first_frame_seconds * 1000:.0f} ms")
            print(f"figure: {fps:.1f} frames/s (display {display:.1f} Hz)")
            print(f"figure: audio callback {audio['calls']} calls, mean {audio['totalMs'] / max(1, audio['calls']):.3f} ms,"
                  f" longest {audio['maxMs']:.3f} ms, clock-made samples {audio['clockSamples']}")
    finally:
        b.close()


def main():
    if len(sys.argv) < 2 or not os.path.isfile(os.path.join(sys.argv[1], "index.html")):
        print("usage: browser_test.py BUILD_WEB_DIR [--figures]", file=sys.stderr)
        return 2
    server = serve(os.path.abspath(sys.argv[1]))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    try:
        gesture_session(url)
        watch_session(url, "--figures" in sys.argv)
    finally:
        server.shutdown()
    print("browser test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
