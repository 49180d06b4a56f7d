"""The browsers the page test runs in, each behind the same small interface:
open(url), js(body) (a function body: `return …`), key(name) (a key name or
"Shift+Tab"), click(x, y), double_click(x, y), tap(x, y) (CSS pixels of the
viewport), viewport(w, h), hide() and show() (another tab in front and back),
screenshot() (PNG bytes), errors() (console errors since the last call) and
close().

Every engine runs in a process group of its own with its own temporary
folders (HOME, TMPDIR, profile); close() ends what it started by process
group id and removes the folders.
"""
import base64
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

WINDOW = (1280, 800)
PHONE_PORTRAIT = (390, 844)
PHONE_RATIO = 3
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def finish(groups, folders):
    """Ends every process group an engine started and removes its folders."""
    for group in groups:
        kill_group(group)
    folders.remove()


class Folders:
    """A private HOME/TMPDIR/runtime folder for one browser and its helpers."""

    def __init__(self, engine):
        self.root = tempfile.mkdtemp(prefix=f"ombrolux-{engine}-")
        self.env = dict(os.environ)
        for name in ("home", "tmp", "run", "cache", "config"):
            os.makedirs(self.path(name), mode=0o700)
        self.env.update(HOME=self.path("home"), TMPDIR=self.path("tmp"), XDG_RUNTIME_DIR=self.path("run"),
                        XDG_CACHE_HOME=self.path("cache"), XDG_CONFIG_HOME=self.path("config"),
                        NO_AT_BRIDGE="1")

    def path(self, name):
        return os.path.join(self.root, name)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class SeleniumEngine:
    """What Chromium and WebKitGTK share through Selenium."""

    touch = False
    fullscreen = True  # goes fullscreen when asked
    groups = ()

    def open(self, url):
        self.driver.get(url)

    def js(self, body):
        return self.driver.execute_script(body)

    def key(self, name):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        named = {"Space": Keys.SPACE, "Escape": Keys.ESCAPE, "ArrowRight": Keys.ARROW_RIGHT,
                 "ArrowLeft": Keys.ARROW_LEFT, "PageDown": Keys.PAGE_DOWN, "PageUp": Keys.PAGE_UP,
                 "Home": Keys.HOME, "Tab": Keys.TAB, "Enter": Keys.ENTER, "Shift": Keys.SHIFT}
        chain = ActionChains(self.driver)
        *held, last = name.split("+") if len(name) > 1 else [name]
        for k in held:
            chain.key_down(named[k])
        chain.send_keys(named.get(last, last))
        for k in held:
            chain.key_up(named[k])
        chain.perform()

    def double_click(self, x, y):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        builder = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_MOUSE, "mouse"))
        builder.pointer_action.move_to_location(int(x), int(y)).double_click()
        builder.perform()

    def hide(self):
        self.page_handle = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        self.driver.get("about:blank")

    def show(self):
        self.driver.close()
        self.driver.switch_to.window(self.page_handle)

    def _pointer(self, kind, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        builder = ActionBuilder(self.driver, mouse=PointerInput(kind, kind))
        builder.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
        builder.perform()

    def click(self, x, y):
        from selenium.webdriver.common.actions import interaction
        self._pointer(interaction.POINTER_MOUSE, x, y)

    def tap(self, x, y):
        from selenium.webdriver.common.actions import interaction
        self._pointer(interaction.POINTER_TOUCH, x, y)

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def close(self):
        try:
            self.driver.quit()
        except Exception:
            pass
        finally:
            finish(self.groups, self.folders)


class Chromium(SeleniumEngine):
    name = "chromium"

    def __init__(self, phone=None):
        """phone: None for a desktop window, or the (width, height) of a 3x
        touch phone emulated by Chromium."""
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.folders = Folders("chromium")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     f"--window-size={WINDOW[0]},{WINDOW[1]}", f"--user-data-dir={self.folders.path('home')}/profile",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--no-first-run", "--disable-extensions", "--mute-audio",
                     "--disable-background-timer-throttling", "--disable-renderer-backgrounding"):
            options.add_argument(flag)
        if phone:
            self.name = "phone"
            self.touch = True
            options.add_experimental_option("mobileEmulation", {
                "deviceMetrics": {"width": phone[0], "height": phone[1], "pixelRatio": PHONE_RATIO, "touch": True},
                "userAgent": "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/156.0 Mobile Safari/537.36"})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service("/usr/bin/chromedriver", env=self.folders.env, popen_kw={"start_new_session": True})
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            kill_group(service.process.pid) if service.process else None
            self.folders.remove()
            raise
        self.groups = (service.process.pid,)
        self.driver.set_script_timeout(30)

    def errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def without_audio(self, on):
        """Pages opened from now on have no Web Audio at all (on), or have it again."""
        if on:
            self.no_audio = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "delete window.AudioContext; delete window.webkitAudioContext;"})["identifier"]
        else:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.no_audio})

    def viewport(self, width, height):
        if width is None:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        else:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def accessible_names(self):
        """role and name of every control in the accessibility tree."""
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        found = []
        for n in nodes:
            role = n.get("role", {}).get("value")
            if role in ("button", "slider", "image", "img", "status"):
                found.append((role, n.get("name", {}).get("value", "")))
        return found


def start_xvfb(folders):
    """An X server of its own (WebKitGTK has no headless mode), on the first
    free display number, which it writes to the pipe."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WINDOW[0]}x{WINDOW[1]}x24",
                             "-nolisten", "tcp"], pass_fds=(write,), env=folders.env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                kill_group(xvfb.pid)
                raise RuntimeError("Xvfb did not start")
            number += chunk
    return xvfb, ":" + number.decode().strip()


# WebDriver has no console log for WebKitGTK: the page's errors are gathered
# by a listener put in after each load.
ERROR_LISTENER = """
if (!window.__errors) {
    window.__errors = [];
    window.addEventListener('error', function (e) { window.__errors.push(String(e.message)); });
    var original = console.error;
    console.error = function () { window.__errors.push(Array.prototype.join.call(arguments, ' ')); original.apply(console, arguments); };
}"""


class WebKit(SeleniumEngine):
    name = "webkit"

    def __init__(self):
        from selenium.webdriver.remote.webdriver import WebDriver as Remote
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        self.folders = Folders("webkit")
        self.xvfb, display = start_xvfb(self.folders)
        self.folders.env["DISPLAY"] = display
        self.folders.env.pop("WAYLAND_DISPLAY", None)
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        options.add_argument(f"--geometry={WINDOW[0]}x{WINDOW[1]}")
        # Selenium's WebKitGTK class takes no service: started here, in its own session.
        service = Service("/usr/bin/WebKitWebDriver", env=self.folders.env, log_path=os.devnull,
                          popen_kw={"start_new_session": True})
        try:
            service.start()
            self.driver = Remote(command_executor=service.service_url, options=options)
        except Exception:
            kill_group(self.xvfb.pid)
            if getattr(service, "process", None):
                kill_group(service.process.pid)
            self.folders.remove()
            raise
        self.service = service  # the service ends its process when collected
        self.groups = (service.process.pid, self.xvfb.pid)
        self.driver.set_window_rect(0, 0, *WINDOW)
        self.driver.set_script_timeout(30)

    def open(self, url):
        self.driver.get(url)
        self.js(ERROR_LISTENER)

    def errors(self):
        return self.js("var e = window.__errors || []; window.__errors = []; return e;")

    def hide(self):
        """The window unmapped (there is no window manager to minimise it):
        its page is hidden, as behind another window."""
        self.hidden = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.browser_pid())],
                                     env=self.folders.env, capture_output=True, text=True).stdout.split()
        for window in self.hidden:
            subprocess.run(["xdotool", "windowunmap", window], env=self.folders.env, check=False)

    def show(self):
        for window in self.hidden:
            subprocess.run(["xdotool", "windowmap", window], env=self.folders.env, check=False)

    def browser_pid(self):
        """The MiniBrowser the driver started (the child of the driver process)."""
        out = subprocess.run(["pgrep", "-P", str(self.service.process.pid)], capture_output=True, text=True).stdout
        return int(out.split()[0])

    def viewport(self, width, height):
        """The window sized so that its page area is width x height (the
        browser's own bars measured once)."""
        if width is None:
            self.driver.set_window_rect(0, 0, *WINDOW)
            return
        for _ in range(3):
            inner = self.js("return [innerWidth, innerHeight];")
            outer = self.driver.get_window_rect()
            self.driver.set_window_rect(0, 0, width + outer["width"] - inner[0], height + outer["height"] - inner[1])
            time.sleep(0.3)
            if self.js("return [innerWidth, innerHeight];") == [width, height]:
                return


class Firefox:
    """Firefox ESR through puppeteer-core (tests/web/firefox_bridge.mjs), with
    a private PulseAudio that has only a null sink: without a sound server
    Firefox's audio never starts."""

    name = "firefox"
    touch = False
    fullscreen = False  # refused while headless

    def __init__(self, puppeteer_folder):
        self.folders = Folders("firefox")
        self.groups = []
        try:
            self._start_pulse()
            here = os.path.dirname(os.path.abspath(__file__))
            self.bridge = subprocess.Popen(
                ["node", os.path.join(here, "firefox_bridge.mjs"), puppeteer_folder, self.folders.path("home"),
                 str(WINDOW[0]), str(WINDOW[1])],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=self.folders.env, start_new_session=True,
                text=True)
            self.groups.append(self.bridge.pid)
            first = self.bridge.stdout.readline()
            if not first:
                raise RuntimeError("Firefox did not start")
            # Puppeteer starts the browser in a process group of its own.
            self.groups.append(json.loads(first)["pid"])
        except Exception:
            self.close()
            raise

    def _start_pulse(self):
        socket = self.folders.path("run") + "/pulse-native"
        env = dict(self.folders.env)
        env.pop("DISPLAY", None)
        self.pulse = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-module-loading", "-L", "module-null-sink",
             "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1"],
            env=env, start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.groups.append(self.pulse.pid)
        end = time.monotonic() + 10
        while not os.path.exists(socket):
            if time.monotonic() > end or self.pulse.poll() is not None:
                raise RuntimeError("PulseAudio did not start")
            time.sleep(0.05)
        self.folders.env["PULSE_SERVER"] = "unix:" + socket

    def _call(self, op, **args):
        self.bridge.stdin.write(json.dumps(dict(op=op, **args)) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError(f"the Firefox bridge ended during {op}")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(f"{op}: {answer['error']}")
        return answer["value"]

    def open(self, url):
        self._call("open", url=url)

    def js(self, body):
        return self._call("js", script=body)

    def key(self, name):
        self._call("key", key=name)

    def click(self, x, y):
        self._call("click", x=x, y=y)

    def double_click(self, x, y):
        self._call("click", x=x, y=y, count=2)

    def viewport(self, width, height):
        self._call("viewport", width=width or WINDOW[0], height=height or WINDOW[1])

    def hide(self):
        self._call("hide")

    def show(self):
        self._call("show")

    def tap(self, x, y):
        raise NotImplementedError("no touch in Firefox's desktop session")

    def screenshot(self):
        return base64.b64decode(self._call("screenshot"))

    def errors(self):
        return self._call("errors")

    def close(self):
        try:
            if getattr(self, "bridge", None) and self.bridge.poll() is None:
                self._call("close")
                self.bridge.wait(5)
        except Exception:
            pass
        finally:
            finish(self.groups, self.folders)
