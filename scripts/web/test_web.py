#!/usr/bin/env python3
"""make test-web: the browser build in headless Chromium.

1. The main menu and level 1 render: screenshots that are not blank (build/web-test/*.png).
2. The level-1 win script passes through ?script= (the document title reads PASS n FAIL 0).
3. A save survives a page reload, and a damaged saved file in the browser store starts the
   game from the defaults with a line in the developer log.
4. Agents walk the navigation mesh as on the desktop: a fleeing boar ends up where the desktop
   build's run of the same script puts it (when build/app/wildscope is there to compare with);
   at level 10's river a fleeing boar stops at the water while a crocodile swims through it.
5. A phone's size, 844x390 and 390x844 at three pixels to a CSS pixel: no text of the main menu
   or of level 6 is under 12 CSS pixels, and with the scope up the HUD's controls keep off its
   lens and each other.
6. Touch: two fingers reach the joystick and the look panel by their own ids, so one thumb
   walks while the other looks, and each lets go on its own; the first tap asks for full
   screen on a coarse pointer. A desktop browser: a click on the look panel takes the mouse
   (pointer lock, the HUD steps aside), the mouse then turns the hunter, and the W key walks him.
7. The installable web app: the manifest names the game with its icons (as PNGs of their sizes),
   landscape and full screen; after the first visit the service worker has the build cached, so
   with the server gone a reload still reaches the main menu; a new build served in its place
   replaces the cached one (its cache, then its page at the next visit).
Prints the time from page load to the main menu's first frame and the frame times of level 1.
Exits 1 when a check fails; the last line reads "N passed, M failed".

Usage: test_web.py [BUILD_WEB_DIR]   (default build/web)
"""
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import chromium  # noqa: E402
import serve  # noqa: E402


def png_pixels(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                raise ValueError(f"PNG of depth {depth}, colour type {color}")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def not_blank(data):
    """A rendered frame has many colours and no dominant one; a blank page or a cleared canvas has one."""
    width, height, rows = png_pixels(data)
    samples = [rows[y][x] for y in range(0, height, max(1, height // 48)) for x in range(0, width, max(1, width // 64))]
    counts = {}
    for s in samples:
        key = (s[0] // 8, s[1] // 8, s[2] // 8)
        counts[key] = counts.get(key, 0) + 1
    dominant = max(counts.values()) / len(samples)
    return len(counts) >= 40 and dominant < 0.5, f"{len(counts)} colours, the commonest on {dominant:.0%} of the frame"


class Run:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what, detail=""):
        print(("PASS " if ok else "FAIL ") + what + (f" ({detail})" if detail else ""), flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def wait_started(browser, timeout=90):
    return browser.wait_for("window.wildscope && (window.wildscope.firstFrame || window.wildscope.error)",
                            timeout, "the game's first frame")


def run_script(browser, base, script, timeout=300):
    browser.navigate(f"{base}?script={script}")
    browser.wait_for("window.wildscope && (window.wildscope.scriptTitle || window.wildscope.error)", timeout,
                     f"the end of {script}")
    return browser.evaluate("({title: document.title, error: window.wildscope.error,"
                            " output: window.wildscope.scriptOutput, log: window.wildscope.scriptLog})")


def tracks(output):
    """{object: [(x, y, z), ...]} from the driver's "position NAME = x,y,z" lines, in order."""
    found = {}
    for line in (output or "").splitlines():
        m = re.fullmatch(r"position (\S+) = (\S+),(\S+),(\S+)", line.strip())
        if m:
            found.setdefault(m.group(1), []).append(tuple(float(v) for v in m.group(2, 3, 4)))
    return found


def positions(output, first=False):
    """{object: (x, y, z)}: the last position of each object, or with `first` the first."""
    return {name: track[0 if first else -1] for name, track in tracks(output).items()}


def desktop_output(script):
    """What the desktop build prints for the script; None without a desktop build."""
    binary = os.path.join(ROOT, "build", "app", "wildscope")
    if not os.path.exists(binary):
        return None
    data = tempfile.mkdtemp(prefix="wildscope-test-web-")
    try:
        return subprocess.run([binary, "--headless", "--script", script, "--data-dir", data], capture_output=True,
                              text=True, timeout=300).stdout
    finally:
        shutil.rmtree(data, ignore_errors=True)


def same_as_desktop(run, web_output, script, names):
    desktop = desktop_output(os.path.join(ROOT, "web", "tests", script))
    if desktop is None:
        return
    web, there = positions(web_output), positions(desktop)
    if not there:
        run.check(False, f"the desktop build runs {script}", " / ".join(desktop.strip().splitlines()[-3:]))
        return
    for name in names:
        a, b = web.get(name), there.get(name)
        gap = math.dist(a, b) if a and b else float("inf")
        run.check(gap < 1.0, f"{name} stands where the desktop build puts it", f"browser {a}, desktop {b}, {gap:.2f} m apart")


RIVER_LEVEL = -0.5  # level 10's water surface


def check_water(run, output):
    """Boar1 flees toward the river and must keep to ground above the water; Croc2 chases the
    hunter through the river (and may climb out onto his bank at the end)."""
    found = tracks(output)
    boar, croc = found.get("Boar1", []), found.get("Croc2", [])
    dry = len(boar) >= 2 and all(p[1] > RIVER_LEVEL for p in boar)
    run.check(dry, "a fleeing boar keeps out of the water in the browser",
              f"lowest ground {min((p[1] for p in boar), default=float('nan')):.2f} m")
    wet = [p for p in croc if p[1] < RIVER_LEVEL]
    swum = math.dist(wet[0], wet[-1]) if len(wet) >= 2 else 0
    run.check(swum > 3, "a crocodile swims through the river in the browser",
              f"{swum:.1f} m on the ground under the water, {len(wet)} of {len(croc)} samples there")


def wait_frames(browser, count, timeout=120):
    start = browser.evaluate("Module.frameStats ? Module.frameStats.frames : 0")
    browser.wait_for(f"Module.frameStats && Module.frameStats.frames >= {start + count}", timeout, f"{count} frames")


def query(browser, text):
    """A driver `get` query on the running game, its value as text."""
    answer = browser.evaluate(f"Module.query({json.dumps(text)})") or ""
    label, sep, value = answer.partition(" = ")
    if not sep:
        raise chromium.BrowserError(f"get {text}: {answer}")
    return value


def numbers(text):
    return tuple(float(v) for v in text.split(","))


def yaw_turned(a, b):
    return (b[1] - a[1] + 180) % 360 - 180


class Hunter:
    """The hunter's position and look, and the HUD's widgets in the page's CSS pixels."""

    def __init__(self, browser):
        self.browser = browser
        left, top, sx, sy, height = browser.evaluate(
            "(() => { const c = Module.canvas, r = c.getBoundingClientRect();"
            " return [r.left, r.top, r.width / c.width, r.height / c.height, c.height]; })()")
        # The game counts pixels from the bottom-left, the page from the top-left.
        self.css = lambda x, y: (left + x * sx, top + (height - y) * sy)
        self.scale = sx

    def position(self):
        return numbers(query(self.browser, "position Hunter"))

    def rotation(self):
        return numbers(query(self.browser, "rotation Hunter"))

    def widget(self, path, fy=0.5):
        """A point inside the widget (fy down from its top) and its width, in CSS pixels."""
        x0, y0, x1, y1 = numbers(query(self.browser, f"rect {path}"))
        return self.css((x0 + x1) / 2, y1 - (y1 - y0) * fy), (x1 - x0) * self.scale


# Counts the page's requests for full screen (headless Chromium grants none).
SPY_FULLSCREEN = """
window.fullscreenAsked = 0;
document.documentElement.requestFullscreen = () => { window.fullscreenAsked++; return Promise.reject('headless'); };
"""


def check_touch(run, browser, base):
    # A phone's coarse pointer, so that the page treats the first tap as a phone's.
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    browser.navigate(base + "?scene=1Level")
    wait_started(browser)
    browser.evaluate(SPY_FULLSCREEN)
    wait_frames(browser, 3)
    hunter = Hunter(browser)
    walk, size = hunter.widget("Hunter/HUD/Joystick")
    look, _ = hunter.widget("Hunter/HUD/LookPanel", 0.3)
    ahead = (walk[0], walk[1] - 0.35 * size)  # the thumb pushed up: forward

    p0, r0 = hunter.position(), hunter.rotation()
    browser.touch("touchStart", {1: walk, 2: look})
    wait_frames(browser, 2)
    for i in range(1, 7):
        # Small steps: the turn stays well inside a half turn, where yaw reads unambiguously.
        browser.touch("touchMove", {1: ahead, 2: (look[0] + 4 * i, look[1])})
        wait_frames(browser, 1)
    wait_frames(browser, 3)
    p1, r1 = hunter.position(), hunter.rotation()
    moved, turned = math.dist(p0, p1), yaw_turned(r0, r1)
    run.check(moved > 0.3 and abs(turned) > 3, "touch: one thumb walks while the other looks",
              f"walked {moved:.2f} m, turned {turned:.1f} degrees")

    browser.touch("touchMove", {1: ahead})  # the looking finger lets go
    wait_frames(browser, 3)
    p2, r2 = hunter.position(), hunter.rotation()
    wait_frames(browser, 6)
    p3, r3 = hunter.position(), hunter.rotation()
    moved, turned = math.dist(p2, p3), yaw_turned(r2, r3)
    run.check(moved > 0.1 and abs(turned) < 0.5, "touch: the walking thumb walks on after the looking one lets go",
              f"walked {moved:.2f} m, turned {turned:.2f} degrees")

    browser.touch("touchEnd", {})
    wait_frames(browser, 4)
    p4 = hunter.position()
    wait_frames(browser, 6)
    p5 = hunter.position()
    run.check(math.dist(p4, p5) < 0.05, "touch: the hunter stops when the last finger lets go",
              f"{math.dist(p4, p5):.3f} m in six frames")
    asked = browser.evaluate("window.fullscreenAsked")
    run.check(asked == 1, "touch: the first tap asks for full screen, and only the first", f"asked {asked} times")
    browser.call("Emulation.setTouchEmulationEnabled", enabled=False)


def check_mouse_and_keys(run, browser, base):
    browser.navigate(base + "?scene=1Level")
    wait_started(browser)
    wait_frames(browser, 3)
    hunter = Hunter(browser)
    look, _ = hunter.widget("Hunter/HUD/LookPanel", 0.3)
    browser.mouse("mouseMoved", *look)
    browser.mouse("mousePressed", *look, button="left", buttons=1, clicks=1)
    wait_frames(browser, 1)
    browser.mouse("mouseReleased", *look, button="left", buttons=0, clicks=1)
    wait_frames(browser, 3)
    locked = browser.evaluate("document.pointerLockElement === Module.canvas")
    hud = query(browser, "visible Hunter/HUD/Joystick")
    run.check(locked and hud == "false", "mouse: a click on the look panel locks the pointer and the HUD steps aside",
              f"pointer locked: {locked}, joystick visible: {hud}")

    r0 = hunter.rotation()
    for i in range(1, 6):
        browser.mouse("mouseMoved", look[0] + 3 * i, look[1])
        wait_frames(browser, 1)
    wait_frames(browser, 2)
    turned = yaw_turned(r0, hunter.rotation())
    run.check(abs(turned) > 1, "mouse: the captured mouse turns the hunter", f"turned {turned:.1f} degrees")

    p0 = hunter.position()
    browser.key("keyDown", "w", "KeyW", 87)
    wait_frames(browser, 8)
    browser.key("keyUp", "w", "KeyW", 87)
    wait_frames(browser, 3)
    p1 = hunter.position()
    wait_frames(browser, 5)
    p2 = hunter.position()
    run.check(math.dist(p0, p1) > 0.3 and math.dist(p1, p2) < 0.05, "keys: W walks the hunter and he stops when it is let go",
              f"walked {math.dist(p0, p1):.2f} m, then {math.dist(p1, p2):.3f} m")


# Every label shown now, as [path, text, points]: the driver's queries, run in the page.
SHOWN_TEXTS = """
(() => {
  const answer = q => { const a = Module.query(q) || ""; const i = a.indexOf(" = "); return i < 0 ? null : a.slice(i + 3); };
  const shown = [];
  for (const path of (answer("objects Text") || "").split(" ")) {
    if (!path || answer("visible " + path) !== "true") continue;
    const text = answer("text " + path), size = answer("textsize " + path);
    if (text && text !== '""' && size !== null) shown.push([path, text, parseFloat(size)]);
  }
  return shown;
})()
"""

# The HUD's controls in play, as {path: [minX, minY, maxX, maxY]} in the game's pixels.
SHOWN_CONTROLS = """
(() => {
  const answer = q => { const a = Module.query(q) || ""; const i = a.indexOf(" = "); return i < 0 ? null : a.slice(i + 3); };
  const rects = {};
  for (const cls of ["FixedButton", "ScopeFixedButton", "Button", "Joystick", "Slider"])
    for (const path of (answer("objects " + cls) || "none").split(" ")) {
      if (path === "none" || !path.startsWith("Hunter/HUD/") || answer("visible " + path) !== "true") continue;
      if (cls === "Slider" && answer("interactable " + path) !== "true") continue;  // a health bar
      rects[path] = answer("rect " + path).split(",").map(Number);
    }
  return rects;
})()
"""


def check_small_texts(run, browser, where, size):
    texts = browser.evaluate(SHOWN_TEXTS, timeout=120)
    small = [f"{path} {text} {points} px" for path, text, points in texts if points < 11.99]
    run.check(len(texts) > 5 and not small, f"{size}: no text of {where} under 12 CSS pixels",
              "; ".join(small[:4]) or f"{len(texts)} texts, the smallest {min(t[2] for t in texts) if texts else 0:.1f} px")


def check_phone(run, browser, base, width, height, shots):
    """At a phone's size (three screen pixels to a CSS pixel), the menu and level 6 keep every
    text at 12 CSS pixels or more, and scoped, the HUD's controls keep off the lens and each other."""
    size = f"{width}x{height} phone"
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3, mobile=True)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    try:
        browser.navigate(base)
        wait_started(browser)
        wait_frames(browser, 5)
        check_small_texts(run, browser, "the main menu", size)
        browser.screenshot(os.path.join(shots, f"menu-{width}x{height}.png"))
        browser.navigate(base + "?scene=6Level")
        wait_started(browser)
        wait_frames(browser, 5)
        check_small_texts(run, browser, "level 6 with its card", size)
        hunter = Hunter(browser)
        scope, _ = hunter.widget("Hunter/HUD/ScopeButton")
        browser.touch("touchStart", {1: scope})
        wait_frames(browser, 60)
        browser.screenshot(os.path.join(shots, f"6Level-scoped-{width}x{height}.png"))
        scoped = query(browser, "active Hunter/HUD/ScopeOverlay") == "true"
        lens = numbers(query(browser, "rect Hunter/HUD/ScopeOverlay/Lens")) if scoped else (0, 0, 0, 0)
        controls = browser.evaluate(SHOWN_CONTROLS, timeout=120)
        browser.touch("touchEnd", {})
        wait_frames(browser, 3)
        centre, radius = ((lens[0] + lens[2]) / 2, (lens[1] + lens[3]) / 2), (lens[2] - lens[0]) / 2
        on_lens = [path for path, (x0, y0, x1, y1) in controls.items()
                   if math.dist(centre, (min(max(centre[0], x0), x1), min(max(centre[1], y0), y1))) < radius]
        run.check(scoped and len(controls) > 4 and not on_lens, f"{size}: scoped, no control of the HUD covers the lens",
                  ", ".join(on_lens) or f"{len(controls)} controls clear of a lens of {radius / 3:.0f} CSS px")
        items = sorted(controls.items())
        overlapping = [f"{a} and {b}" for i, (a, ra) in enumerate(items) for b, rb in items[i + 1:]
                       if not b.startswith(a + "/") and ra[0] < rb[2] and rb[0] < ra[2] and ra[1] < rb[3] and rb[1] < ra[3]]
        run.check(not overlapping, f"{size}: the HUD's controls keep apart", "; ".join(overlapping) or f"{len(items)} controls")
    finally:
        browser.call("Emulation.setTouchEmulationEnabled", enabled=False)
        browser.call("Emulation.clearDeviceMetricsOverride")


def wait_saved(browser, timeout=30):
    browser.wait_for("Module.savesPending > 0 && Module.savesSynced === Module.savesPending", timeout,
                     "the save to reach the browser store")


# Replaces the stored bytes of /data/prefs.json in the page's IndexedDB (Emscripten's IDBFS:
# database "/data", store "FILE_DATA", one record per path).
DAMAGE_STORE = """
new Promise((resolve, reject) => {
  const open = indexedDB.open('/data');
  open.onerror = () => reject('cannot open the store');
  open.onsuccess = () => {
    const db = open.result;
    const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
    const get = store.get('/data/prefs.json');
    get.onsuccess = () => {
      const record = get.result;
      if (!record) { reject('no saved prefs.json in the store'); return; }
      record.contents = new TextEncoder().encode('{"levelAt": 3, "pref');
      record.timestamp = new Date();
      const put = store.put(record, '/data/prefs.json');
      put.onsuccess = () => resolve(true);
      put.onerror = () => reject('cannot write the store');
    };
  };
})
"""

# Takes the time stamp off the stored /data/prefs.json, as a store written by another program
# may hold it.
STRIP_TIMESTAMP = """
new Promise((resolve, reject) => {
  const open = indexedDB.open('/data');
  open.onerror = () => reject('cannot open the store');
  open.onsuccess = () => {
    const db = open.result;
    const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
    const get = store.get('/data/prefs.json');
    get.onsuccess = () => {
      const record = get.result;
      if (!record) { reject('no saved prefs.json in the store'); return; }
      delete record.timestamp;
      const put = store.put(record, '/data/prefs.json');
      put.onsuccess = () => { db.close(); resolve(true); };
      put.onerror = () => reject('cannot write the store');
    };
  };
})
"""

MEASURE_FRAMES = """
new Promise((resolve) => {
  const stats = () => Object.assign({frames: 0, ms: 0}, Module.frameStats);
  const before = stats();
  const times = [];
  const tick = (t) => {
    times.push(t);
    if (times.length <= 40 && (times.length < 3 || t - times[0] < 15000)) requestAnimationFrame(tick);
    else {
      const after = stats();
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      resolve({frameMs: (after.ms - before.ms) / Math.max(1, after.frames - before.frames),
               intervalMedianMs: gaps[gaps.length >> 1], intervalMeanMs: (times[times.length - 1] - times[0]) / gaps.length});
    }
  };
  requestAnimationFrame(tick);
})
"""


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def check_manifest(run, base):
    import urllib.request
    with urllib.request.urlopen(base + "manifest.webmanifest") as r:
        manifest = json.loads(r.read())
    run.check(manifest.get("name") == "wildscope" and manifest.get("display") == "fullscreen"
              and manifest.get("orientation") == "landscape" and manifest.get("start_url"),
              "the manifest names the game, full screen and landscape",
              f"name {manifest.get('name')}, display {manifest.get('display')}, orientation {manifest.get('orientation')}")
    sizes = {}
    for icon in manifest.get("icons", []):
        if icon.get("type") != "image/png":
            continue
        with urllib.request.urlopen(base + icon["src"]) as r:
            found = png_size(r.read())
        want = tuple(int(v) for v in icon["sizes"].split("x"))
        sizes[icon["sizes"]] = found == want
    run.check(sizes.get("192x192") and sizes.get("512x512"), "the manifest's icons are PNGs of their sizes", str(sizes))


# Answers the name of the build's cache once a service worker controls the page; '' until then
# (a worker that never becomes ready must not hold the call).
CONTROLLED_CACHE = """
Promise.race([
  navigator.serviceWorker.ready.then(() => caches.keys()).then((names) =>
    navigator.serviceWorker.controller ? names.filter((n) => n.startsWith('wildscope-')).join(' ') : ''),
  new Promise((resolve) => setTimeout(() => resolve(''), 2000))])
"""


def wait_cache(browser, unlike=None, timeout=120):
    """The one build cache that controls the page (one other than `unlike`)."""
    deadline = time.monotonic() + timeout
    names = ""
    while time.monotonic() < deadline:
        names = browser.evaluate(CONTROLLED_CACHE) or ""
        if names and " " not in names and names != unlike:
            return names
        time.sleep(0.5)
    raise chromium.BrowserError(f"no single build cache controls the page (caches: '{names}')")


stop = serve.stop


def serve_on(folder, port):
    server = serve.make_server(folder, "127.0.0.1", port, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def check_web_app(run, browser, base, server, web):
    """Ends with the game's server stopped (the offline part); serves the next build on its port."""
    check_manifest(run, base)
    browser.navigate(base)
    wait_started(browser)
    first_ms = browser.evaluate("window.wildscope.firstFrame")
    old = wait_cache(browser)

    port = server.server_address[1]
    stop(server)
    browser.navigate(base)
    wait_started(browser)
    error = browser.evaluate("window.wildscope.error")
    cached_ms = browser.evaluate("window.wildscope.firstFrame")
    if run.check(not error, "offline: with the server gone, a reload starts the game from the cache",
                 error or f"first frame {cached_ms:.0f} ms after the page load"):
        time.sleep(1)
        ok, detail = not_blank(browser.screenshot(os.path.join(os.path.dirname(web), "web-test", "menu-offline.png")))
        run.check(ok and query(browser, "scene") == "Main Menu", "offline: the main menu is drawn", detail)
    print(f"measure: first frame of the main menu {first_ms:.0f} ms from the server, {cached_ms:.0f} ms from the cache",
          flush=True)

    # The next build: another page (a marker in it) and so another service worker.
    nxt = tempfile.mkdtemp(prefix="wildscope-next-build-")
    try:
        shutil.copytree(web, nxt, dirs_exist_ok=True)
        page = os.path.join(nxt, "index.html")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(html.replace("<head>", '<head>\n<meta name="wildscope-build" content="next">', 1))
        subprocess.run(["cmake", f"-DDIR={nxt}", f"-DTEMPLATE={os.path.join(ROOT, 'web', 'sw.js')}", "-P",
                        os.path.join(ROOT, "web", "service_worker.cmake")], check=True, capture_output=True)
        server = serve_on(nxt, port)
        try:
            browser.navigate(base)
            wait_started(browser)
            new = wait_cache(browser, unlike=old)
            browser.navigate(base)
            wait_started(browser)
            marked = browser.evaluate("!!document.querySelector('meta[name=wildscope-build]')")
            run.check(marked and new != old, "a new build replaces the cached one",
                      f"cache {old} became {new}, the new page is {'' if marked else 'not '}shown")
        finally:
            stop(server)
    finally:
        shutil.rmtree(nxt, ignore_errors=True)


def main():
    web = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web"))
    if not os.path.isfile(os.path.join(web, "index.html")):
        sys.exit(f"test-web: {web}/index.html is missing; run make web")
    shots = os.path.join(os.path.dirname(web), "web-test")
    os.makedirs(shots, exist_ok=True)
    server = serve.make_server(web, "127.0.0.1", 0, {"/e2e": os.path.join(ROOT, "tests", "e2e"),
                                                      "/webtests": os.path.join(ROOT, "web", "tests")}, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    run = Run()
    try:
        with chromium.Chromium() as browser:
            browser.navigate(base)
            wait_started(browser)
            error = browser.evaluate("window.wildscope.error")
            load_ms = browser.evaluate("window.wildscope.firstFrame")
            if run.check(not error, "the main menu starts", error or f"first frame {load_ms:.0f} ms after the page load"):
                time.sleep(1)
                ok, detail = not_blank(browser.screenshot(os.path.join(shots, "menu.png")))
                run.check(ok, "the main menu is drawn", detail)

            browser.navigate(base + "?scene=1Level")
            wait_started(browser)
            error = browser.evaluate("window.wildscope.error")
            if run.check(not error, "level 1 starts", error or ""):
                time.sleep(2)
                ok, detail = not_blank(browser.screenshot(os.path.join(shots, "1Level.png")))
                run.check(ok, "level 1 is drawn", detail)
                frames = browser.evaluate(MEASURE_FRAMES, timeout=120)
                print(f"measure: level 1 in the browser: {frames['frameMs']:.2f} ms of game per frame, frames every "
                      f"{frames['intervalMedianMs']:.1f} ms (median)", flush=True)

            check_touch(run, browser, base)
            check_mouse_and_keys(run, browser, base)
            check_phone(run, browser, base, 844, 390, shots)
            check_phone(run, browser, base, 390, 844, shots)

            result = run_script(browser, base, "/webtests/prey_flees.script")
            fled = positions(result["output"])
            boar, start = fled.get("Boar1"), positions(result["output"], first=True).get("Boar1")
            moved = boar is not None and start is not None and math.dist((boar[0], boar[2]), (start[0], start[2])) > 2
            run.check(moved, "a boar flees over the navigation mesh in the browser", f"Boar1 at {boar}")
            same_as_desktop(run, result["output"], "prey_flees.script", ("Boar1", "Boar2"))

            result = run_script(browser, base, "/webtests/menu_browser.script")
            if not run.check(result["title"] == "PASS 4 FAIL 0", "the browser's menu offers no EXIT and no phone sign-in line",
                             result["title"]):
                print(result["output"] or "", flush=True)

            result = run_script(browser, base, "/webtests/water.script")
            check_water(run, result["output"])
            same_as_desktop(run, result["output"], "water.script", ("Boar1", "Croc2"))

            result = run_script(browser, base, "/e2e/level1_win.script")
            m = re.fullmatch(r"PASS (\d+) FAIL (\d+)", result["title"] or "")
            won = bool(m) and int(m.group(1)) > 0 and m.group(2) == "0"
            if not run.check(won, "the level-1 win script passes through ?script=", result["title"] or result["error"]):
                print(result["output"] or "", flush=True)
            else:
                wait_saved(browser)
                result = run_script(browser, base, "/webtests/saved_progress.script")
                if not run.check(result["title"] == "PASS 4 FAIL 0", "the won level survives a page reload", result["title"]):
                    print(result["output"] or "", flush=True)

                browser.evaluate(STRIP_TIMESTAMP)
                result = run_script(browser, base, "/webtests/saved_progress.script")
                run.check(result["title"] == "PASS 4 FAIL 0", "a saved record without its time stamp keeps the progress",
                          result["title"])
                lines = [l for l in (result["log"] or "").splitlines() if "no time stamp" in l]
                run.check(len(lines) == 1, "the record without a time stamp is reported in one log line",
                          lines[0] if lines else "none")

                browser.evaluate(DAMAGE_STORE)
                result = run_script(browser, base, "/webtests/damaged_store.script")
                if not run.check(result["title"] == "PASS 4 FAIL 0", "a damaged saved file starts from the defaults",
                                 result["title"]):
                    print(result["output"] or "", flush=True)
                lines = [l for l in (result["log"] or "").splitlines() if "prefs" in l and "default" in l]
                run.check(len(lines) == 1, "the damaged file is reported in one log line", lines[0] if lines else "none")

            check_web_app(run, browser, base, server, web)
            server = None
    except chromium.BrowserError as e:
        run.check(False, "the browser run", str(e))
    finally:
        if server:
            server.shutdown()
    print(f"{run.passed} passed, {run.failed} failed", flush=True)
    return 0 if run.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
