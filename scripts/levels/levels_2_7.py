"""Levels 2 to 7: from the birch hills of the first stags to the bear woods at dusk, each a
landscape of its own, with their level-complete, time-over and (where predators roam)
game-over screens.

Every level is one row of LEVELS; build_level turns a row into the play scene. Each animal has
a "stand": a place beyond its reach from which the hunter has a clear shot at it. The dressing
keeps clear of the animals, of their stands and of the lane between the two, so a careful
hunter can always take them one at a time. Run from the repository root:
python3 scripts/levels/levels_2_7.py
"""
from common import *

# Tag, health and whether it hunts the hunter: the same for every level that writes these
# prefabs; a level that needs another health says so in the instance's overrides.
NATURAL = {
    "boar": ("Enemy", 3, False), "stag": ("EnemyStag", 3, False), "zebra": ("Enemy", 3, False),
    "fox": ("Fox", 3, True), "lion": ("Lion", 3, True), "bear": ("Bear", 3, True),
    "wolf": ("Wolf", 3, True), "elephant": ("Elephant", 3, True), "rhino": ("Rhino", 3, True),
    "croc": ("Croc", 3, True),
}
FLEE = {"boar": "BoarFlee", "stag": "StagFlee", "zebra": "EnemyFlee"}
IDLE = {"boar": "idleEat", "stag": "idleEat", "zebra": "idleEat", "rhino": "idleEat", "lion": "idle", "bear": "4LegsRoar"}

# Which sound object each hit-sound field of a shot member plays.
HIT_SOUNDS = {"deathSound": "/Sounds/HitPrey", "deathSound2": "/Sounds/HitStag", "boarDeathSound": "/Sounds/HitPrey",
              "deathSoundLion": "/Sounds/HitBig", "deathSoundBear": "/Sounds/HitBig"}
GUN_SOUNDS = {"Gunhit": ["deathSound"], "GunHit2": ["deathSound", "deathSound2"], "GunHitBoar": ["boarDeathSound"],
              "GunHitRhino": ["deathSound"], "GunHitLionLvl6": ["deathSound", "deathSoundLion"],
              "GunHitLvl7": ["deathSound", "deathSoundBear"]}
# The rhino's hit is its own, heavy one.
LEVEL_HIT_SOUNDS = {3: {"deathSound": "/Sounds/HitBig"}}

# Kill targets and the per-level class names as the game's components have them.
TARGETS = {2: 2, 3: 1, 4: 2, 5: 3, 6: 2, 7: 2}
SCORE_COUNT = {2: "ScoreCount", 3: "ScoreCountLvl3", 4: "ScoreCountLvl4", 5: "ScoreCountLvl5", 6: "ScoreCountLvl6", 7: "ScoreCountLvl7"}
PAUSE = {n: f"PausescriptLvl{n}" for n in range(2, 8)}
PAUSE_BACKGROUND = {2: "Sounds", 3: "BGSounds", 4: "Sounds", 5: "BGSounds", 6: "BGSounds", 7: "BGSounds"}
WIN = {2: "WinL2", 3: "WinL3", 4: "WinL4", 5: "WinL5", 6: "WinL6", 7: "WinL7"}
TIME_OVER = {n: f"TimeOverL{n}" for n in range(2, 8)}
GAME_OVER = {3: "GameOverScriptLvl3", 6: "GameOverScriptLvl6", 7: "GameOverScriptLvl7"}

# One row per level. Animals: (kind, x, z, yaw, reach, health, stand (x, z), chase member or None);
# prey flees within reach, a predator (with its chase member) charges within reach.
LEVELS = [
    dict(n=2, title="Birch Hills", gunhit="GunHit2", time=210, start=(0, -50, 0),
         terrain=dict(size=[200, 20, 200], seed=23, hilliness=0.75, flatCenter=0.35, color=[0.4, 0.55, 0.24, 1]),
         trees=dict(count=80, pine=0.35, colors=dict(pine=[0.16, 0.4, 0.2, 1], oak=[0.38, 0.56, 0.22, 1])), rocks=18, bushes=55,
         bush_color=[0.3, 0.5, 0.18, 1], tutorial=True,
         animals=[("boar", -28, -38, 40, 20, 3, (-28, -66), None),
                  ("stag", 34, -12, 200, 24, 3, (34, -42), None),
                  ("boar", -48, 28, 120, 20, 3, (-20, 16), None),
                  ("stag", 18, 58, 300, 24, 3, (18, 28), None),
                  ("boar", 60, 62, 250, 20, 3, (60, 34), None)],
         settings=dict(sky_rot=20, sky_top=[0.4, 0.58, 0.85, 1], horizon=[0.96, 0.86, 0.72, 1],
                       light_dir=[-0.7, -0.45, 0.3], light=[1, 0.9, 0.76, 1], ambient=[0.44, 0.45, 0.5, 1],
                       fog=[0.86, 0.83, 0.78, 1], fog_range=[70, 280]),
         bgm=("birds_ambience", "wind_ambience")),
    dict(n=3, title="Rhino Ridge", gunhit="GunHitRhino", time=200, start=(0, -70, 0),
         terrain=dict(size=[240, 26, 240], seed=37, hilliness=0.85, flatCenter=0.5, color=[0.52, 0.52, 0.3, 1]),
         trees=dict(count=55, pine=0.2, colors=dict(pine=[0.2, 0.36, 0.2, 1], oak=[0.42, 0.5, 0.24, 1])), rocks=60, bushes=45,
         bush_color=[0.42, 0.46, 0.22, 1],
         animals=[("rhino", 22, 10, 200, 28, 4, (22, -24), "FollowScript"),
                  ("rhino", -50, 60, 150, 28, 4, (-50, 24), "FollowScript")],
         settings=dict(sky_rot=140, sky_top=[0.42, 0.58, 0.8, 1], horizon=[0.86, 0.87, 0.88, 1],
                       light_dir=[-0.3, -0.9, 0.25], light=[1, 0.97, 0.9, 1], ambient=[0.46, 0.46, 0.48, 1],
                       fog=[0.8, 0.82, 0.84, 1], fog_range=[80, 320]),
         bgm=("wind_ambience", "birds_ambience")),
    dict(n=4, title="Amber Valley", gunhit="Gunhit", time=190, start=(0, -60, 0),
         terrain=dict(size=[220, 22, 220], seed=41, hilliness=0.7, flatCenter=0.4, color=[0.5, 0.48, 0.24, 1]),
         trees=dict(count=90, pine=0.25, colors=dict(pine=[0.22, 0.36, 0.18, 1], oak=[0.78, 0.45, 0.14, 1])), rocks=24, bushes=50,
         bush_color=[0.62, 0.38, 0.14, 1],
         # The herd's far zebras walk their round while the rifle speaks.
         roam={"Zebra2": [(52, 40), (74, 58), (62, 84), (40, 62)], "Zebra3": [(-8, 78), (-30, 92), (10, 96)]},
         animals=[("zebra", -36, -30, 70, 24, 3, (-36, -60), None),
                  ("boar", 40, -22, 300, 20, 3, (40, -50), None),
                  ("zebra", 52, 40, 210, 24, 3, (26, 22), None),
                  ("boar", -60, 45, 160, 20, 3, (-34, 28), None),
                  ("zebra", -8, 78, 10, 24, 3, (-8, 48), None),
                  ("boar", 72, 82, 230, 20, 3, (90, 62), None)],
         settings=dict(sky_rot=260, sky_top=[0.34, 0.48, 0.76, 1], horizon=[0.98, 0.8, 0.56, 1],
                       light_dir=[0.65, -0.5, 0.4], light=[1, 0.82, 0.6, 1], ambient=[0.46, 0.41, 0.38, 1],
                       fog=[0.9, 0.78, 0.62, 1], fog_range=[60, 250]),
         bgm=("birds_ambience", "wind_ambience")),
    dict(n=5, title="Misty Pines", gunhit="GunHitBoar", time=180, start=(10, -45, 0),
         terrain=dict(size=[190, 18, 190], seed=53, hilliness=0.55, flatCenter=0.3, color=[0.28, 0.4, 0.22, 1]),
         trees=dict(count=150, pine=0.85, colors=dict(pine=[0.1, 0.28, 0.16, 1], oak=[0.22, 0.36, 0.18, 1])), rocks=30, bushes=70,
         bush_color=[0.2, 0.34, 0.16, 1],
         animals=[("boar", -24, -46, 20, 20, 3, (-24, -70), None),
                  ("boar", 30, -30, 290, 20, 3, (30, -56), None),
                  ("boar", -52, 4, 110, 20, 3, (-26, -8), None),
                  ("boar", 44, 22, 200, 20, 3, (44, -4), None),
                  ("boar", -20, 52, 330, 20, 3, (-20, 26), None),
                  ("boar", 58, 70, 240, 20, 3, (32, 56), None),
                  ("boar", -62, 72, 140, 20, 3, (-62, 46), None)],
         settings=dict(sky_rot=80, sky_top=[0.55, 0.6, 0.66, 1], horizon=[0.76, 0.79, 0.81, 1],
                       light_dir=[-0.2, -0.85, 0.4], light=[0.82, 0.86, 0.9, 1], ambient=[0.5, 0.53, 0.56, 1],
                       fog=[0.72, 0.75, 0.78, 1], fog_range=[18, 120]),
         bgm=("wind_ambience", "birds_ambience")),
    dict(n=6, title="Lion Plains", gunhit="GunHitLionLvl6", time=170, start=(0, -80, 0),
         terrain=dict(size=[260, 12, 260], seed=67, hilliness=0.35, flatCenter=0.6, color=[0.66, 0.6, 0.32, 1]),
         trees=dict(count=45, pine=0.0, colors=dict(pine=[0.3, 0.4, 0.2, 1], oak=[0.44, 0.5, 0.22, 1])), rocks=30, bushes=60,
         bush_color=[0.55, 0.52, 0.24, 1], lion_zones=True,
         roam={"Zebra2": [(70, 50), (92, 70), (84, 96), (60, 78)]},
         animals=[("lion", 30, -30, 210, 32, 3, (30, -68), "FollowScriptLionLvl6"),
                  ("zebra", -40, -50, 80, 26, 3, (-40, -80), None),
                  ("stag", -60, 20, 130, 26, 3, (-60, -10), None),
                  ("lion", -30, 70, 160, 32, 3, (-30, 32), "FollowScriptLionLvl6"),
                  ("zebra", 70, 50, 250, 26, 3, (70, 20), None),
                  ("stag", 20, 100, 190, 26, 3, (46, 76), None)],
         settings=dict(sky_rot=200, sky_top=[0.3, 0.5, 0.86, 1], horizon=[0.98, 0.9, 0.7, 1],
                       light_dir=[-0.5, -0.75, -0.3], light=[1, 0.94, 0.8, 1], ambient=[0.5, 0.47, 0.42, 1],
                       fog=[0.95, 0.88, 0.72, 1], fog_range=[90, 360]),
         bgm=("wind_ambience", "birds_ambience")),
    dict(n=7, title="Bear Woods", gunhit="GunHitLvl7", time=160, start=(0, -60, 0),
         terrain=dict(size=[220, 22, 220], seed=79, hilliness=0.6, flatCenter=0.45, color=[0.26, 0.36, 0.2, 1]),
         trees=dict(count=120, pine=0.7, colors=dict(pine=[0.1, 0.24, 0.14, 1], oak=[0.24, 0.34, 0.16, 1])), rocks=35, bushes=60,
         bush_color=[0.18, 0.3, 0.14, 1], mapcam="MapCamLvl7",
         animals=[("bear", 30, -20, 220, 36, 4, (30, -62), "FollowScriptBear"),
                  ("stag", -40, -40, 60, 26, 3, (-40, -70), None),
                  ("bear", -40, 50, 140, 36, 4, (-40, 8), "FollowScriptBear2"),
                  ("stag", 60, 50, 250, 26, 3, (60, 20), None),
                  ("stag", 0, 85, 180, 26, 3, (30, 85), None)],
         settings=dict(sky_rot=300, sky_top=[0.12, 0.13, 0.3, 1], horizon=[0.86, 0.46, 0.3, 1],
                       light_dir=[0.8, -0.25, 0.5], light=[1, 0.6, 0.4, 1], ambient=[0.24, 0.22, 0.3, 1],
                       fog=[0.36, 0.29, 0.33, 1], fog_range=[40, 200]),
         bgm=("wind_ambience", "birds_ambience")),
]

def segment_distance2(px, pz, ax, az, bx, bz):
    dx, dz = bx - ax, bz - az
    length2 = dx * dx + dz * dz
    t = 0 if length2 == 0 else max(0, min(1, ((px - ax) * dx + (pz - az) * dz) / length2))
    cx, cz = ax + t * dx, az + t * dz
    return (px - cx) ** 2 + (pz - cz) ** 2


def check_stands(cfg):
    """The start and each stand must lie beyond the reach of every animal: the hunt starts in
    peace, and a shot from a stand does not cost the hunter his prey or his life."""
    places = [("the start", cfg["start"][:2])] + [(f"the stand for the {kind} at ({x}, {z})", stand)
                                                  for kind, x, z, _, _, _, stand, _ in cfg["animals"]]
    for place, (px, pz) in places:
        for other, ox, oz, _, reach, _, _, _ in cfg["animals"]:
            if (px - ox) ** 2 + (pz - oz) ** 2 <= (reach + 3) ** 2:
                raise SystemExit(f"level {cfg['n']}: {place} is within reach of the {other} at ({ox}, {oz})")


def dressing(cfg, rnd):
    half = cfg["terrain"]["size"][0] / 2 - 8
    sx, sz, _ = cfg["start"]
    points = [(sx, sz, 8)]
    lanes = []
    for _, x, z, _, _, _, stand, _ in cfg["animals"]:
        points += [(x, z, 6), (stand[0], stand[1], 4)]
        lanes.append((stand[0], stand[1], x, z))
    taken = []

    def free(x, z, gap):
        if any((x - a) ** 2 + (z - b) ** 2 < r * r for a, b, r in points): return False
        if any(segment_distance2(x, z, *lane) < 4.0 ** 2 for lane in lanes): return False
        return all((x - a) ** 2 + (z - b) ** 2 > gap * gap for a, b in taken)

    trees = cfg["trees"]
    out = []
    n = tries = 0
    while n < trees["count"] and tries < 20000:
        tries += 1
        x, z = rnd.uniform(-half, half), rnd.uniform(-half, half)
        if not free(x, z, 6): continue
        taken.append((x, z)); n += 1
        kind = "pine" if rnd.random() < trees["pine"] else "oak"
        s = rnd.uniform(0.8, 1.4)
        tree = {"prefab": kind, "name": f"{kind.capitalize()}{n}", "position": [round(x, 2), 0, round(z, 2)],
                "rotation": [0, round(rnd.uniform(0, 360)), 0], "scale": [round(s, 2)] * 3}
        color = trees["colors"][kind]
        parts = ["Low", "Mid", "Top"] if kind == "pine" else ["Crown", "Crown2"]
        tree["overrides"] = {p: {"MeshRenderer": {"color": [round(c * (0.92 + 0.05 * i), 3) for c in color[:3]] + [1]}}
                             for i, p in enumerate(parts)}
        out.append(tree)
    scatter_rocks_and_bushes(cfg, rnd, half, free, taken, out)
    return {"name": "Dressing", "children": out}


def overlay(cfg):
    """The level's own screen overlay: the scratch of an attack, the lion warning, the tutorial hints."""
    children = [attack_scratch()]
    if cfg.get("lion_zones"):
        children.append(lion_warning())
    if cfg.get("tutorial"):
        # Each hint sits beside the control it explains (the controls' places are the hunter prefab's).
        def hint(name, caption, anchor, pos, box=(300, 44)):
            return {"name": name, "active": False, "components": [rt(anchor, pos, box), img((0.05, 0.25, 0.12, 0.8), "round", False)],
                    "children": [label("Caption", caption, 20, box=(box[0] - 16, box[1] - 8), color=(1, 1, 0.85, 1), bold=True)]}
        children += [hint("ZoomArrow", "HOLD SCOPE TO AIM  >", (1, 0), (-400, 370)),
                     hint("ZoomSliderArrow", "SLIDE TO ZOOM  >", (1, 0), (-395, 350), (260, 44)),
                     hint("HandSlide", "DRAG HERE TO TURN", (0.7, 0.5), (0, 80), (300, 44)),
                     hint("Fire", "HOLD FIRE  >", (1, 0), (-380, 165), (220, 44)),
                     hint("Reload", "HOLD TO RELOAD  v", (1, 0), (-335, 200), (250, 44)),
                     hint("AmmoCount", "ROUNDS LEFT  ^", (1, 1), (-110, -120), (220, 44))]
    return {"name": "Overlay", "components": [{"class": "Canvas", "sortOrder": 1}], "children": children}


def predator_fields(member, path):
    """The sound and overlay fields of a chase member, bound to this level's objects."""
    attack = f"{path}/AttackSound"
    common = {"AttckdScratchImage": "/Overlay/Scratch", "PlayerScream": "/Sounds/Scream", "BackgrndSounds": "/BGSounds/Ambience"}
    if member == "FollowScript":
        return {"RhinoChase": path, "AfroMusic": "/Sounds/Drums", "RhinoAttackdSound": attack, **common}
    if member == "FollowScriptLionLvl6":
        return {"LionChaseSound": path, "LionAttackdSound": attack, **common}
    if member == "FollowScriptBear":
        return {"BearChaseSound": path, "AfroMusic": "/Sounds/Drums", "BearAttackdSound": attack, **common}
    if member == "FollowScriptBear2":
        return {"BearChaseSound1": path, "AfroMusic": "/Sounds/Drums", "BearAttackdSound": attack, **common}
    raise SystemExit(f"no fields for chase member {member}")


def pause_fields(n, predators):
    """The pause member's chase, attack and scream sources (levels 3, 6 and 7 have them)."""
    paths = [f"/Animals/{name}" for name, *_ in predators]
    scream = {"PlayerScreamSound": "/Sounds/Scream"}
    if n == 3:
        return {"RhinoChaseSound": paths[0], "RhinoAttackdSound": f"{paths[0]}/AttackSound", **scream}
    if n == 6:
        return {"LionChaseSound": paths[0], "LionAttackdSound": f"{paths[0]}/AttackSound", **scream}
    if n == 7:
        # Level 7's pause menu names its two chase sounds after lions; they are the bears'.
        return {"LionChaseSound": paths[0], "LionChaseSound1": paths[1], "LionAttackdSound": f"{paths[0]}/AttackSound", **scream}
    return {}


def build_level(cfg):
    n = cfg["n"]
    check_stands(cfg)
    rnd = random.Random(n * 104729)
    kinds = sorted({a[0] for a in cfg["animals"]})
    for kind in kinds:
        tag, health, predator = NATURAL[kind]
        write(f"prefabs/animal_{kind}.json", animal_prefab(kind, tag, health, predator))

    t = cfg["terrain"]
    side = t["size"][0]
    objects = [{"name": "Terrain", "position": [-side / 2, 0, -t["size"][2] / 2], "layer": 11, "components": [
        {"class": "Terrain", "size": t["size"], "resolution": 129, "seed": t["seed"], "hilliness": t["hilliness"],
         "flatCenter": t["flatCenter"], "color": t["color"]},
        {"class": "TerrainCollider"}, {"class": "MeshRenderer", "mesh": "terrain", "color": t["color"], "castShadows": False}]}]
    objects.append(dressing(cfg, rnd))
    objects.append({"name": "Effects", "children": [blood, impact]})
    # A rhino killed in its own charge ends the slow motion at once with it.
    extra = {"rhino": [{"class": "RhinoChaseOff"}]}
    for kind in kinds:
        objects.append(carcass(f"{kind.capitalize()}Carcass", kind, SCORE_COUNT[n], extra.get(kind, ())))

    animals = {"name": "Animals", "children": []}
    bars = {"name": "Bars", "components": [{"class": "Canvas", "sortOrder": -1}], "children": []}
    counts = {}
    predators = []
    for i, (kind, x, z, yaw, reach, health, _, chase) in enumerate(cfg["animals"], 1):
        counts[kind] = counts.get(kind, 0) + 1
        name = f"{kind.capitalize()}{counts[kind]}"
        path = f"/Animals/{name}"
        if chase is None:
            movers = [{"class": FLEE[kind], "Player": "/Hunter", "EnemyDistRun": reach, "Multiplier": 2}]
            if name in cfg.get("roam", {}):
                movers.append({"class": "Ways", "FireButton": "/Hunter/HUD/FireButton",
                               "points": [f"/Waypoints/{name}/P{k}" for k in range(len(cfg["roam"][name]))]})
            add = [{"path": "", "components": movers}]
        else:
            predators.append((name, x, z, reach))
            mover = {"class": chase, "Player": "/Hunter", "EnemyDistRun": reach, **predator_fields(chase, path)}
            add = [{"path": "", "components": [mover], "children": [
                {"name": "AttackSound", "components": [{"class": "AudioSource", "clip": ANIMALS[kind]["sound"], "spatial": True,
                                                       "minDistance": 4, "maxDistance": 50, "volume": 1}]}]}]
        animals["children"].append({"prefab": f"animal_{kind}", "name": name, "position": [x, 0, z], "rotation": [0, yaw, 0],
            "overrides": {"": {"EnemyScript": {"health": health, "Deadbody": f"/{kind.capitalize()}Carcass", "slider": f"/Bars/Bar{i}"},
                               "Animation": {"clip": IDLE[kind]}}},
            "add": add})
        bars["children"].append(health_bar(i, path, health, ANIMALS[kind]["bar"]))
    objects += [animals, bars, overlay(cfg)]
    if cfg.get("roam"):
        objects.append({"name": "Waypoints", "children": [
            {"name": name, "children": [{"name": f"P{k}", "position": [x, 0, z], "components": [{"class": "GroundSnap"}]}
                                        for k, (x, z) in enumerate(points)]}
            for name, points in cfg["roam"].items()]})

    zones = []
    if cfg.get("lion_zones"):
        # A wide ring of warning ground around each lion, reaching past its charge.
        zones += [{"name": f"Zone{name}", "tag": "LionSoundTrigger", "layer": 2, "position": [x, 0, z], "components": [
                      {"class": "GroundSnap"}, {"class": "BoxCollider", "isTrigger": True, "size": [2 * reach + 14, 10, 2 * reach + 14], "center": [0, 2, 0]}]}
                  for name, x, z, reach in predators]
    if cfg.get("tutorial"):
        sx, sz, _ = cfg["start"]
        zones.append({"name": "TutorialMarker", "tag": "Box1", "layer": 2, "position": [sx, 0, sz + 6], "components": [
            {"class": "GroundSnap"}, {"class": "BoxCollider", "isTrigger": True, "size": [14, 6, 4], "center": [0, 1.5, 0]}]})
    if zones:
        objects.append({"name": "Zones", "children": zones})

    first, second = cfg["bgm"]
    objects.append({"name": "BGSounds", "children": [
        {"name": "Ambience", "components": [{"class": "AudioSource", "clip": first, "loop": True, "playOnAwake": True, "volume": 0.5}]},
        {"name": "Wind", "components": [{"class": "AudioSource", "clip": second, "loop": True, "playOnAwake": True, "volume": 0.3}]}]})
    objects.append({"name": "FleeSounds"})
    sounds = [{"name": "HitPrey", "components": [{"class": "AudioSource", "clip": "boar_hit", "volume": 0.9}]},
              {"name": "HitStag", "components": [{"class": "AudioSource", "clip": "animal_hit", "volume": 0.9}]},
              {"name": "HitBig", "components": [{"class": "AudioSource", "clip": "animal_hit", "volume": 1}]},
              {"name": "Scream", "components": [{"class": "AudioSource", "clip": "player_scream", "volume": 1}]},
              {"name": "Drums", "components": [{"class": "AudioSource", "clip": "game_over_sting", "volume": 0.8}]},
              {"name": "NightVisionClick", "components": [{"class": "AudioSource", "clip": "button_click"}]}]
    if cfg.get("lion_zones"):
        sounds.append({"name": "LionNear", "components": [{"class": "AudioSource", "clip": "lion_roar", "volume": 0.6}]})
    objects.append({"name": "Sounds", "children": sounds})
    objects.append({"name": "KCO", "components": [{"class": f"ScoreScriptLvl{n}", "counterText": "Hunter/HUD/KillPanel/Count", "bgSounds": "BGSounds"}]})
    pause = PAUSE[n]
    objects.append({"name": "LevelFlow", "components": [
        {"class": f"TimerLvl{n}", "startingTime": cfg["time"], "TimerTXT": "Hunter/HUD/TimerPanel/Time", "TimerPanel": "Hunter/HUD/TimerPanel"},
        {"class": pause, "pauseMenu": "Hunter/HUD/PausePanel", PAUSE_BACKGROUND[n]: "BGSounds", "fleeSound": "FleeSounds",
         **pause_fields(n, predators)},
        {"class": "EnableNightVision", "SpotLight": "Hunter/Camera/NightLight", "NightVisionSound": "Sounds/NightVisionClick"}]})
    sx, sz, syaw = cfg["start"]
    mapcam = cfg.get("mapcam", "MapCamLvl8")
    # MapCamLvl7 keeps 30 m ahead of the hunter: tilting back by as much keeps his marker
    # (30 m above him) in the middle.
    tilt = 90 + (round(math.degrees(math.atan2(30, 120 - 30)), 2) if mapcam == "MapCamLvl7" else 0)
    objects.append({"name": "MapCamera", "position": [sx, 120, sz], "rotation": [tilt, 0, 0], "components": [
        {"class": "Camera", "fieldOfView": 45, "depth": 2, "targetTexture": "map", "clearSky": False, "clearColor": [0.1, 0.14, 0.1, 1], "farClipPlane": 400},
        {"class": mapcam, "target": "Hunter"}]})

    gun = {"class": cfg["gunhit"], "range": 400, "fpscam": "/Hunter/Camera", "bloodFx": "/Effects/Blood", "impactEffect": "/Effects/Impact",
           "muzzleFlash": "/Hunter/Camera/Rifle/MuzzleFlash", "FireButton": "/Hunter/HUD/FireButton", "ReloadButton": "/Hunter/HUD/ReloadButton"}
    for field in GUN_SOUNDS[cfg["gunhit"]]:
        gun[field] = LEVEL_HIT_SOUNDS.get(n, {}).get(field, HIT_SOUNDS[field])
    hunter_add = [{"path": "", "components": [{"class": "GroundSnap"}, gun]}]
    if cfg.get("lion_zones"):
        first_lion = f"/Animals/{predators[0][0]}"
        hunter_add[0]["components"].append({"class": "LionSoundOnTrigger", "nearbyLionSound": "/Sounds/LionNear",
            "LionWarningImage": "/Overlay/LionWarning", "chaseSound": first_lion, "Lion": first_lion})
    if cfg.get("tutorial"):
        hunter_add[0]["components"].append({"class": "TutorialScript", "ZoomArrow": "/Overlay/ZoomArrow", "ZoomSliderArrow": "/Overlay/ZoomSliderArrow",
            "Fire": "/Overlay/Fire", "Reload": "/Overlay/Reload", "AmmoCount": "/Overlay/AmmoCount", "HandSlide": "/Overlay/HandSlide"})
    overrides = {
        "HUD/PauseButton": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.Pause")}},
        "HUD/PausePanel/Resume": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.Resume")}},
        "HUD/PausePanel/Restart": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.RestartLevel")}},
        "HUD/PausePanel/MainMenu": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.backToMainMenu")}},
        "HUD/NightVisionOn": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionEnable")}},
        "HUD/NightVisionOff": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionDisable")}},
        "HUD/KillPanel/Target": {"Text": {"text": f"/ {TARGETS[n]}"}},
        "HUD/TimerPanel/Time": {"Text": {"text": str(cfg["time"])}}}
    if n == 3:
        # Level 3's rifle runs its own button script in place of the prefab's.
        overrides["Camera/Rifle"] = {"buttons": {"enabled": False}}
        hunter_add.append({"path": "Camera/Rifle", "components": [{"class": "buttonScriptLvl3", "playerCam": "/Hunter/Camera",
            "FixedJoystick": "/Hunter/HUD/Joystick", "ScopeButton": "/Hunter/HUD/ScopeButton"}]})
    if 2 <= n <= 5:
        # These pause menus can also skip ahead to the next level.
        hunter_add.append({"path": "HUD/PausePanel", "children": [{"name": "NextLevel", "components": [
            rt((0.5, 0.5), (0, -235), (320, 76)), img((0.45, 0.36, 0.12, 0.95), "round"),
            {"class": "Button", "onClick": bind("/LevelFlow", f"{pause}.LoadLevel{n + 1}")}],
            "children": [label("Label", "NEXT LEVEL", 30, bold=True)]}]})
    objects.append({"prefab": "hunter", "name": "Hunter", "position": [sx, 0, sz], "rotation": [0, syaw, 0],
                    "overrides": overrides, "add": hunter_add})

    s = cfg["settings"]
    settings = {
        "sky": {"material": "sky", "_Rotation": s["sky_rot"], "top": s["sky_top"], "horizon": s["horizon"]},
        "light": {"direction": s["light_dir"], "color": s["light"], "ambient": s["ambient"]},
        "fog": {"color": s["fog"], "start": s["fog_range"][0], "end": s["fog_range"][1]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 1.2}}
    if zones:
        # Zones ignore shots (layer 2) and only the hunter may walk into them: an animal in one
        # would count as touching it, and a predator's touch is an attack.
        settings["physics"] = {"triggerOnly": {"Ignore Raycast": ["Player"]}}
    write(f"scenes/{n}Level.json", {"settings": settings, "objects": objects})


GAME_OVER_TEXT = {3: "The rhino was faster. Try the hunt again.", 6: "The lion found you first. Try the hunt again.",
                  7: "The bear had the last word. Try the hunt again."}


def outcome_screens(cfg):
    n = cfg["n"]
    winl, complete = WIN[n], f"LvlCompltL{n}"
    win = lambda call: [{"target": "/Screen", "call": f"{winl}.GoNxtLevel"}, {"target": "/Screen", "call": f"{complete}.{call}"}]
    seed = cfg["terrain"]["seed"]
    write(f"scenes/LevelCompleteL{n}.json", screen("LEVEL COMPLETE", f"{cfg['title']} is yours. Level {n + 1} is open.", (1, 0.85, 0.35, 1), [
        button("Next", "NEXT LEVEL", (0, 0), (0.2, 0.55, 0.3, 0.95), win(f"LoadLevel{n + 1}")),
        button("Restart", "PLAY AGAIN", (-165, -95), (0.2, 0.3, 0.45, 0.95), win("RestartLevel")),
        button("Menu", "MAIN MENU", (165, -95), (0.45, 0.2, 0.18, 0.95), win("backToMainMenu"))],
        [{"class": complete}, {"class": winl}, {"class": "CashManager", "CashText": "/UI/Cash/Value"}, {"class": "SaveLvlCash"}],
        "level_complete_jingle", seed + 1, cash=True))
    timeover = TIME_OVER[n]
    write(f"scenes/TimeOverL{n}.json", screen("TIME OVER", f"Night fell on {cfg['title']}. Try the hunt again.", (0.95, 0.45, 0.3, 1), [
        button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"{timeover}.RestartLevel")),
        button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"{timeover}.backToMainMenu"))],
        [{"class": timeover, "WesternMusic": "/Music"}], "game_over_sting", seed + 2))
    if n in GAME_OVER:
        gameover = GAME_OVER[n]
        write(f"scenes/GameOverL{n}.json", screen("GAME OVER", GAME_OVER_TEXT[n], (0.9, 0.2, 0.15, 1), [
            button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"{gameover}.RestartLevel{n}")),
            button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"{gameover}.MainMenu"))],
            [{"class": gameover}], "game_over_sting", seed + 3))


for cfg in LEVELS:
    build_level(cfg)
    outcome_screens(cfg)
