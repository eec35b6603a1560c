#!/usr/bin/env python3
"""Measures the browser build's budgets in one run and prints them:

- the download, gzip-compressed as serve.py sends it (budget: 20 MB with the content);
- the time from page load to the main menu's first frame in headless Chromium (budget: 3 s),
  on a fresh profile and then again with the browser's caches warm;
- the frame time of level 1 in the browser against the desktop build, both drawing in
  software (Chromium's SwiftShader; the desktop's Mesa llvmpipe under Xvfb), as a ratio.

Usage: measure.py [BUILD_DIR]   (default build; reads BUILD_DIR/web and BUILD_DIR/app/wildscope)
"""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import chromium  # noqa: E402
import serve  # noqa: E402
from test_web import MEASURE_FRAMES, wait_started  # noqa: E402


def download_size(web):
    raw = packed = 0
    for folder, _, files in os.walk(web):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            raw += len(data)
            packed += len(gzip.compress(data, compresslevel=6))
    return raw, packed


def desktop_frame_ms(binary, frames=(20, 80)):
    """Seconds per frame of `wildscope --scene 1Level` in a window under Xvfb: two runs of
    different lengths, so that start-up and the level's load cancel out."""
    if not shutil.which("xvfb-run"):
        return None
    times = []
    for n in frames:
        data = tempfile.mkdtemp(prefix="wildscope-measure-")
        begin = time.monotonic()
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", binary, "--scene", "1Level", "--frames", str(n),
                        "--data-dir", data], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1"))
        times.append(time.monotonic() - begin)
        shutil.rmtree(data, ignore_errors=True)
    return (times[1] - times[0]) / (frames[1] - frames[0]) * 1000


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    web = os.path.join(build, "web")
    raw, packed = download_size(web)
    print(f"download: {raw / 1e6:.1f} MB, {packed / 1e6:.1f} MB with gzip (budget 20 MB)", flush=True)

    server = serve.make_server(web, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        with chromium.Chromium() as browser:
            loads = []
            for _ in range(4):
                browser.navigate(base)
                wait_started(browser)
                loads.append(browser.evaluate("window.wildscope.firstFrame"))
            print(f"page load to the main menu: {loads[0]:.0f} ms on a fresh profile, {statistics.median(loads[1:]):.0f} ms"
                  " (median of 3) once cached (budget 3000 ms)", flush=True)
            browser.navigate(base + "?scene=1Level")
            wait_started(browser)
            time.sleep(2)
            web_frames = browser.evaluate(MEASURE_FRAMES, timeout=120)
    finally:
        server.shutdown()
    print(f"level 1 in the browser: a frame every {web_frames['intervalMeanMs']:.0f} ms, of which the game's own code "
          f"{web_frames['frameMs']:.1f} ms", flush=True)
    binary = os.path.join(build, "app", "wildscope")
    desktop = desktop_frame_ms(binary) if os.path.exists(binary) else None
    if desktop is None:
        print("level 1 on the desktop: not measured (no build/app/wildscope or no xvfb-run)")
        return 0
    print(f"level 1 on the desktop: a frame every {desktop:.0f} ms", flush=True)
    print(f"ratio browser / desktop: {web_frames['intervalMeanMs'] / desktop:.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
