#!/bin/sh
# The HUD read with red-green colour blindness: a level's screenshot, simulated for
# deuteranopia and protanopia by scripts/colour-blind, must keep a wounded animal's health bar
# (its fill against its empty part) and the kill counter (its figure on its panel) apart by
# brightness, not by hue alone.
# usage: colour_blind_hud.sh WILDSCOPE SOURCE_DIR
set -eu
game=$1
src=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat > "$out/shot.script" <<SCRIPT
load 6Level
frames 20
teleport Hunter 30 ground -75
aim Hunter Animals/Lion1
set Animals/Lion1 NavMeshAgent.speed 0
set Bars/Bar1 Slider.value 1
frames 10
get rect Bars/Bar1/Frame
get rect Hunter/HUD/KillPanel/Count
screenshot $out/hud.png
SCRIPT
"$game" --window --window-size 1280x720 --script "$out/shot.script" --data-dir "$out" > "$out/said.txt"
# "rect NAME = minX,minY,maxX,maxY" from the bottom-left; the picture's rows run from the top.
rect() { sed -n "s|^rect $1 = ||p" "$out/said.txt"; }
bar=$(rect Bars/Bar1/Frame)
count=$(rect Hunter/HUD/KillPanel/Count)
[ -n "$bar" ] && [ -n "$count" ] || { echo "the driver gave no rectangles:"; cat "$out/said.txt"; exit 1; }
regions=$(python3 - "$bar" "$count" <<'PY'
import sys
h = 720
x0, y0, x1, y1 = (float(v) for v in sys.argv[1].split(","))
top, bottom = round(h - y1) + 3, round(h - y0) - 3
inner = x1 - x0 - 4
fill = f"{round(x0 + 3)},{top},{round(x0 + 2 + inner / 3) - 1},{bottom}"
empty = f"{round(x0 + 2 + inner * 2 / 3) + 1},{top},{round(x1 - 3)},{bottom}"
cx0, cy0, cx1, cy1 = (float(v) for v in sys.argv[2].split(","))
print(f"health-bar:{fill}:{empty}:3 kill-counter:text:{round(cx0)},{round(h - cy1)},{round(cx1)},{round(h - cy0)}:4.5")
PY
)
python3 "$src/scripts/colour-blind" --check "$out/hud.png" $regions
