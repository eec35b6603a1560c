"""Levels 8, 9, 10 and chapter C's first level, with their outcome screens.

8: a golden savanna where lions and elephants charge; 9: a pine forest at night with a wolf
pack; 10: a humid river valley with boars on the banks and crocodiles in the reeds; C1: the
dark jungle at dusk, rhinos, elephants and foxes, the longest hunt. Each level keeps a clear
line of fire from a few open glades ("stands") to its animals, so a careful hunter can shoot
from outside a predator's charge range.
"""
from common import *

# One prefab per animal kind; a level sets the tag and health its shot component expects
# through the instance's overrides.
KIND_TAGS = {"boar": "Enemy", "lion": "Lion", "elephant": "Elephant", "wolf": "Wolf",
             "croc": "Croc", "rhino": "Rhino", "fox": "Fox"}
PREDATORS = {"lion", "elephant", "wolf", "croc", "rhino", "fox"}


def write_animal_prefabs():
    for kind, tag in KIND_TAGS.items():
        write(f"prefabs/animal_{kind}.json", animal_prefab(kind, tag, 3, predator=kind in PREDATORS))


def near_segment(x, z, a, b, gap):
    (ax, az), (bx, bz) = a, b
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz or 1)))
    px, pz = ax + t * dx, az + t * dz
    return (x - px) ** 2 + (z - pz) ** 2 < gap * gap


class Dresser:
    """Scatters trees, rocks and bushes, away from the animals, the stands and the lines of fire
    between them."""

    def __init__(self, seed, half, keep_clear, corridors):
        self.rng = random.Random(seed)
        self.half = half
        self.taken = list(keep_clear)  # (x, z, radius)
        self.corridors = corridors      # ((x, z), (x, z))
        self.children = []

    def spot(self, gap, corridor_gap):
        for _ in range(200):
            x = self.rng.uniform(-self.half + 6, self.half - 6)
            z = self.rng.uniform(-self.half + 6, self.half - 6)
            if any((x - a) ** 2 + (z - b) ** 2 < (max(gap, r)) ** 2 for a, b, r in self.taken): continue
            if any(near_segment(x, z, a, b, corridor_gap) for a, b in self.corridors): continue
            return x, z
        return None

    def scatter(self, prefab, count, gap, scale, squash=1.0, corridor_gap=4.0):
        for _ in range(count):
            p = self.spot(gap, corridor_gap)
            if p is None: return
            x, z = p
            self.taken.append((x, z, gap))
            s = self.rng.uniform(*scale)
            self.children.append({"prefab": prefab, "name": f"{prefab.capitalize()}{len(self.children)}",
                                  "position": [round(x, 2), 0, round(z, 2)], "rotation": [0, round(self.rng.uniform(0, 360)), 0],
                                  "scale": [round(s, 2), round(s * squash, 2), round(s, 2)]})


def overlay_canvas(warnings):
    """The level's own overlay: the red scratch of a predator's attack and its warning banners."""
    children = [dict(fill("Scratch", (0.55, 0.02, 0.02, 0.5)), active=False)]
    for name, caption in warnings:
        children.append({"name": name, "active": False, "components": [rt((0.5, 1), (0, -135), (560, 62)),
                         img((0.55, 0.08, 0.04, 0.78), "round", False)],
                         "children": [label("Text", caption, 30, box=(540, 50), color=(1, 0.9, 0.75, 1), bold=True)]})
    return {"name": "Overlay", "components": [{"class": "Canvas", "sortOrder": 1}], "children": children}


def sound(name, clip, volume=0.9, loop=False, play=False):
    d = {"class": "AudioSource", "clip": clip, "volume": volume}
    if loop: d["loop"] = True
    if play: d["playOnAwake"] = True
    return {"name": name, "components": [d]}


def build_level(lv):
    """lv: the level's description (see the four below). Returns the scene's objects."""
    half = lv["size"] / 2
    animals = lv["animals"]
    keep = [(lv["start"][0], lv["start"][1], 12)] + [(a["at"][0], a["at"][1], 9) for a in animals]
    keep += [(s[0], s[1], 5) for a in animals for s in [a["stand"]]]
    corridors = [(a["stand"], a["at"]) for a in animals]
    dresser = Dresser(lv["seed"], half, keep, corridors)
    for prefab, count, gap, scale, squash in lv["dressing"]:
        dresser.scatter(prefab, count, gap, scale, squash)

    objects = [{"name": "Terrain", "position": [-half, 0, -half], "layer": 11, "components": [
        {"class": "Terrain", "size": [lv["size"], lv["height"], lv["size"]], "resolution": 129, "seed": lv["seed"],
         "hilliness": lv["hilliness"], "flatCenter": lv["flatCenter"], "color": lv["ground"]},
        {"class": "TerrainCollider"}, {"class": "MeshRenderer", "mesh": "terrain", "color": lv["ground"], "castShadows": False}]}]
    objects.append({"name": "Dressing", "children": dresser.children + lv.get("extra_dressing", [])})
    objects.append({"name": "Effects", "children": [blood, impact]})

    kinds = sorted({a["kind"] for a in animals})
    for kind in kinds:
        objects.append(carcass(f"{kind.capitalize()}Carcass", kind, lv["scoreCount"]))

    group = {"name": "Animals", "children": []}
    bars = {"name": "Bars", "components": [{"class": "Canvas", "sortOrder": -1}], "children": []}
    for i, a in enumerate(animals, 1):
        path = f"/Animals/{a['name']}"
        x, z = a["at"]
        kind = a["kind"]
        behaviour = dict(a["behaviour"])
        behaviour["Player"] = "/Hunter"
        group["children"].append({"prefab": f"animal_{kind}", "name": a["name"], "tag": KIND_TAGS[kind],
            "position": [x, 0, z], "rotation": [0, a.get("yaw", 0), 0],
            "overrides": {"": {"EnemyScript": {"Deadbody": f"/{kind.capitalize()}Carcass", "slider": f"/Bars/Bar{i}", "health": a["health"]},
                               "Animation": {"clip": a.get("clip", "idle")}}},
            "add": [{"path": "", "components": [behaviour]}]})
        bars["children"].append(health_bar(i, path, a["health"], ANIMALS[kind]["bar"]))
    objects += [group, bars, overlay_canvas(lv.get("warnings", []))]

    for zone in lv.get("zones", []):
        # On "Ignore Raycast": a warning zone must never stop a bullet.
        objects.append({"name": zone["name"], "tag": zone["tag"], "layer": 2, "position": [zone["at"][0], 0, zone["at"][1]],
                        "components": [{"class": "GroundSnap"}, {"class": "BoxCollider", "isTrigger": True,
                                       "size": [zone["size"], 12, zone["size"]], "center": [0, 3, 0]}]})

    objects.append({"name": "BGSounds", "children": lv["ambience"]})
    if lv.get("fleeSounds"):
        objects.append({"name": "FleeSounds", "children": lv["fleeSounds"]})
    objects.append({"name": "Sounds", "children": lv["sounds"] + [
        {"name": "NightVisionClick", "components": [{"class": "AudioSource", "clip": "button_click"}]}]})

    kco = {"class": f"ScoreScript{lv['member']}", "counterText": "Hunter/HUD/KillPanel/Count"}
    if lv.get("bgSounds", True): kco["bgSounds"] = "BGSounds"
    objects.append({"name": "KCO", "components": [kco]})
    pause = dict(lv["pause"])
    pause["class"] = lv["pauseClass"]
    pause["pauseMenu"] = "Hunter/HUD/PausePanel"
    flow = [{"class": lv["timerClass"], "startingTime": lv["time"], "TimerTXT": "Hunter/HUD/TimerPanel/Time", "TimerPanel": "Hunter/HUD/TimerPanel"},
            pause,
            {"class": "EnableNightVision", "SpotLight": "Hunter/Camera/NightLight", "NightVisionSound": "Sounds/NightVisionClick"}]
    objects.append({"name": "LevelFlow", "components": flow + lv.get("flow_extra", [])})
    objects.append({"name": "MapCamera", "position": [lv["start"][0], 110, lv["start"][1]], "rotation": [90, 0, 0], "components": [
        {"class": "Camera", "fieldOfView": 45, "depth": 2, "targetTexture": "map", "clearSky": False, "clearColor": lv["mapColor"], "farClipPlane": 400},
        {"class": lv["mapCam"], "target": "Hunter"}]})

    pc = lv["pauseClass"]
    gun = dict(lv["gun"])
    gun.update({"range": 400, "fpscam": "/Hunter/Camera", "bloodFx": "/Effects/Blood", "impactEffect": "/Effects/Impact",
                "muzzleFlash": "/Hunter/Camera/Rifle/MuzzleFlash", "FireButton": "/Hunter/HUD/FireButton", "ReloadButton": "/Hunter/HUD/ReloadButton"})
    overrides = {
        "HUD/PauseButton": {"Button": {"onClick": bind("/LevelFlow", f"{pc}.Pause")}},
        "HUD/PausePanel/Resume": {"Button": {"onClick": bind("/LevelFlow", f"{pc}.Resume")}},
        "HUD/PausePanel/Restart": {"Button": {"onClick": bind("/LevelFlow", f"{pc}.RestartLevel")}},
        "HUD/PausePanel/MainMenu": {"Button": {"onClick": bind("/LevelFlow", f"{pc}.backToMainMenu")}},
        "HUD/NightVisionOn": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionEnable")}},
        "HUD/NightVisionOff": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionDisable")}},
        "HUD/KillPanel/Target": {"Text": {"text": f"/ {lv['target']}"}},
        "HUD/TimerPanel/Time": {"Text": {"text": str(lv["time"])}}}
    adds = [{"path": "", "components": [{"class": "GroundSnap"}, gun] + lv.get("hunter_extra", [])}]
    if lv.get("buttons"):
        # The rifle's button script is the level's: switch the prefab's off, add the level's.
        overrides["Camera/Rifle"] = {"buttons": {"enabled": False}}
        adds.append({"path": "Camera/Rifle", "components": [dict(lv["buttons"], playerCam="/Hunter/Camera",
                     FixedJoystick="/Hunter/HUD/Joystick", ScopeButton="/Hunter/HUD/ScopeButton")]})
    sx, sz = lv["start"]
    objects.append({"prefab": "hunter", "name": "Hunter", "position": [sx, 0, sz], "rotation": [0, lv.get("startYaw", 0), 0],
                    "overrides": overrides, "add": adds})
    return objects


def predator(member, dist, chase=None, attack=None, background="/BGSounds/Wind", chase_field=None, attack_field=None, bg_field="BackgrndSounds"):
    d = {"class": member, "EnemyDistRun": dist, "AttckdScratchImage": "/Overlay/Scratch", "PlayerScream": "/Sounds/PlayerScream"}
    if chase_field: d[chase_field] = chase
    if attack_field: d[attack_field] = attack
    if bg_field and background: d[bg_field] = background
    return d


def animal(name, kind, at, stand, health, behaviour, yaw=0, clip="idle"):
    return {"name": name, "kind": kind, "at": at, "stand": stand, "health": health, "behaviour": behaviour, "yaw": yaw, "clip": clip}


def own_source(name):
    return f"/Animals/{name}"


# ---- Level 8: savanna, late afternoon -------------------------------------------------------
def lion8(name, at, stand, yaw):
    return animal(name, "lion", at, stand, 3, predator("FollowScriptLion", 28, own_source(name), "/Sounds/LionAttack",
                  chase_field="LionChaseSound", attack_field="LionAttackdSound"), yaw)
def elephant8(name, at, stand, yaw):
    return animal(name, "elephant", at, stand, 4, predator("FollowScriptElephant", 24, own_source(name), "/Sounds/ElephantAttack",
                  chase_field="ElephantChaseSound", attack_field="ElephantAttackdSound"), yaw, "idleLookAround")

level8 = {
    "id": "8", "member": "Lvl8", "scoreCount": "ScoreCountLvl8", "timerClass": "TimerLvl8", "pauseClass": "PausescriptLvl8",
    "target": 3, "time": 210, "size": 260, "height": 14, "seed": 23, "hilliness": 0.4, "flatCenter": 0.55,
    "ground": [0.62, 0.55, 0.3, 1], "mapColor": [0.25, 0.22, 0.1, 1], "mapCam": "MapCamLvl8", "start": (0, -105),
    "animals": [
        lion8("Lion1", (-38, -22), (-30, -64), 160),
        elephant8("Elephant1", (34, -38), (40, -76), 200),
        lion8("Lion2", (42, 48), (8, 24), 250),
        elephant8("Elephant2", (-46, 62), (-52, 20), 20),
    ],
    # Acacia-like flat crowns, few and far between; tall grass tufts.
    "dressing": [("oak", 38, 9, (1.1, 1.6), 0.7), ("rock", 22, 5, (0.7, 1.8), 0.7), ("bush", 70, 3, (0.8, 1.5), 0.8)],
    "zones": [{"name": "LionZone1", "tag": "LionSoundTrigger", "at": (-38, -22), "size": 74},
              {"name": "LionZone2", "tag": "LionSoundTrigger", "at": (42, 48), "size": 74}],
    "warnings": [("LionWarning", "A LION IS NEAR  -  STAY BACK")],
    "ambience": [sound("Birds", "birds_ambience", 0.4, True, True), sound("Wind", "wind_ambience", 0.5, True, True)],
    "sounds": [sound("LionAttack", "lion_roar", 1), sound("ElephantAttack", "elephant_trumpet", 1), sound("PlayerScream", "player_scream", 1),
               sound("LionHit", "animal_hit"), sound("ElephantHit", "elephant_trumpet", 0.7), sound("NearbyLion", "warning", 0.8)],
    "pause": {"BGSounds": "BGSounds", "LionChaseSound": "/Animals/Lion1", "LionAttackdSound": "/Sounds/LionAttack",
              "PlayerScreamSound": "/Sounds/PlayerScream", "ElephantChaseSound": "/Animals/Elephant1", "ElephantAttackSound": "/Sounds/ElephantAttack"},
    "gun": {"class": "GunHitLvl8", "deathSoundElephant": "/Sounds/ElephantHit", "deathSoundLion": "/Sounds/LionHit"},
    "hunter_extra": [{"class": "LionSoundOnTrigger", "nearbyLionSound": "/Sounds/NearbyLion", "LionWarningImage": "/Overlay/LionWarning",
                      "chaseSound": "/Animals/Lion1", "Lion": "/Animals/Lion1"}],
}
level8_settings = {
    "sky": {"material": "sky", "_Rotation": 40, "top": [0.36, 0.52, 0.78, 1], "horizon": [0.98, 0.8, 0.52, 1]},
    "light": {"direction": [-0.7, -0.45, 0.3], "color": [1, 0.84, 0.6, 1], "ambient": [0.48, 0.42, 0.36, 1]},
    "fog": {"color": [0.94, 0.8, 0.58, 1], "start": 70, "end": 290}}


# ---- Level 9: pine forest at night, a wolf pack ----------------------------------------------
def wolf9(name, member, chase_field, at, stand, yaw):
    return animal(name, "wolf", at, stand, 3, predator(member, 30, own_source(name), "/Sounds/WolfAttack",
                  chase_field=chase_field, attack_field="WolfAttackdSound", background="/BGSounds/Crickets"), yaw, "idleLookAround")

level9 = {
    "id": "9", "member": "Lvl9", "scoreCount": "ScoreCountLvl9", "timerClass": "TimerLvl9", "pauseClass": "PausescriptLvl9",
    "target": 3, "time": 200, "size": 220, "height": 20, "seed": 37, "hilliness": 0.7, "flatCenter": 0.35,
    "ground": [0.2, 0.3, 0.2, 1], "mapColor": [0.05, 0.08, 0.06, 1], "mapCam": "MapCamLvl9", "start": (0, -90),
    "animals": [
        wolf9("Wolf1", "FollowScriptWolf", "WolfChaseSound", (-30, -12), (-24, -52), 180),
        wolf9("Wolf2", "FollowScriptWolf2", "WolfChaseSound", (36, 14), (40, -26), 140),
        wolf9("Wolf3", "FollowScriptWolf3", "WolfChaseSound3", (4, 58), (2, 18), 200),
        wolf9("Wolf4", "FollowScriptWolf", "WolfChaseSound", (-48, 66), (-50, 26), 90),
    ],
    "dressing": [("pine", 150, 6, (0.9, 1.5), 1.0), ("oak", 25, 7, (0.8, 1.2), 1.0), ("rock", 30, 4, (0.6, 1.6), 0.8),
                 ("bush", 45, 3, (0.7, 1.3), 1.0)],
    "zones": [{"name": "WolfZone1", "tag": "WolfSoundTrigger", "at": (-30, -12), "size": 76},
              {"name": "WolfZone2", "tag": "WolfSoundTrigger", "at": (20, 50), "size": 80}],
    "warnings": [("WolfWarning", "WOLVES AHEAD  -  KEEP YOUR DISTANCE")],
    "ambience": [sound("Crickets", "wind_ambience", 0.3, True, True), sound("Howl", "wolf_howl", 0.25, False, True)],
    "sounds": [sound("WolfAttack", "wolf_howl", 1), sound("PlayerScream", "player_scream", 1), sound("WolfHit", "animal_hit")],
    "pause": {"BGSounds": "BGSounds", "WolfChaseSound1": "/Animals/Wolf1", "WolfChaseSound2": "/Animals/Wolf2",
              "WolfChaseSound3": "/Animals/Wolf3", "WolfattackdSound": "/Sounds/WolfAttack", "PlayerScreamSound": "/Sounds/PlayerScream"},
    "gun": {"class": "GunHitLvl9", "deathSoundWolf": "/Sounds/WolfHit"},
    # Once the goggles are on they stay on: the night is too dark to hunt without them.
    "buttons": {"class": "ButtonsLvl9", "NightVisionButton": "/Hunter/HUD/NightVisionOff"},
    "hunter_extra": [{"class": "WolfTriggerWarning", "WolfWarningImage": "/Overlay/WolfWarning", "WolfchaseSound": "/Animals/Wolf1",
                      "Wolf": "/Animals/Wolf1"}],
}
level9_settings = {
    "sky": {"material": "sky", "_Rotation": 200, "top": [0.02, 0.03, 0.08, 1], "horizon": [0.12, 0.15, 0.26, 1]},
    "light": {"direction": [0.3, -0.7, 0.5], "color": [0.42, 0.5, 0.75, 1], "ambient": [0.14, 0.16, 0.24, 1]},
    "fog": {"color": [0.06, 0.08, 0.14, 1], "start": 25, "end": 150}}


# ---- Level 10: river valley, boars on the banks, crocodiles in the water ---------------------
def boar10(name, at, stand, yaw):
    return animal(name, "boar", at, stand, 3, {"class": "BoarFlee", "EnemyDistRun": 20, "Multiplier": 2}, yaw, "idleEat")
def croc10(name, member, at, stand, yaw, chase_field=None):
    return animal(name, "croc", at, stand, 3, predator(member, 18, own_source(name), "/Sounds/CrocAttack",
                  chase_field=chase_field, attack_field="crocAttackdSound"), yaw, "idleStand")

river = [{"name": f"Water{i}", "position": [x, 0.35, z], "rotation": [0, yaw, 0], "scale": [w, 1, l],
          "components": [{"class": "MeshRenderer", "mesh": "plane", "color": [0.16, 0.32, 0.36, 1], "castShadows": False}]}
         for i, (x, z, yaw, w, l) in enumerate([(-70, 10, 80, 14, 70), (-18, 16, 95, 16, 50), (28, 8, 70, 15, 50), (74, 22, 60, 14, 60)])]
level10 = {
    "id": "10", "member": "Lvl10", "scoreCount": "ScoreCountLvl10", "timerClass": "TimerLvl10", "pauseClass": "PausescriptLvl10",
    "target": 2, "time": 180, "size": 240, "height": 12, "seed": 51, "hilliness": 0.35, "flatCenter": 0.7,
    "ground": [0.3, 0.44, 0.2, 1], "mapColor": [0.08, 0.14, 0.12, 1], "mapCam": "MapCam", "start": (0, -95),
    "animals": [
        boar10("Boar1", (-26, -30), (-22, -64), 30),
        boar10("Boar2", (30, -44), (34, -78), 300),
        boar10("Boar3", (52, 48), (20, 30), 120),
        boar10("Boar4", (-56, 54), (-30, 34), 210),
        croc10("Croc1", "FollowScriptLvl10", (-20, 8), (-18, -24), 170),
        croc10("Croc2", "FollowScriptLvl10C2", (30, 4), (36, -30), 200, "crocChaseSound2"),
        croc10("Croc3", "FollowScriptLvl10C3", (-66, 8), (-74, -26), 190, "crocChaseSound3"),
        croc10("Croc4", "FollowScriptLvl10C4", (74, 20), (80, -14), 150),
    ],
    "dressing": [("oak", 60, 7, (0.9, 1.4), 1.0), ("pine", 20, 7, (0.9, 1.2), 1.0), ("bush", 90, 3, (0.8, 1.6), 0.9),
                 ("rock", 18, 4, (0.6, 1.4), 0.7)],
    "extra_dressing": river,
    "ambience": [sound("Birds", "birds_ambience", 0.55, True, True), sound("Wind", "wind_ambience", 0.2, True, True)],
    "fleeSounds": [sound("BoarGrunt", "boar_grunt", 0.6)],
    "sounds": [sound("CrocAttack", "croc_bite", 1), sound("PlayerScream", "player_scream", 1), sound("BoarHit", "boar_hit"),
               sound("CrocHit", "animal_hit")],
    "pause": {"BGSounds": "BGSounds", "fleeSound": "FleeSounds", "crocChaseSound2": "/Animals/Croc2", "crocChaseSound3": "/Animals/Croc3",
              "crocAttackdSound": "/Sounds/CrocAttack", "PlayerScreamSound": "/Sounds/PlayerScream"},
    "gun": {"class": "GunHitLvl10", "boarDeathSound": "/Sounds/BoarHit", "crocDeathSound": "/Sounds/CrocHit"},
    "flow_extra": [{"class": "NormaTimeScaleLvl10"}],
}
level10_settings = {
    "sky": {"material": "sky", "_Rotation": 120, "top": [0.42, 0.55, 0.66, 1], "horizon": [0.8, 0.85, 0.8, 1]},
    "light": {"direction": [0.4, -0.75, 0.45], "color": [0.95, 0.95, 0.88, 1], "ambient": [0.44, 0.5, 0.48, 1]},
    "fog": {"color": [0.72, 0.8, 0.76, 1], "start": 35, "end": 200}}


# ---- C1: the dark jungle at dusk -------------------------------------------------------------
def rhino(name, at, stand, yaw):
    return animal(name, "rhino", at, stand, 3, predator("FollowScriptLC1", 34, own_source(name), "/Sounds/RhinoAttack",
                  chase_field="RhinoChase", attack_field="RhinoAttackdSound", bg_field=None), yaw, "idleEat")
def elephantC1(name, at, stand, yaw):
    return animal(name, "elephant", at, stand, 4, predator("FollowScriptElephantLC1", 30, own_source(name), "/Sounds/ElephantAttack",
                  chase_field="ElephantChaseSound", attack_field="ElephantAttackdSound", bg_field=None), yaw, "idleLookAround")
def fox(name, at, stand, yaw):
    return animal(name, "fox", at, stand, 2, predator("FollowScriptFoxLC1", 24, None, "/Sounds/FoxAttack",
                  attack_field="FoxAttackdSound", background="/BGSounds/Jungle", bg_field="BGSound"), yaw, "idle1")

levelC1 = {
    "id": "C1", "member": "LC1", "scoreCount": "ScoreCountLC1", "timerClass": "TimerLC1", "pauseClass": "PausescriptLC1",
    "target": 7, "time": 240, "size": 280, "height": 18, "seed": 77, "hilliness": 0.55, "flatCenter": 0.45,
    "ground": [0.18, 0.3, 0.14, 1], "mapColor": [0.04, 0.09, 0.05, 1], "mapCam": "MapCam", "start": (0, -115),
    "bgSounds": False,
    "animals": [
        fox("Fox1", (-22, -60), (-20, -92), 150),
        fox("Fox2", (28, -52), (30, -84), 220),
        rhino("Rhino1", (-50, -14), (-44, -62), 170),
        rhino("Rhino2", (56, -4), (62, -52), 200),
        fox("Fox3", (6, -2), (8, -34), 180),
        elephantC1("Elephant1", (-14, 60), (-16, 18), 160),
        rhino("Rhino3", (62, 70), (30, 36), 230),
        fox("Fox4", (-70, 52), (-72, 20), 120),
        elephantC1("Elephant2", (20, 100), (16, 62), 190),
    ],
    "dressing": [("pine", 90, 6, (1.0, 1.7), 1.1), ("oak", 90, 6, (1.0, 1.6), 1.0), ("bush", 120, 2.5, (0.9, 1.8), 1.0),
                 ("rock", 30, 4, (0.7, 1.8), 0.8)],
    "ambience": [sound("Jungle", "birds_ambience", 0.3, True, True), sound("Wind", "wind_ambience", 0.3, True, True)],
    "sounds": [sound("RhinoAttack", "rhino_snort", 1), sound("ElephantAttack", "elephant_trumpet", 1), sound("FoxAttack", "animal_hit", 1),
               sound("PlayerScream", "player_scream", 1), sound("RhinoHit", "rhino_snort", 0.7), sound("ElephantHit", "elephant_trumpet", 0.7),
               sound("FoxHit", "animal_hit")],
    "pause": {"RhinoChaseSound": "/Animals/Rhino1", "RhinoAttackdSound": "/Sounds/RhinoAttack", "ElephantChaseSound": "/Animals/Elephant1",
              "ElephantChaseSound2": "/Animals/Elephant2", "PlayerScreamSound": "/Sounds/PlayerScream"},
    "gun": {"class": "GunHitLvlC1", "deathSound": "/Sounds/RhinoHit", "deathSoundElephant": "/Sounds/ElephantHit", "deathSoundFox": "/Sounds/FoxHit"},
}
levelC1_settings = {
    "sky": {"material": "sky", "_Rotation": 300, "top": [0.08, 0.07, 0.18, 1], "horizon": [0.62, 0.3, 0.22, 1]},
    "light": {"direction": [-0.8, -0.25, 0.4], "color": [0.85, 0.5, 0.38, 1], "ambient": [0.2, 0.18, 0.24, 1]},
    "fog": {"color": [0.22, 0.16, 0.2, 1], "start": 30, "end": 170}}


# ---- Outcome screens -------------------------------------------------------------------------
def level_complete(n, nxt_caption, subtitle, seed):
    win = lambda call: [{"target": "/Screen", "call": f"WinL{n}.GoNxtLevel"}, {"target": "/Screen", "call": call}]
    return screen("LEVEL COMPLETE", subtitle, (1, 0.85, 0.35, 1), [
        button("Next", nxt_caption, (0, 0), (0.2, 0.55, 0.3, 0.95), win(f"LvlCompltL{n}.LoadLevel{int(n) + 1}")),
        button("Restart", "PLAY AGAIN", (-165, -95), (0.2, 0.3, 0.45, 0.95), win(f"LvlCompltL{n}.RestartLevel")),
        button("Menu", "MAIN MENU", (165, -95), (0.45, 0.2, 0.18, 0.95), win(f"LvlCompltL{n}.backToMainMenu"))],
        [{"class": f"LvlCompltL{n}"}, {"class": f"WinL{n}"}, {"class": "CashManager", "CashText": "/UI/Cash/Value"}, {"class": "SaveLvlCash"}]
        # Winning level 10 opens chapter C, whose first level its next button leads to.
        + ([{"class": "UnlockDarkJungle"}] if int(n) == 10 else []),
        "level_complete_jingle", seed, cash=True)


def time_over(member, subtitle, seed):
    return screen("TIME OVER", subtitle, (0.95, 0.45, 0.3, 1), [
        button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"{member}.RestartLevel")),
        button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"{member}.backToMainMenu"))],
        [{"class": member, "WesternMusic": "/Music"}], "game_over_sting", seed)


def game_over(member, restart, subtitle, seed):
    return screen("GAME OVER", subtitle, (0.9, 0.2, 0.15, 1), [
        button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", f"{member}.{restart}")),
        button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", f"{member}.MainMenu"))],
        [{"class": member}], "game_over_sting", seed)


def main():
    write_dressing_prefabs()
    write_animal_prefabs()
    for lv, settings, scene in [(level8, level8_settings, "8Level"), (level9, level9_settings, "9Level"),
                                (level10, level10_settings, "10Level"), (levelC1, levelC1_settings, "LevelC1")]:
        settings = dict(settings, navigation={"agentRadius": 0.5, "agentHeight": 1.2})
        if lv.get("zones"):
            # Warning zones sit on "Ignore Raycast" (never stopping a bullet) and only the hunter
            # may enter them: an animal standing in one must not feel it as a touch.
            settings["physics"] = {"triggerOnly": {"Ignore Raycast": ["Player"]}}
        write(f"scenes/{scene}.json", {"settings": settings, "objects": build_level(lv)})

    write("scenes/LevelCompleteL8.json", level_complete("8", "NEXT LEVEL", "Three kills on the savanna. Level 9 is open.", 23))
    write("scenes/LevelCompleteL9.json", level_complete("9", "NEXT LEVEL", "The pack is broken. Level 10 is open.", 37))
    write("scenes/LevelCompleteL10.json", level_complete("10", "DARK JUNGLE", "The river is quiet. Chapter C awaits.", 51))
    write("scenes/LevelCompleteLC1.json", screen("LEVEL COMPLETE", "You came out of the dark jungle alive.", (1, 0.85, 0.35, 1), [
        button("Restart", "PLAY AGAIN", (0, 0), (0.2, 0.3, 0.45, 0.95), bind("/Screen", "TimeOverLC1.RestartLevel")),
        button("Menu", "MAIN MENU", (0, -95), (0.45, 0.2, 0.18, 0.95), bind("/Screen", "TimeOverLC1.backToMainMenu"))],
        [{"class": "TimeOverLC1", "WesternMusic": "/Music"}, {"class": "CashManager", "CashText": "/UI/Cash/Value"}, {"class": "SaveLvlCash"}],
        "level_complete_jingle", 77, cash=True))

    write("scenes/TimeOverL8.json", time_over("TimeOverL8", "The sun has set on the savanna.", 23))
    write("scenes/TimeOverL9.json", time_over("TimeOverL9", "Dawn came before the pack was done.", 37))
    write("scenes/TimeOverL10.json", time_over("TimeOverL10", "The river hunt ran out of time.", 51))
    write("scenes/TimeOverLC1.json", time_over("TimeOverLC1", "The jungle swallowed the last light.", 77))

    write("scenes/GameOverL8.json", game_over("GameOverScriptLvl8", "RestartLevel8", "The savanna's giants got you first.", 23))
    write("scenes/GameOverL9.json", game_over("GameOverScriptLvl9", "RestartLevel9", "The pack caught your scent.", 37))
    write("scenes/GameOverL10.json", game_over("GameOverScriptLvl10", "RestartLevel10", "Never stand too close to the water.", 51))
    write("scenes/GameOverLC1.json", game_over("GameOverLC1", "RestartLevelC1", "The jungle does not forgive.", 77))


if __name__ == "__main__":
    main()
