"""Levels 11 to 15: the last hunts of the campaign, each a landscape of its own where prey and
predators share the ground, with their level-complete, time-over and game-over screens.

Every level is one row of LEVELS; build_level turns a row into the play scene. Animals stand
where the row puts them; the dressing keeps clear of them and of the lane from each of their
"stand" points (a place beyond every animal's reach from which the hunter has a clear shot),
so a careful hunter can always take them one at a time. Run from the repository root:
python3 scripts/levels/levels_11_15.py
"""
from common import *

# Tag, health and whether it hunts the hunter: the same for every level that writes these
# prefabs; a level that needs another tag or health says so in the instance's overrides.
NATURAL = {
    "boar": ("Enemy", 3, False), "stag": ("EnemyStag", 3, False), "zebra": ("Enemy", 3, False),
    "fox": ("Fox", 3, True), "lion": ("Lion", 3, True), "bear": ("Bear", 3, True),
    "wolf": ("Wolf", 3, True), "elephant": ("Elephant", 3, True), "rhino": ("Rhino", 3, True),
    "croc": ("Croc", 3, True),
}
FLEE = {"boar": "BoarFlee", "stag": "StagFlee"}  # everything else flees at a gallop

# One row per level. Animals: (kind, x, z, yaw, role, reach, health, stand (x, z) or None);
# role "prey" flees within reach, "predator" charges within reach.
LEVELS = [
    dict(n=11, title="Golden Savanna", gunhit="GunHitLionLvl6", time=210,
         sounds={"Enemy": "deathSound", "EnemyStag": "deathSound", "Lion": "deathSoundLion"},
         terrain=dict(size=[240, 14, 240], seed=111, hilliness=0.45, flatCenter=0.55, color=[0.62, 0.58, 0.3, 1]),
         trees=(55, 0.15), rocks=30, bushes=70, bush_color=[0.45, 0.47, 0.2, 1],
         settings=dict(sky_top=[0.36, 0.52, 0.8, 1], horizon=[0.98, 0.8, 0.55, 1], light_dir=[-0.7, -0.45, 0.3],
                       light=[1, 0.86, 0.62, 1], ambient=[0.46, 0.42, 0.38, 1], fog=[0.93, 0.8, 0.6, 1], fog_range=(70, 300), sky_rot=40),
         start=(0, -85, 0),
         animals=[("zebra", -24, -30, 30, "prey", 20, 2, (-24, -62)),
                  ("zebra", 30, 5, 200, "prey", 20, 2, (62, 5)),
                  ("stag", -45, 30, 120, "prey", 24, 2, (-45, -4)),
                  ("stag", 50, 55, 250, "prey", 24, 2, (50, 20)),
                  ("lion", 5, 45, 180, "predator", 24, 3, (5, 10))],
         lion_zones=True, bgm=("birds_ambience", "wind_ambience")),
    dict(n=12, title="Misty Pinewood", gunhit="GunHitLvl7", time=200,
         sounds={"Bear": "deathSoundBear", "EnemyStag": "deathSound"},
         terrain=dict(size=[220, 22, 220], seed=1212, hilliness=0.75, flatCenter=0.5, color=[0.27, 0.4, 0.22, 1]),
         trees=(190, 0.85), rocks=45, bushes=50, bush_color=[0.2, 0.36, 0.17, 1],
         settings=dict(sky_top=[0.5, 0.57, 0.64, 1], horizon=[0.8, 0.83, 0.85, 1], light_dir=[-0.3, -0.7, 0.5],
                       light=[0.86, 0.9, 0.95, 1], ambient=[0.5, 0.53, 0.57, 1], fog=[0.72, 0.76, 0.79, 1], fog_range=(25, 150), sky_rot=200),
         start=(0, -80, 0),
         animals=[("stag", -30, -35, 60, "prey", 24, 2, (-30, -65)),
                  ("stag", 35, -10, 300, "prey", 24, 2, (35, -42)),
                  ("stag", -10, 50, 170, "prey", 24, 2, (-44, 50)),
                  ("bear", 30, 40, 210, "predator", 27, 4, (65, 40)),
                  ("bear", -45, 15, 90, "predator", 27, 4, (-45, 52))],
         lion_zones=False, bgm=("wind_ambience", "birds_ambience")),
    dict(n=13, title="Crocodile Marsh", gunhit="GunHitLvl10", time=200,
         sounds={"Enemy": "boarDeathSound", "Croc": "crocDeathSound"},
         terrain=dict(size=[200, 8, 200], seed=1313, hilliness=0.3, flatCenter=0.65, color=[0.33, 0.42, 0.24, 1]),
         trees=(90, 0.3), rocks=20, bushes=120, bush_color=[0.28, 0.4, 0.18, 1],
         settings=dict(sky_top=[0.45, 0.58, 0.66, 1], horizon=[0.78, 0.84, 0.76, 1], light_dir=[-0.2, -0.9, 0.3],
                       light=[1, 0.97, 0.85, 1], ambient=[0.44, 0.5, 0.44, 1], fog=[0.66, 0.74, 0.64, 1], fog_range=(30, 170), sky_rot=120),
         start=(0, -75, 0),
         animals=[("boar", -25, -30, 20, "prey", 22, 2, (-25, -60)),
                  ("boar", 28, -15, 250, "prey", 22, 2, (60, -15)),
                  ("boar", -35, 35, 140, "prey", 22, 2, (-66, 35)),
                  ("croc", 0, 10, 180, "predator", 22, 3, (0, -22)),
                  ("croc", 35, 40, 220, "predator", 22, 3, (68, 40)),
                  ("croc", -5, 55, 160, "predator", 22, 3, (-5, 87))],
         lion_zones=False, water=True, bgm=("birds_ambience", "wind_ambience")),
    dict(n=14, title="Dusk Plains", gunhit="GunHitLvl8", time=190,
         sounds={"Lion": "deathSoundLion", "Elephant": "deathSoundElephant"},
         terrain=dict(size=[260, 18, 260], seed=1414, hilliness=0.55, flatCenter=0.5, color=[0.55, 0.47, 0.28, 1]),
         trees=(70, 0.1), rocks=55, bushes=60, bush_color=[0.4, 0.4, 0.2, 1],
         settings=dict(sky_top=[0.17, 0.2, 0.42, 1], horizon=[0.93, 0.5, 0.33, 1], light_dir=[-0.85, -0.25, 0.2],
                       light=[1, 0.62, 0.42, 1], ambient=[0.3, 0.27, 0.33, 1], fog=[0.55, 0.38, 0.35, 1], fog_range=(40, 220), sky_rot=300),
         start=(0, -95, 0),
         animals=[("elephant", -40, -35, 45, "prey", 26, 3, (-40, -70)),
                  ("elephant", 45, 10, 270, "prey", 26, 3, (80, 10)),
                  ("lion", 5, 5, 0, "predator", 30, 3, (5, -35)),
                  ("lion", -40, 50, 140, "predator", 30, 3, (-40, 10)),
                  ("lion", 40, 65, 200, "predator", 30, 3, (78, 65))],
         lion_zones=True, bgm=("wind_ambience", "birds_ambience")),
    dict(n=15, title="Moonlit Wilds", gunhit="GunHitLvlC1", time=240,
         sounds={"Rhino": "deathSound", "Elephant": "deathSoundElephant", "Fox": "deathSoundFox"},
         terrain=dict(size=[280, 24, 280], seed=1515, hilliness=0.7, flatCenter=0.5, color=[0.22, 0.3, 0.2, 1]),
         trees=(150, 0.55), rocks=50, bushes=80, bush_color=[0.17, 0.27, 0.14, 1],
         settings=dict(sky_top=[0.03, 0.05, 0.13, 1], horizon=[0.16, 0.2, 0.33, 1], light_dir=[0.4, -0.6, 0.5],
                       light=[0.55, 0.62, 0.85, 1], ambient=[0.2, 0.22, 0.3, 1], fog=[0.09, 0.11, 0.18, 1], fog_range=(30, 190), sky_rot=10),
         start=(0, -100, 0),
         animals=[("fox", -30, -45, 30, "prey", 20, 2, (-30, -72)),
                  ("fox", 40, -25, 300, "prey", 20, 2, (70, -25)),
                  ("fox", -60, 25, 100, "prey", 20, 2, (-88, 25)),
                  ("rhino", 10, 0, 180, "predator", 32, 3, (10, -44)),
                  ("rhino", 55, 45, 230, "predator", 32, 3, (55, 0)),
                  ("elephant", -25, 60, 150, "predator", 34, 4, (-25, 14)),
                  ("elephant", 25, 85, 200, "predator", 34, 4, (64, 85))],
         lion_zones=False, bgm=("wind_ambience", "birds_ambience")),
]


def segment_distance2(p, a, b):
    ax, az = a; bx, bz = b; px, pz = p
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / (dx * dx + dz * dz or 1)))
    cx, cz = ax + t * dx, az + t * dz
    return (px - cx) ** 2 + (pz - cz) ** 2


def check_stands(cfg):
    """Every stand point must be out of reach of every animal, or the shot plan falls apart."""
    for kind, x, z, _, _, reach, _, stand in cfg["animals"]:
        if stand is None: continue
        for other in cfg["animals"]:
            ox, oz, oreach = other[1], other[2], other[5]
            d2 = (stand[0] - ox) ** 2 + (stand[1] - oz) ** 2
            if d2 <= (oreach + 4) ** 2:
                raise SystemExit(f"level {cfg['n']}: the stand for the {kind} at ({x}, {z}) is within reach of the {other[0]} at ({ox}, {oz})")


def dressing(cfg, rnd):
    half = cfg["terrain"]["size"][0] / 2 - 8
    points = [(a[1], a[2]) for a in cfg["animals"]] + [cfg["start"][:2]]
    lanes = [((a[7][0], a[7][1]), (a[1], a[2])) for a in cfg["animals"] if a[7]]
    lanes.append((cfg["start"][:2], cfg["start"][:2]))
    taken = list(points)

    sx, sz = cfg["start"][:2]

    def free(x, z, gap):
        # The first view of the level is open country, not a trunk.
        if (x - sx) ** 2 + (z - sz) ** 2 < 15 * 15: return False
        if any((x - a) ** 2 + (z - b) ** 2 < gap * gap for a, b in taken): return False
        return all(segment_distance2((x, z), a, b) > 16 for a, b in lanes)

    out = []
    count, pine_share = cfg["trees"]
    n = tries = 0
    while n < count and tries < 20000:
        tries += 1
        x, z = rnd.uniform(-half, half), rnd.uniform(-half, half)
        if not free(x, z, 7): continue
        taken.append((x, z)); n += 1
        kind = "pine" if rnd.random() < pine_share else "oak"
        s = rnd.uniform(0.8, 1.4)
        out.append({"prefab": kind, "name": f"{kind.capitalize()}{n}", "position": [round(x, 2), 0, round(z, 2)],
                    "rotation": [0, round(rnd.uniform(0, 360)), 0], "scale": [round(s, 2)] * 3})
    scatter_rocks_and_bushes(cfg, rnd, half, free, taken, out)
    return {"name": "Dressing", "children": out}


def overlay(cfg):
    """The level's own screen overlay: the scratch of an attack and the lion warning."""
    children = [attack_scratch()]
    if cfg["lion_zones"]:
        children.append(lion_warning())
    return {"name": "Overlay", "components": [{"class": "Canvas", "sortOrder": 1}], "children": children}


def build_level(cfg):
    n = cfg["n"]
    check_stands(cfg)
    rnd = random.Random(n * 7919)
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
    if cfg.get("water"):
        # Shallow pools between the reeds: flat dressing, nothing walks or shoots through them.
        pools = [(-50, -5, 26, 14), (55, 70, 30, 18), (-60, 70, 22, 16), (60, -55, 24, 12)]
        objects.append({"name": "Pools", "children": [
            {"name": f"Pool{i}", "position": [x, 0, z], "scale": [w, 1, d], "components": [
                {"class": "GroundSnap", "offset": 0.12}, {"class": "MeshRenderer", "mesh": "plane", "color": [0.2, 0.33, 0.36, 1], "castShadows": False}]}
            for i, (x, z, w, d) in enumerate(pools)]})
    objects.append({"name": "Effects", "children": [blood, impact]})
    for kind in kinds:
        objects.append(carcass(f"{kind.capitalize()}Carcass", kind, f"ScoreCountLvl{n}"))

    animals = {"name": "Animals", "children": []}
    bars = {"name": "Bars", "components": [{"class": "Canvas", "sortOrder": -1}], "children": []}
    counts = {}
    first_predator = None
    predators = []
    for i, (kind, x, z, yaw, role, reach, health, _) in enumerate(cfg["animals"], 1):
        counts[kind] = counts.get(kind, 0) + 1
        name = f"{kind.capitalize()}{counts[kind]}"
        path = f"/Animals/{name}"
        tag = NATURAL[kind][0]
        if role == "prey":
            mover = {"class": FLEE.get(kind, "EnemyFlee"), "Player": "/Hunter", "EnemyDistRun": reach, "Multiplier": 2}
            add = [{"path": "", "components": [mover]}]
        else:
            first_predator = first_predator or path
            predators.append((name, x, z, reach))
            mover = {"class": f"FollowScriptL{n}", "Player": "/Hunter", "EnemyDistRun": reach,
                     "ChaseSound": path, "AttckdScratchImage": "/Overlay/Scratch", "PlayerScream": "/Sounds/Scream",
                     "BackgrndSounds": "/BGSounds/Ambience", "AttackdSound": f"{path}/AttackSound"}
            add = [{"path": "", "components": [mover], "children": [
                {"name": "AttackSound", "components": [{"class": "AudioSource", "clip": ANIMALS[kind]["sound"], "spatial": True,
                                                       "minDistance": 4, "maxDistance": 50, "volume": 1}]}]}]
        animals["children"].append({"prefab": f"animal_{kind}", "name": name, "tag": tag,
            "position": [x, 0, z], "rotation": [0, yaw, 0],
            "overrides": {"": {"EnemyScript": {"health": health, "Deadbody": f"/{kind.capitalize()}Carcass", "slider": f"/Bars/Bar{i}"},
                               "Animation": {"clip": "idleEat" if role == "prey" else "idleLookAround"}}},
            "add": add})
        bars["children"].append(health_bar(i, path, health, ANIMALS[kind]["bar"]))
    objects += [animals, bars, overlay(cfg)]

    if cfg["lion_zones"]:
        # Warning zones around the lions' ground; on the ray-ignoring layer so shots pass through.
        objects.append({"name": "WarningZones", "children": [
            {"name": f"Zone{name}", "tag": "LionSoundTrigger", "layer": 2, "position": [x, 0, z], "components": [
                {"class": "BoxCollider", "isTrigger": True, "size": [2 * reach + 16, 8, 2 * reach + 16], "center": [0, 2, 0]}]}
            for name, x, z, reach in predators]})

    first, second = cfg["bgm"]
    objects.append({"name": "BGSounds", "children": [
        {"name": "Ambience", "components": [{"class": "AudioSource", "clip": first, "loop": True, "playOnAwake": True, "volume": 0.5}]},
        {"name": "Wind", "components": [{"class": "AudioSource", "clip": second, "loop": True, "playOnAwake": True, "volume": 0.3}]}]})
    objects.append({"name": "FleeSounds"})
    hit_sounds = [{"name": "HitPrey", "components": [{"class": "AudioSource", "clip": "boar_hit", "volume": 0.9}]},
                  {"name": "HitBig", "components": [{"class": "AudioSource", "clip": "animal_hit", "volume": 0.9}]},
                  {"name": "HitFox", "components": [{"class": "AudioSource", "clip": "animal_hit", "volume": 0.7}]},
                  {"name": "Scream", "components": [{"class": "AudioSource", "clip": "player_scream", "volume": 1}]},
                  {"name": "NightVisionClick", "components": [{"class": "AudioSource", "clip": "button_click"}]}]
    if cfg["lion_zones"]:
        hit_sounds.append({"name": "LionNear", "components": [{"class": "AudioSource", "clip": "lion_roar", "volume": 0.6}]})
    objects.append({"name": "Sounds", "children": hit_sounds})
    objects.append({"name": "KCO", "components": [{"class": f"ScoreScriptLvl{n}", "counterText": "Hunter/HUD/KillPanel/Count", "bgSounds": "BGSounds"}]})
    target = level_target(n)
    objects.append({"name": "LevelFlow", "components": [
        {"class": f"TimerLvl{n}", "startingTime": cfg["time"], "TimerTXT": "Hunter/HUD/TimerPanel/Time", "TimerPanel": "Hunter/HUD/TimerPanel"},
        {"class": f"PausescriptLvl{n}", "pauseMenu": "Hunter/HUD/PausePanel", "BGSounds": "BGSounds", "fleeSound": "FleeSounds",
         "PredatorChaseSound": first_predator, "PredatorAttackSound": f"{first_predator}/AttackSound", "PlayerScreamSound": "Sounds/Scream"},
        {"class": "EnableNightVision", "SpotLight": "Hunter/Camera/NightLight", "NightVisionSound": "Sounds/NightVisionClick"}]})
    objects.append({"name": "MapCamera", "position": [cfg["start"][0], 120, cfg["start"][1]], "rotation": [90, 0, 0], "components": [
        {"class": "Camera", "fieldOfView": 45, "depth": 2, "targetTexture": "map", "clearSky": False, "clearColor": [0.1, 0.14, 0.1, 1], "farClipPlane": 400},
        {"class": "MapCamLvl8", "target": "Hunter"}]})

    pause = f"PausescriptLvl{n}"
    sound_paths = {"deathSound": "/Sounds/HitPrey", "boarDeathSound": "/Sounds/HitPrey", "deathSoundFox": "/Sounds/HitFox"}
    gun = {"class": cfg["gunhit"], "range": 400, "fpscam": "/Hunter/Camera", "bloodFx": "/Effects/Blood", "impactEffect": "/Effects/Impact",
           "muzzleFlash": "/Hunter/Camera/Rifle/MuzzleFlash", "FireButton": "/Hunter/HUD/FireButton", "ReloadButton": "/Hunter/HUD/ReloadButton"}
    for field in sorted(set(cfg["sounds"].values())):
        gun[field] = sound_paths.get(field, "/Sounds/HitBig")
    hunter_add = [{"class": "GroundSnap"}, gun]
    if cfg["lion_zones"]:
        hunter_add.append({"class": "LionSoundOnTrigger", "nearbyLionSound": "/Sounds/LionNear", "LionWarningImage": "/Overlay/LionWarning",
                           "chaseSound": first_predator, "Lion": first_predator})
    sx, sz, syaw = cfg["start"]
    objects.append({"prefab": "hunter", "name": "Hunter", "position": [sx, 0, sz], "rotation": [0, syaw, 0],
      "overrides": {
        "HUD/PauseButton": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.Pause")}},
        "HUD/PausePanel/Resume": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.Resume")}},
        "HUD/PausePanel/Restart": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.RestartLevel")}},
        "HUD/PausePanel/MainMenu": {"Button": {"onClick": bind("/LevelFlow", f"{pause}.backToMainMenu")}},
        "HUD/NightVisionOn": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionEnable")}},
        "HUD/NightVisionOff": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionDisable")}},
        "HUD/KillPanel/Target": {"Text": {"text": f"/ {target}"}},
        "HUD/TimerPanel/Time": {"Text": {"text": str(cfg["time"])}}},
      "add": [{"path": "", "components": hunter_add}]})

    s = cfg["settings"]
    settings = {
        "sky": {"material": "sky", "_Rotation": s["sky_rot"], "top": s["sky_top"], "horizon": s["horizon"]},
        "light": {"direction": s["light_dir"], "color": s["light"], "ambient": s["ambient"]},
        "fog": {"color": s["fog"], "start": s["fog_range"][0], "end": s["fog_range"][1]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 1.2}}
    if cfg["lion_zones"]:
        # Only the hunter sets the zones off: a lion's attack volume inside one must not.
        settings["physics"] = {"triggerOnly": {"Ignore Raycast": ["Player"]}}
    write(f"scenes/{n}Level.json", {"settings": settings, "objects": objects})


# Kill targets as the level catalogue has them (progress/levels.cpp).
TARGETS = {11: 3, 12: 3, 13: 4, 14: 4, 15: 5}
def level_target(n):
    return TARGETS[n]


def outcome_screens(cfg):
    n = cfg["n"]
    winl = f"WinL{n}"
    complete = f"LvlCompltL{n}"
    win = lambda call: [{"target": "/Screen", "call": f"{winl}.GoNxtLevel"}, {"target": "/Screen", "call": f"{complete}.{call}"}]
    if n < 15:
        buttons = [button("Next", "NEXT LEVEL", (0, 0), (0.2, 0.55, 0.3, 0.95), win(f"LoadLevel{n + 1}")),
                   button("Restart", "PLAY AGAIN", (-165, -95), (0.2, 0.3, 0.45, 0.95), win("RestartLevel")),
                   button("Menu", "MAIN MENU", (165, -95), (0.45, 0.2, 0.18, 0.95), win("backToMainMenu"))]
        subtitle = f"{cfg['title']} is yours. Level {n + 1} is open."
    else:
        buttons = [button("Menu", "MAIN MENU", (0, 0), (0.2, 0.55, 0.3, 0.95), win("backToMainMenu")),
                   button("Restart", "PLAY AGAIN", (0, -95), (0.2, 0.3, 0.45, 0.95), win("RestartLevel"))]
        subtitle = "The last hunt of the campaign is done."
    write(f"scenes/LevelCompleteL{n}.json", screen("LEVEL COMPLETE", subtitle, (1, 0.85, 0.35, 1), buttons,
        [{"class": complete}, {"class": winl}, {"class": "CashManager", "CashText": "/UI/Cash/Value"}, {"class": "SaveLvlCash"}],
        "level_complete_jingle", cfg["terrain"]["seed"] + 1, cash=True))
    write(f"scenes/TimeOverL{n}.json", screen("TIME OVER", f"Night fell on {cfg['title']}. Try the hunt again.", (0.95, 0.45, 0.3, 1), [
        button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"TimeOverL{n}.RestartLevel")),
        button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"TimeOverL{n}.backToMainMenu"))],
        [{"class": f"TimeOverL{n}", "WesternMusic": "/Music"}], "game_over_sting", cfg["terrain"]["seed"] + 2))
    write(f"scenes/GameOverL{n}.json", screen("GAME OVER", "The hunter became the hunted.", (0.9, 0.2, 0.15, 1), [
        button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"GameOverScriptLvl{n}.RestartLevel{n}")),
        button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"GameOverScriptLvl{n}.MainMenu"))],
        [{"class": f"GameOverScriptLvl{n}"}], "game_over_sting", cfg["terrain"]["seed"] + 3))


for cfg in LEVELS:
    build_level(cfg)
    outcome_screens(cfg)
