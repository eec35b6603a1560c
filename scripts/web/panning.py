#!/usr/bin/env python3
"""How hard the browser build pans: level 6 in headless Chromium, every Web Audio panner the
game's OpenAL makes, its azimuth from the listener and the equal-power gains of each ear
(the equal-power law Web Audio's panner uses). Usage: scripts/web/panning.py [BUILD_WEB_DIR] [SCENE]   (default build/web 6Level)"""
import os, sys, threading, time
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts", "web"))
import chromium, serve

HOOK = r"""
window.__panners = [];
const make = AudioContext.prototype.createPanner;
AudioContext.prototype.createPanner = function() { const p = make.call(this); window.__panners.push({p, ctx: this}); return p; };
"""
MEASURE = r"""
(() => {
  const out = [];
  for (const {p, ctx} of window.__panners) {
    const L = ctx.listener;
    const lp = [L.positionX.value, L.positionY.value, L.positionZ.value];
    const f = [L.forwardX.value, L.forwardY.value, L.forwardZ.value];
    const u = [L.upX.value, L.upY.value, L.upZ.value];
    const sp = [p.positionX.value, p.positionY.value, p.positionZ.value];
    const d = sp.map((v, i) => v - lp[i]);
    const dist = Math.hypot(...d);
    if (dist < 1e-3 || !p.context) continue;
    // right = forward x up
    const r = [f[1]*u[2]-f[2]*u[1], f[2]*u[0]-f[0]*u[2], f[0]*u[1]-f[1]*u[0]];
    const dot = (a, b) => a[0]*b[0] + a[1]*b[1] + a[2]*b[2];
    const x = dot(d, r), z = dot(d, f);
    let az = Math.atan2(x, z) * 180 / Math.PI;   // 0 ahead, +90 right
    if (az > 90) az = 180 - az; else if (az < -90) az = -180 - az;
    const t = (az + 90) / 180;
    const gl = Math.cos(t * Math.PI / 2), gr = Math.sin(t * Math.PI / 2);
    out.push({az, model: p.panningModel, dist, far: 20 * Math.log10(Math.max(1e-6, Math.min(gl, gr))),
              diff: 20 * Math.log10(Math.max(gl, gr) / Math.max(1e-6, Math.min(gl, gr)))});
  }
  return out;
})()
"""

def main():
    web = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web"))
    scene = sys.argv[2] if len(sys.argv) > 2 else "6Level"
    server = serve.make_server(web, "127.0.0.1", 0, {}, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    with chromium.Chromium() as b:
        b.call("Page.enable")
        b.call("Page.addScriptToEvaluateOnNewDocument", source=HOOK)
        b.navigate(base + "?scene=" + scene)
        b.wait_for("window.wildscope && window.wildscope.firstFrame > 0", 120, "the level starts")
        worst = []
        for turn in range(8):
            time.sleep(1.5)
            rows = b.evaluate(MEASURE)
            worst += rows
        side = [r for r in worst if abs(r["az"]) > 60]
        print(f"panners: {len(worst)} readings, model {set(r['model'] for r in worst)}")
        if side:
            print(f"sources beside the listener (|azimuth| > 60 deg): {len(side)}; far ear at worst {min(r['far'] for r in side):.1f} dB, "
                  f"ear difference at most {max(r['diff'] for r in side):.1f} dB")
        allfar = min(r["far"] for r in worst) if worst else 0
        print(f"largest azimuth {max(abs(r['az']) for r in worst):.0f} deg, far ear at worst {allfar:.1f} dB")

main()
