#!/usr/bin/python3
"""The browser build in Debian's headless Chromium, driven over the DevTools protocol.

    tests/web/browser_tests.py [--app build/web/app] [--shots DIR] [--only NAME]

Serves the built page on 127.0.0.1, opens it in a fresh Chromium profile per test and checks
what a player sees and does: the menu drawn, Play tapped by touch, the autopilot's mission 1,
settings kept over a reload, two fingers at once. Exits 0 when every test passes.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

import websocket  # python3-websocket

LANDSCAPE = (844, 390)  # a phone held sideways, CSS pixels
PORTRAIT = (390, 844)


# --- the page's server ----------------------------------------------------------------------
class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        # Pages for the connectivity gate: one that answers with the marker, one that never does.
        if self.path == "/check-page":
            body = b"<html><title>Example Domain</title></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/never":
            time.sleep(30)
        else:
            super().do_GET()


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- Chromium -------------------------------------------------------------------------------
def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium with an empty profile of its own; one page in it."""

    def __init__(self, width, height, touch=True):
        self.profile = tempfile.mkdtemp(prefix="toni-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-port=0", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
                 "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.process = subprocess.Popen([chromium_path()] + flags + ["about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        address = None
        deadline = time.time() + 30
        while time.time() < deadline and address is None:
            line = self.process.stderr.readline()
            if not line:
                break
            if line.startswith("DevTools listening on "):
                address = line.split(" ", 3)[3].strip()
        if address is None:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        self.socket = websocket.create_connection(address, timeout=60)
        self.next_id = 0
        self.console = []
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=2 if touch else 1, mobile=touch)
        if touch:
            self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.size = (width, height)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.note(reply)

    def send(self, method, **params):
        return self.call(method, session=self.session, **params)

    def note(self, event):
        if event.get("method") == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", "")))
                            for a in event["params"]["args"])
            self.console.append(text)
        elif event.get("method") == "Runtime.exceptionThrown":
            details = event["params"]["exceptionDetails"]
            self.console.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))

    def pump(self, seconds):
        """Takes in the page's events for a while."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.socket.settimeout(max(0.01, deadline - time.time()))
            try:
                self.note(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                break
        self.socket.settimeout(60)

    def wait_for_line(self, predicate, seconds):
        """The first console line the predicate accepts, waiting at most `seconds`."""
        start = len(self.console)
        deadline = time.time() + seconds
        seen = 0
        while time.time() < deadline:
            for line in self.console[seen:]:
                if predicate(line):
                    return line
            seen = len(self.console)
            self.pump(0.2)
        del start
        return None

    def open(self, url):
        self.console.clear()
        self.send("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        return result.get("result", {}).get("value")

    def screenshot(self, path):
        data = base64.b64decode(self.send("Page.captureScreenshot", format="png")["data"])
        with open(path, "wb") as f:
            f.write(data)
        return decode_png(data)

    def touch(self, kind, points):
        """points: [(x, y, id)] in CSS pixels."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4,
                                "force": 1} for (x, y, i) in points])

    def tap(self, x, y, hold=0.12):
        self.touch("touchStart", [(x, y, 0)])
        self.pump(hold)
        self.touch("touchEnd", [])

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


# --- pixels ---------------------------------------------------------------------------------
def decode_png(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def colours(image, step=4):
    """Distinct colours (quantised) in a grid of samples, and the share of near-black ones."""
    width, height, channels, rows = image
    seen, dark, total = set(), 0, 0
    for y in range(0, height, step):
        row = rows[y]
        for x in range(0, width, step):
            r, g, b = row[x * channels], row[x * channels + 1], row[x * channels + 2]
            seen.add((r >> 4, g >> 4, b >> 4))
            dark += r + g + b < 30
            total += 1
    return len(seen), dark / max(1, total)


# --- the tests ------------------------------------------------------------------------------
class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


def open_menu(browser, base, query=""):
    started = time.time()
    browser.open(base + "index.html" + query)
    line = browser.wait_for_line(lambda l: l.startswith("toni: menu drawn") or
                                 l.startswith("exception") or "Aborted" in l, 60)
    check(line and line.startswith("toni: menu drawn"),
          "no menu: %s" % (line or "nothing in 60 s; console: %s" % browser.console[-8:]))
    browser.pump(1.5)  # a few frames of the menu
    return time.time() - started, int(line.split()[3])


def test_menu(base, shots):
    """The page loads and the main menu draws, within five seconds."""
    b = Browser(*LANDSCAPE)
    try:
        _, menu_ms = open_menu(b, base)
        image = b.screenshot(os.path.join(shots, "menu.png"))
        distinct, dark = colours(image)
        print("  menu drawn %d ms after the page opened; %d colours, %.0f%% dark"
              % (menu_ms, distinct, dark * 100))
        check(menu_ms <= 5000, "menu drawn after %d ms (budget 5000)" % menu_ms)
        check(distinct >= 12 and dark < 0.9, "the menu looks blank (%d colours)" % distinct)
        frame = b.evaluate("toni.frameMs()")
        print("  frame time %.2f ms" % frame)
        check(frame and frame > 0, "the page reports no frame time")
    finally:
        b.close()


def test_portrait(base, shots):
    """Held upright, a phone shows the prompt to turn it."""
    b = Browser(*PORTRAIT)
    try:
        open_menu(b, base)
        shown = b.evaluate("getComputedStyle(document.getElementById('turn')).display")
        b.screenshot(os.path.join(shots, "portrait.png"))
        check(shown == "flex", "no prompt to turn the phone in portrait (%s)" % shown)
        # Turned: the prompt goes and the canvas fills the screen at the device's pixel ratio.
        b.send("Emulation.setDeviceMetricsOverride", width=LANDSCAPE[0], height=LANDSCAPE[1],
               deviceScaleFactor=2, mobile=True)
        b.pump(1.0)
        shown = b.evaluate("getComputedStyle(document.getElementById('turn')).display")
        canvas = b.evaluate("[canvas.width, canvas.height]")
        b.screenshot(os.path.join(shots, "turned.png"))
        print("  turned to landscape: prompt %s, canvas %s" % (shown, canvas))
        check(shown == "none", "the prompt stays in landscape")
        check(canvas == [LANDSCAPE[0] * 2, LANDSCAPE[1] * 2], "the canvas is %s" % canvas)
    finally:
        b.close()


def play_position(size):
    # The Play button: the menu's first, centred in the lower half.
    return size[0] * 0.5, size[1] * PLAY_Y


PLAY_Y = 0.29


def test_play_by_touch(base, shots):
    """Play tapped by a finger starts mission 1 in the city."""
    b = Browser(*LANDSCAPE)
    try:
        open_menu(b, base)
        x, y = play_position(b.size)
        b.tap(x, y)
        fullscreen = b.evaluate("!!document.fullscreenElement")
        line = b.wait_for_line(lambda l: l.endswith("DEBUG READY"), 60)
        b.pump(3)
        image = b.screenshot(os.path.join(shots, "city.png"))
        print("  fullscreen after the first tap: %s" % fullscreen)
        check(line is not None, "tapping Play did not reach mission 1; console: %s"
              % b.console[-10:])
        check(fullscreen, "the first tap did not go fullscreen")
        check(colours(image)[0] >= 12, "the city looks blank")
    finally:
        b.close()


def test_autopilot(base, shots):
    """With ?autopilot=1 the page plays mission 1 to its end."""
    b = Browser(*LANDSCAPE)
    try:
        open_menu(b, base, "?autopilot=1")
        line = b.wait_for_line(lambda l: l.startswith("toni: finished with") or
                               l.startswith("exception") or "Aborted" in l, 600)
        b.screenshot(os.path.join(shots, "autopilot.png"))
        missions = [l for l in b.console if "mission" in l.lower()]
        print("  " + " | ".join(missions[-4:]))
        check(line == "toni: finished with 0", "autopilot: %s; console: %s"
              % (line, b.console[-10:]))
    finally:
        b.close()


def test_settings_survive_reload(base, shots):
    """A setting written in the page is there after a reload."""
    b = Browser(*LANDSCAPE)
    try:
        b.open(base + "index.html?prefs=set+web_check+string+kept")
        check(b.wait_for_line(lambda l: l.startswith("toni: finished with"), 60) ==
              "toni: finished with 0", "prefs set failed: %s" % b.console[-5:])
        deadline = time.time() + 10
        while not b.evaluate("toni.durable") and time.time() < deadline:
            b.pump(0.1)
        check(b.evaluate("toni.durable"), "the write never reached IndexedDB")
        b.open(base + "index.html?prefs=get+web_check")
        line = b.wait_for_line(lambda l: l == "kept" or l.startswith("toni: finished"), 60)
        check(line == "kept", "after the reload: %s" % b.console[-5:])
        # A damaged store of ours (SQLite's header, then nonsense) is set aside and play goes on.
        b.evaluate("const data = FS.readFile('/persist/settings.db'); data.fill(0x5a, 100);"
                   "FS.writeFile('/persist/settings.db', data);"
                   "new Promise((done) => FS.syncfs(false, done))")
        _, _ = open_menu(b, base)
        aside = [l for l in b.console if "set aside" in l]
        print("  " + (aside[0] if aside else "nothing set aside"))
        check(aside, "the damaged store was not set aside")
    finally:
        b.close()


def test_two_fingers(base, shots):
    """A finger on the joystick and one on a button at once both act."""
    b = Browser(*LANDSCAPE)
    try:
        play_city(b, base)
        b.screenshot(os.path.join(shots, "controls.png"))
        w, h = b.size
        before = b.evaluate("toni.controls()")
        # The joystick (bottom left) pushed up and held; then the car button (right) tapped by
        # a second finger while the first stays.
        stick, pushed = (w * 0.11, h * 0.76), (w * 0.11, h * 0.64)
        car = (w * 0.794, h * 0.667)
        b.touch("touchStart", [stick + (1,)])
        b.pump(0.1)
        b.touch("touchMove", [pushed + (1,)])
        b.pump(0.3)
        running = b.evaluate("toni.controls()")
        seen = len(b.console)
        b.touch("touchStart", [pushed + (1,), car + (2,)])
        b.pump(0.1)
        b.touch("touchMove", [pushed + (1,)])  # the second finger lifts; the first stays
        b.pump(0.3)
        during = b.evaluate("toni.controls()")
        b.screenshot(os.path.join(shots, "two-fingers.png"))
        b.touch("touchEnd", [])
        tapped = any(l.endswith("DEBUG Enter_Car") for l in b.console[seen:])
        print("  before: %s; running: %s; after the tap: %s; car button: %s"
              % (before, running, during, tapped))

        def vertical(text):
            return float(probe(text).get("Vertical", 0))
        check(vertical(running) > 0.3, "the joystick did not act: " + running)
        check(tapped, "the car button did not act while the joystick was held")
        check(vertical(during) > 0.3, "the joystick let go when the second finger came: " + during)
    finally:
        b.close()


def probe(text):
    """The page's toni.controls() line as numbers and names."""
    return dict(part.split("=", 1) for part in text.split() if "=" in part)


def play_city(b, base):
    """From the menu, Play tapped; returns once the mission's title card has gone."""
    open_menu(b, base)
    b.tap(*play_position(b.size))
    check(b.wait_for_line(lambda l: l.endswith("DEBUG READY"), 60) is not None, "no mission 1")
    b.pump(9)


def test_keyboard(base, shots):
    """The arrow keys move the player."""
    b = Browser(*LANDSCAPE, touch=False)
    try:
        play_city(b, base)
        key = {"key": "ArrowUp", "code": "ArrowUp", "windowsVirtualKeyCode": 38,
               "nativeVirtualKeyCode": 38}
        b.send("Input.dispatchKeyEvent", type="keyDown", **key)
        b.pump(0.5)
        held = b.evaluate("toni.controls()")
        b.send("Input.dispatchKeyEvent", type="keyUp", **key)
        b.pump(0.3)
        released = b.evaluate("toni.controls()")
        print("  held: %s; released: %s" % (held, released))
        check(float(probe(held)["Vertical"]) > 0.5, "the up arrow did not act: " + held)
        check(float(probe(released)["Vertical"]) == 0, "the up arrow stuck: " + released)
    finally:
        b.close()


# A standard-layout gamepad as the browser's Gamepad API shows one; headless Chromium has none.
FAKE_GAMEPAD = """
window.pad = {id: "Test Gamepad", index: 0, connected: true, mapping: "standard",
              axes: [0, 0, 0, 0], pressed: new Array(17).fill(false)};
const snapshot = () => ({id: pad.id, index: 0, connected: true, mapping: "standard",
                         timestamp: performance.now(), axes: pad.axes.slice(),
                         buttons: pad.pressed.map((p) => ({pressed: p, value: p ? 1 : 0}))});
navigator.getGamepads = () => [snapshot()];
const event = new Event("gamepadconnected");
Object.defineProperty(event, "gamepad", {value: snapshot()});
window.dispatchEvent(event);
"""


def test_gamepad(base, shots):
    """A gamepad's left stick walks; its Y button takes the car, both at once."""
    b = Browser(*LANDSCAPE, touch=False)
    try:
        play_city(b, base)
        b.evaluate(FAKE_GAMEPAD)
        # SDL takes an axis's first reading after the pad opens as its resting place: the stick
        # stirs within the dead zone first, as a real one does.
        b.pump(0.3)
        b.evaluate("pad.axes[1] = -0.02")
        b.pump(0.2)
        b.evaluate("pad.axes[1] = -1")  # the left stick pushed forward
        b.pump(0.5)
        walking = b.evaluate("toni.controls()")
        seen = len(b.console)
        b.evaluate("pad.pressed[3] = true")  # Y
        b.pump(0.3)
        b.evaluate("pad.pressed[3] = false; pad.axes[1] = 0")
        b.pump(0.3)
        stopped = b.evaluate("toni.controls()")
        took_car = any(l.endswith("DEBUG Enter_Car") for l in b.console[seen:])
        print("  stick forward: %s; Y: %s; let go: %s" % (walking, took_car, stopped))
        check(float(probe(walking)["Vertical"]) > 0.5, "the stick did not act: " + walking)
        check(took_car, "the Y button did not act")
        check(float(probe(stopped)["Vertical"]) == 0, "the stick stuck: " + stopped)
    finally:
        b.close()


def test_hidden_tab_pauses(base, shots):
    """While the tab is hidden the game time stands still; shown again, play goes on."""
    b = Browser(*LANDSCAPE)
    try:
        open_menu(b, base)
        visibility = ("Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});"
                      "Object.defineProperty(document, 'visibilityState', {configurable: true,"
                      " get: () => '%s'}); document.dispatchEvent(new Event('visibilitychange'));")
        b.evaluate(visibility % ("true", "hidden"))
        b.pump(0.2)
        hidden = float(probe(b.evaluate("toni.controls()"))["time"])
        sound = b.evaluate("Module.SDL2 && Module.SDL2.audioContext ?"
                           " Module.SDL2.audioContext.state : 'none'")
        b.pump(1.5)
        still = float(probe(b.evaluate("toni.controls()"))["time"])
        b.evaluate(visibility % ("false", "visible"))
        b.pump(1.0)
        shown = float(probe(b.evaluate("toni.controls()"))["time"])
        print("  game time hidden %.3f, 1.5 s later %.3f, shown again 1 s later %.3f"
              % (hidden, still, shown))
        sound_back = b.evaluate("Module.SDL2 && Module.SDL2.audioContext ?"
                                " Module.SDL2.audioContext.state : 'none'")
        print("  the browser's sound while hidden: %s; shown again: %s" % (sound, sound_back))
        check(still == hidden, "the game ran on while the tab was hidden")
        check(sound == "suspended", "the sound played on while the tab was hidden")
        check(0.5 < shown - still < 1.5, "play did not go on as it was shown again")
    finally:
        b.close()


def closed_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_connectivity_gate(base, shots):
    """The gate fetches its page through the browser: an answer keeps the panel away; a refused
    or a silent page brings it up, the silent one within the fetch's ten seconds."""
    cases = [("answers", base + "check-page", 0, 4),
             ("refused", "http://127.0.0.1:%d/" % closed_port(), 1, 4),
             ("silent", base + "never", 1, 14)]
    b = Browser(*LANDSCAPE)
    try:
        for name, url, expected, seconds in cases:
            b.open(base + "index.html?scene=5&check-page=" + urllib.parse.quote(url, safe=""))
            line = b.wait_for_line(lambda l: l.startswith("toni: menu drawn"), 60)
            check(line, "%s: the page did not draw: %s" % (name, b.console[-6:]))
            started = time.time()
            shown = None
            while time.time() - started < seconds:
                b.pump(0.25)
                shown = b.evaluate("toni.shown('Canvas/panelchknet')")
                if expected == 1 and shown == 1:
                    break
            print("  %s: the no-connection panel %s after %.1f s"
                  % (name, "shown" if shown == 1 else "hidden", time.time() - started))
            check(shown == expected, "%s: panel %s, expected %s" % (name, shown, expected))
    finally:
        b.close()


TESTS = [test_menu, test_portrait, test_play_by_touch, test_autopilot,
         test_settings_survive_reload, test_two_fingers, test_keyboard, test_gamepad,
         test_hidden_tab_pauses,
         test_connectivity_gate]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default="build/web/app")
    parser.add_argument("--shots", default=None)
    parser.add_argument("--only", default=None)
    args = parser.parse_args()
    if not chromium_path():
        print("browser tests: no chromium (scripts/setup web installs it)")
        return 1
    for name in ("index.html", "toni.js", "toni.wasm", "toni.data"):
        if not os.path.exists(os.path.join(args.app, name)):
            print("browser tests: %s is missing in %s (scripts/setup web)" % (name, args.app))
            return 1
    shots = args.shots or tempfile.mkdtemp(prefix="toni-web-shots-")
    os.makedirs(shots, exist_ok=True)
    files = [open(os.path.join(args.app, n), "rb").read()
             for n in ("index.html", "toni.js", "toni.wasm", "toni.data")]
    served = sum(len(f) for f in files)  # scripts/web serves them as they are
    compressed = sum(len(zlib.compress(f, 9)) for f in files)
    print("browser tests: download %.1f MB as served, %.1f MB compressed (budget 15 MB)"
          % (served / 1e6, compressed / 1e6))
    failed = 0 if served <= 15e6 else 1
    server = serve(args.app)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    for test in TESTS:
        if args.only and args.only not in test.__name__:
            continue
        started = time.time()
        try:
            test(base, shots)
            print("PASS %s (%.1f s)" % (test.__name__, time.time() - started))
        except (Failure, RuntimeError) as e:
            failed += 1
            print("FAIL %s: %s" % (test.__name__, e))
    server.shutdown()
    print("browser tests: screenshots in %s" % shots)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
