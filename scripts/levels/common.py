"""Building blocks of the game's scene files: widgets, landscape dressing, effects, the hunter
instance and the outcome screens. The level scripts next to this file write content/ from them;
run them from the repository root (python3 scripts/levels/level1.py) after changing a level.
"""
import json
import math
import os
import random

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")


def write(relative, obj):
    with open(os.path.join(CONTENT, relative), "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")

def rt(anchor=(0.5,0.5), pos=(0,0), size=(100,100), pivot=(0.5,0.5), amax=None):
    return {"class":"RectTransform","anchorMin":list(anchor),"anchorMax":list(amax or anchor),"pivot":list(pivot),"position":list(pos),"size":list(size)}
def img(color, shape="rect", raycast=True):
    d={"class":"Image","color":list(color),"shape":shape}
    if not raycast: d["raycastTarget"]=False
    return d
def text(t, size=28, color=(1,1,1,1), align="center", bold=False):
    d={"class":"Text","text":t,"fontSize":size,"color":list(color),"alignment":align}
    if bold: d["bold"]=True
    return d
def label(name, t, size=28, pos=(0,0), box=(200,40), color=(1,1,1,1), align="center", bold=False, anchor=(0.5,0.5)):
    return {"name":name,"components":[rt(anchor,pos,box),text(t,size,color,align,bold)]}
def fill(name, color, shape="rect", raycast=False):
    return {"name":name,"components":[rt((0,0),(0,0),(0,0),amax=(1,1)),img(color,shape,raycast)]}



# Trees, rocks and bushes every landscape is dressed with.
pine = {"name": "Pine", "components": [{"class": "GroundSnap"}, {"class": "BoxCollider", "size": [0.6, 4, 0.6], "center": [0, 2, 0]}],
  "children": [
    {"name": "Trunk", "position": [0, 1.5, 0], "scale": [0.45, 3, 0.45], "components": [{"class": "MeshRenderer", "mesh": "cylinder", "color": [0.36, 0.25, 0.16, 1]}]},
    {"name": "Low", "position": [0, 3.6, 0], "scale": [3.4, 3.2, 3.4], "components": [{"class": "MeshRenderer", "mesh": "cone", "color": [0.13, 0.33, 0.17, 1]}]},
    {"name": "Mid", "position": [0, 5.2, 0], "scale": [2.6, 2.8, 2.6], "components": [{"class": "MeshRenderer", "mesh": "cone", "color": [0.15, 0.38, 0.19, 1]}]},
    {"name": "Top", "position": [0, 6.6, 0], "scale": [1.7, 2.2, 1.7], "components": [{"class": "MeshRenderer", "mesh": "cone", "color": [0.18, 0.43, 0.21, 1]}]}]}
oak = {"name": "Oak", "components": [{"class": "GroundSnap"}, {"class": "BoxCollider", "size": [0.8, 4, 0.8], "center": [0, 2, 0]}],
  "children": [
    {"name": "Trunk", "position": [0, 1.6, 0], "scale": [0.6, 3.2, 0.6], "components": [{"class": "MeshRenderer", "mesh": "cylinder", "color": [0.4, 0.29, 0.18, 1]}]},
    {"name": "Crown", "position": [0, 4.4, 0], "scale": [4.2, 3.4, 4.2], "components": [{"class": "MeshRenderer", "mesh": "sphere", "color": [0.27, 0.45, 0.18, 1]}]},
    {"name": "Crown2", "position": [0.9, 5.2, 0.4], "scale": [2.8, 2.4, 2.8], "components": [{"class": "MeshRenderer", "mesh": "sphere", "color": [0.31, 0.5, 0.2, 1]}]}]}
rock = {"name": "Rock", "components": [{"class": "GroundSnap", "offset": -0.2}, {"class": "BoxCollider", "size": [1.6, 1.0, 1.3], "center": [0, 0.4, 0]}],
  "children": [{"name": "Stone", "position": [0, 0.35, 0], "scale": [1.8, 1.1, 1.4], "components": [{"class": "MeshRenderer", "mesh": "sphere", "color": [0.5, 0.5, 0.48, 1]}]}]}
bush = {"name": "Bush", "components": [{"class": "GroundSnap"}],
  "children": [{"name": "Leaves", "position": [0, 0.4, 0], "scale": [1.5, 0.9, 1.5], "components": [{"class": "MeshRenderer", "mesh": "sphere", "color": [0.24, 0.42, 0.16, 1], "castShadows": False}]}]}


def write_dressing_prefabs():
    for name, obj in [("pine", pine), ("oak", oak), ("rock", rock), ("bush", bush)]:
        write(f"prefabs/{name}.json", obj)


# Shot effects: blood where an accepted hit lands, dust at every hit.
blood = {"name": "Blood", "active": False, "components": [{"class": "ParticleSystem", "burst": 26, "lifetime": 0.7, "speed": 2.5, "spread": 50,
          "size": 0.07, "endSize": 0.03, "startColor": [0.6, 0.02, 0.02, 1], "endColor": [0.35, 0, 0, 0], "gravity": 9}]}
impact = {"name": "Impact", "active": False, "components": [{"class": "ParticleSystem", "burst": 16, "lifetime": 0.5, "speed": 3, "spread": 60,
          "size": 0.06, "endSize": 0.12, "startColor": [0.75, 0.68, 0.55, 0.9], "endColor": [0.6, 0.55, 0.45, 0], "gravity": 3}]}



def bind(target, call):
    return [{"target": target, "call": call}]


# Outcome screens: a small 3D backdrop behind a card with a title and buttons.
def backdrop(seed):
    return [{"name": "Terrain", "position": [-80, 0, -80], "components": [
              {"class": "Terrain", "size": [160, 18, 160], "resolution": 97, "seed": seed, "hilliness": 0.7, "flatCenter": 0.3},
              {"class": "MeshRenderer", "mesh": "terrain", "color": [0.35, 0.5, 0.22, 1], "castShadows": False}]},
            {"name": "Trees", "children": [{"prefab": "pine" if i % 3 else "oak", "name": f"Tree{i}",
              "position": [round(math.cos(i * 0.7) * (18 + i % 5 * 6), 2), 0, round(30 + math.sin(i * 0.7) * 12 + i % 4 * 5, 2)]} for i in range(18)]},
            {"name": "View", "position": [0, 6, -8], "rotation": [8, 0, 0], "components": [{"class": "Camera", "fieldOfView": 55}, {"class": "AudioListener"}]}]
def button(name, caption, pos, color, bindings):
    return {"name": name, "components": [rt((0.5, 0.5), pos, (300, 78)), img(color, "round"), {"class": "Button", "onClick": bindings}],
            "children": [label("Label", caption, 30, bold=True)]}
def screen(title, subtitle, accent, buttons, extra_components, music, seed, cash=False):
    ui = {"name": "UI", "components": [{"class": "Canvas"}], "children": [
        {"name": "Shade", "components": [rt((0, 0), (0, 0), (0, 0), amax=(1, 1)), img((0.02, 0.03, 0.04, 0.45), raycast=False)]},
        {"name": "Card", "components": [rt((0.5, 0.5), (0, 20), (760, 440)), img((0.06, 0.08, 0.1, 0.82), "round", False)]},
        label("Title", title, 72, (0, 170), (760, 100), accent, bold=True),
        label("Subtitle", subtitle, 28, (0, 95), (700, 50), (1, 1, 1, 0.85))] + buttons +
        ([{"name": "Cash", "components": [rt((0.5, 0.5), (0, -185), (360, 50)), img((0, 0, 0, 0.35), "round", False)], "children": [
            label("Caption", "CASH  +200", 22, (-70, 0), (200, 40), (1, 0.85, 0.35, 1), bold=True),
            label("Value", "0", 26, (90, 0), (140, 40), (1, 1, 1, 1), bold=True)]}] if cash else [])}
    objs = backdrop(seed) + [ui, {"name": "Screen", "components": extra_components},
            {"name": "Music", "components": [{"class": "AudioSource", "clip": music, "playOnAwake": True, "volume": 0.8}]}]
    return {"settings": {"sky": {"material": "sky", "top": [0.36, 0.5, 0.78, 1], "horizon": [0.95, 0.78, 0.6, 1]},
                         "light": {"direction": [-0.6, -0.5, 0.4], "color": [1, 0.85, 0.7, 1], "ambient": [0.45, 0.42, 0.45, 1]},
                         "fog": {"color": [0.9, 0.8, 0.7, 1], "start": 50, "end": 200}}, "objects": objs}


# Animals: collider size (x, y, z), navigation speed, and the grunt or roar their source plays.
ANIMALS = {
    "boar": {"size": [0.8, 0.9, 1.5], "speed": 6, "sound": "boar_grunt", "bar": 1.45},
    "stag": {"size": [0.8, 1.6, 1.8], "speed": 8, "sound": "animal_hit", "bar": 2.3},
    "zebra": {"size": [0.8, 1.5, 2.0], "speed": 8, "sound": "animal_hit", "bar": 2.1},
    "fox": {"size": [0.4, 0.5, 0.9], "speed": 7, "sound": "animal_hit", "bar": 0.9},
    "lion": {"size": [0.9, 1.1, 2.0], "speed": 7, "sound": "lion_roar", "bar": 1.7},
    "bear": {"size": [1.2, 1.5, 2.2], "speed": 5.5, "sound": "bear_roar", "bar": 2.1},
    "wolf": {"size": [0.6, 0.9, 1.4], "speed": 7.5, "sound": "wolf_howl", "bar": 1.4},
    "elephant": {"size": [2.2, 3.0, 4.0], "speed": 4.5, "sound": "elephant_trumpet", "bar": 3.8},
    "rhino": {"size": [1.4, 1.7, 3.2], "speed": 6, "sound": "rhino_snort", "bar": 2.3},
    "croc": {"size": [0.9, 0.5, 3.0], "speed": 4, "sound": "animal_hit", "bar": 0.9},
}


def animal_prefab(kind, tag, health, predator=False):
    """An animal the hunter can shoot: kinematic body, collider, model, clips, health and a map
    dot; a predator also carries its attack volume (only the hunter's layer enters it). The
    level adds what moves it (a flight or chase component) and its carcass and health bar."""
    a = ANIMALS[kind]
    sx, sy, sz = a["size"]
    components = [
        {"class": "GroundSnap"}, {"class": "Rigidbody"},
        {"class": "BoxCollider", "size": [sx, sy, sz], "center": [0, round(sy * 0.55, 2), 0]},
        {"class": "Model", "model": kind}, {"class": "Animation", "clip": "idle"},
        {"class": "EnemyScript", "health": health},
        {"class": "NavMeshAgent", "speed": a["speed"], "acceleration": 10, "angularSpeed": 240,
         "radius": round(max(0.35, min(sx, sz) * 0.6), 2), "height": sy, "stoppingDistance": 1},
        {"class": "AudioSource", "clip": a["sound"], "spatial": True, "minDistance": 3, "maxDistance": 60},
    ]
    children = [{"name": "MapDot", "layer": 9, "position": [0, 25, 0], "scale": [2.2, 0.2, 2.2],
                 "components": [{"class": "MeshRenderer", "mesh": "cylinder", "unlit": True, "castShadows": False,
                                 "color": [0.9, 0.2, 0.15, 1] if predator else [1, 0.55, 0.1, 1]}]}]
    if predator:
        children.append({"name": "AttackVolume", "layer": 12, "components": [
            {"class": "BoxCollider", "isTrigger": True, "size": [sx + 0.8, sy, sz + 1.2], "center": [0, round(sy * 0.5, 2), round(sz * 0.3, 2)]}]})
    return {"name": kind.capitalize(), "tag": tag, "layer": 10, "components": components, "children": children}


def carcass(name, kind, registration, extra=()):
    """The template a dead animal is replaced by: its model in the death pose, counting the kill."""
    return {"name": name, "active": False, "components": [
        {"class": "Model", "model": kind}, {"class": "Animation", "clip": "death"}, {"class": registration},
        {"class": "AudioSource", "clip": "animal_hit", "playOnAwake": True, "spatial": True, "minDistance": 4, "maxDistance": 60}]
        + list(extra)}


def health_bar(index, animal_path, health, height):
    """A bar that floats over an animal (in the level's "Bars" canvas) and goes with it."""
    return {"name": f"Bar{index}", "components": [rt((0, 0), (-500, -500), (84, 11)),
        {"class": "Slider", "enabled": False, "interactable": False, "maxValue": health, "value": health},
        {"class": "HealthBar", "target": animal_path, "offset": [0, height, 0], "fill": f"/Bars/Bar{index}/Frame/Fill", "frame": f"/Bars/Bar{index}/Frame"},
        {"class": "OffWhenEnemyDead", "enemy": animal_path}],
        "children": [{"name": "Frame", "components": [rt((0, 0), (0, 0), (0, 0), amax=(1, 1)), img((0, 0, 0, 0.55), "round", False)],
                      "children": [{"name": "Fill", "components": [rt((0, 0), (0, 0), (-4, -4), amax=(1, 1)), img((0.85, 0.15, 0.12, 0.95), "round", False)]}]}]}


def scatter_rocks_and_bushes(cfg, rnd, half, free, taken, out):
    """Rocks (they block the way: their places join `taken`) and tinted bushes, at random
    places within +-half that `free(x, z, gap)` allows."""
    for i in range(cfg["rocks"]):
        x, z = rnd.uniform(-half, half), rnd.uniform(-half, half)
        if not free(x, z, 4): continue
        taken.append((x, z))
        s = rnd.uniform(0.6, 1.8)
        out.append({"prefab": "rock", "name": f"Rock{i}", "position": [round(x, 2), 0, round(z, 2)],
                    "rotation": [0, round(rnd.uniform(0, 360)), 0], "scale": [round(s, 2), round(s * 0.8, 2), round(s, 2)]})
    for i in range(cfg["bushes"]):
        x, z = rnd.uniform(-half, half), rnd.uniform(-half, half)
        if not free(x, z, 3): continue
        out.append({"prefab": "bush", "name": f"Bush{i}", "position": [round(x, 2), 0, round(z, 2)],
                    "scale": [round(rnd.uniform(0.7, 1.5), 2)] * 3,
                    "overrides": {"Leaves": {"MeshRenderer": {"color": cfg["bush_color"]}}}})


def attack_scratch():
    """The red overlay a predator's touch shows (inactive until then)."""
    return {"name": "Scratch", "active": False, "components": [rt((0, 0), (0, 0), (0, 0), amax=(1, 1)), img((0.55, 0.02, 0.02, 0.5), raycast=False)],
            "children": [label("Caption", "ATTACKED!", 64, (0, 40), (700, 100), (1, 0.9, 0.85, 1), bold=True)]}


def lion_warning():
    """The banner a lion warning zone shows (inactive until then)."""
    return {"name": "LionWarning", "active": False, "components": [rt((0.5, 1), (0, -130), (520, 56)), img((0.4, 0.08, 0.04, 0.75), "round", False)],
            "children": [label("Caption", "A LION IS NEAR - STAY BACK", 26, box=(500, 40), color=(1, 0.85, 0.6, 1), bold=True)]}
