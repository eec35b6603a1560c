"""Level 1: an open meadow with four boars, and its level-complete and time-over screens."""
from common import *

boar = {"name": "Boar", "tag": "Enemy", "layer": 10,
  "components": [{"class": "GroundSnap"}, {"class": "Rigidbody"},
                 {"class": "BoxCollider", "size": [0.8, 0.9, 1.5], "center": [0, 0.55, 0]},
                 {"class": "Model", "model": "boar"}, {"class": "Animation", "clip": "idleEat"},
                 {"class": "EnemyScript", "health": 3},
                 {"class": "NavMeshAgent", "speed": 6, "acceleration": 10, "angularSpeed": 240, "radius": 0.5, "height": 1, "stoppingDistance": 1},
                 {"class": "BoarFlee", "Player": "/Hunter", "EnemyDistRun": 22, "Multiplier": 2},
                 {"class": "AudioSource", "clip": "boar_grunt", "spatial": True, "minDistance": 3, "maxDistance": 45}],
  "children": [{"name": "MapDot", "layer": 9, "position": [0, 25, 0], "scale": [2.2, 0.2, 2.2],
                "components": [{"class": "MeshRenderer", "mesh": "cylinder", "color": [0.9, 0.2, 0.15, 1], "unlit": True, "castShadows": False}]}]}
write_dressing_prefabs()
write("prefabs/boar.json", boar)

random.seed(7)
objects = []
objects.append({"name": "Terrain", "position": [-110, 0, -110], "layer": 11, "components": [
    {"class": "Terrain", "size": [220, 16, 220], "resolution": 129, "seed": 11, "hilliness": 0.6, "flatCenter": 0.45, "color": [0.35, 0.5, 0.22, 1]},
    {"class": "TerrainCollider"}, {"class": "MeshRenderer", "mesh": "terrain", "color": [0.35, 0.5, 0.22, 1], "castShadows": False}]})
dressing = {"name": "Dressing", "children": []}
def free(x, z, taken, gap):
    return all((x - a) ** 2 + (z - b) ** 2 > gap * gap for a, b in taken)
taken = [(0, -60), (0, -45)]
boars = [(-14, -18, 35), (18, -8, 200), (-30, 15, 120), (25, 28, 300)]
for x, z, _ in boars: taken.append((x, z))
n = 0
while n < 95:
    x, z = random.uniform(-100, 100), random.uniform(-100, 100)
    if not free(x, z, taken, 7): continue
    taken.append((x, z)); n += 1
    kind = "pine" if random.random() < 0.6 else "oak"
    s = random.uniform(0.8, 1.35)
    dressing["children"].append({"prefab": kind, "name": f"{kind.capitalize()}{n}", "position": [round(x, 2), 0, round(z, 2)],
                                 "rotation": [0, round(random.uniform(0, 360)), 0], "scale": [round(s, 2)] * 3})
for i in range(26):
    x, z = random.uniform(-95, 95), random.uniform(-95, 95)
    if not free(x, z, taken, 4): continue
    taken.append((x, z))
    s = random.uniform(0.6, 1.6)
    dressing["children"].append({"prefab": "rock", "name": f"Rock{i}", "position": [round(x, 2), 0, round(z, 2)],
                                 "rotation": [0, round(random.uniform(0, 360)), 0], "scale": [round(s, 2), round(s * 0.8, 2), round(s, 2)]})
for i in range(40):
    x, z = random.uniform(-95, 95), random.uniform(-95, 95)
    if not free(x, z, taken, 3): continue
    dressing["children"].append({"prefab": "bush", "name": f"Bush{i}", "position": [round(x, 2), 0, round(z, 2)],
                                 "scale": [round(random.uniform(0.7, 1.4), 2)] * 3})
objects.append(dressing)

objects.append({"name": "Effects", "children": [blood, impact]})
objects.append({"name": "BoarCarcass", "active": False, "tag": "Untagged", "components": [
    {"class": "Model", "model": "boar"}, {"class": "Animation", "clip": "death"}, {"class": "ScoreCountLvl1"},
    {"class": "AudioSource", "clip": "animal_hit", "playOnAwake": True, "spatial": True, "minDistance": 4, "maxDistance": 60}]})

animals = {"name": "Animals", "children": []}
bars = {"name": "Bars", "components": [{"class": "Canvas", "sortOrder": -1}], "children": []}
for i, (x, z, yaw) in enumerate(boars, 1):
    animals["children"].append({"prefab": "boar", "name": f"Boar{i}", "position": [x, 0, z], "rotation": [0, yaw, 0],
        "overrides": {"": {"EnemyScript": {"Deadbody": "/BoarCarcass", "slider": f"/Bars/Bar{i}"}}}})
    bars["children"].append({"name": f"Bar{i}", "components": [rt((0, 0), (-500, -500), (84, 11)),
        {"class": "Slider", "enabled": False, "interactable": False, "maxValue": 3, "value": 3},
        {"class": "HealthBar", "target": f"/Animals/Boar{i}", "offset": [0, 1.45, 0], "fill": f"/Bars/Bar{i}/Frame/Fill", "frame": f"/Bars/Bar{i}/Frame"},
        {"class": "OffWhenEnemyDead", "enemy": f"/Animals/Boar{i}"}],
        "children": [{"name": "Frame", "components": [rt((0, 0), (0, 0), (0, 0), amax=(1, 1)), img((0, 0, 0, 0.55), "round", False)],
                      "children": [{"name": "Fill", "components": [rt((0, 0), (0, 0), (-4, -4), amax=(1, 1)), img((0.85, 0.15, 0.12, 0.95), "round", False)]}]}]})
objects.append(animals)
objects.append(bars)

objects.append({"name": "BGSounds", "children": [
    {"name": "Birds", "components": [{"class": "AudioSource", "clip": "birds_ambience", "loop": True, "playOnAwake": True, "volume": 0.55}]},
    {"name": "Wind", "components": [{"class": "AudioSource", "clip": "wind_ambience", "loop": True, "playOnAwake": True, "volume": 0.35}]}]})
objects.append({"name": "FleeSounds"})
objects.append({"name": "Sounds", "children": [
    {"name": "BoarHit", "components": [{"class": "AudioSource", "clip": "boar_hit", "volume": 0.9}]},
    {"name": "NightVisionClick", "components": [{"class": "AudioSource", "clip": "button_click"}]}]})
objects.append({"name": "KCO", "components": [{"class": "ScoreScriptLvl1", "counterText": "Hunter/HUD/KillPanel/Count", "bgSounds": "BGSounds"}]})
objects.append({"name": "LevelFlow", "components": [
    {"class": "TimerLvl1", "startingTime": 150, "TimerTXT": "Hunter/HUD/TimerPanel/Time", "TimerPanel": "Hunter/HUD/TimerPanel"},
    {"class": "PauseScriptLvl1", "pauseMenu": "Hunter/HUD/PausePanel", "Sounds": "BGSounds", "fleeSound": "FleeSounds"},
    {"class": "EnableNightVision", "SpotLight": "Hunter/Camera/NightLight", "NightVisionSound": "Sounds/NightVisionClick"}]})
objects.append({"name": "MapCamera", "position": [0, 110, -60], "rotation": [90, 0, 0], "components": [
    {"class": "Camera", "fieldOfView": 45, "depth": 2, "targetTexture": "map", "clearSky": False, "clearColor": [0.1, 0.16, 0.1, 1], "farClipPlane": 400},
    {"class": "MapCamLvl8", "target": "Hunter"}]})
objects.append({"prefab": "hunter", "name": "Hunter", "position": [0, 0, -60], "rotation": [0, 0, 0],
  "overrides": {
    "HUD/PauseButton": {"Button": {"onClick": bind("/LevelFlow", "PauseScriptLvl1.Pause")}},
    "HUD/PausePanel/Resume": {"Button": {"onClick": bind("/LevelFlow", "PauseScriptLvl1.Resume")}},
    "HUD/PausePanel/Restart": {"Button": {"onClick": bind("/LevelFlow", "PauseScriptLvl1.RestartLevel")}},
    "HUD/PausePanel/MainMenu": {"Button": {"onClick": bind("/LevelFlow", "PauseScriptLvl1.backToMainMenu")}},
    "HUD/NightVisionOn": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionEnable")}},
    "HUD/NightVisionOff": {"Button": {"onClick": bind("/LevelFlow", "EnableNightVision.NightVisionDisable")}},
    "HUD/KillPanel/Target": {"Text": {"text": "/ 1"}},
    "HUD/TimerPanel/Time": {"Text": {"text": "150"}}},
  "add": [{"path": "", "components": [{"class": "GroundSnap"}, {"class": "GunHitLvl1", "range": 400, "fpscam": "/Hunter/Camera",
        "bloodFx": "/Effects/Blood", "impactEffect": "/Effects/Impact", "muzzleFlash": "/Hunter/Camera/Rifle/MuzzleFlash",
        "FireButton": "/Hunter/HUD/FireButton", "ReloadButton": "/Hunter/HUD/ReloadButton", "deathSound": "/Sounds/BoarHit"}]}]})

settings = {
  "sky": {"material": "sky", "_Rotation": 0, "top": [0.32, 0.52, 0.82, 1], "horizon": [0.78, 0.86, 0.92, 1]},
  "light": {"direction": [-0.4, -0.8, 0.35], "color": [1, 0.96, 0.88, 1], "ambient": [0.42, 0.46, 0.52, 1]},
  "fog": {"color": [0.74, 0.82, 0.88, 1], "start": 60, "end": 260},
  "navigation": {"agentRadius": 0.5, "agentHeight": 1.2}}
write(f"scenes/1Level.json", {"settings": settings, "objects": objects})

win = lambda call: [{"target": "/Screen", "call": "ToNextSceneOnWinLvl1.GoNxtLevel"}, {"target": "/Screen", "call": call}]
write(f"scenes/LevelComplete.json", screen("LEVEL COMPLETE", "The hunt is over. Level 2 is open.", (1, 0.85, 0.35, 1), [
    button("Next", "NEXT LEVEL", (0, 0), (0.2, 0.55, 0.3, 0.95), win("LevelComplteScrptLvl1.LoadLevel2")),
    button("Restart", "PLAY AGAIN", (-165, -95), (0.2, 0.3, 0.45, 0.95), win("LevelComplteScrptLvl1.RestartLevel")),
    button("Menu", "MAIN MENU", (165, -95), (0.45, 0.2, 0.18, 0.95), win("LevelComplteScrptLvl1.backToMainMenu"))],
    [{"class": "LevelComplteScrptLvl1"}, {"class": "ToNextSceneOnWinLvl1"},
     {"class": "CashManager", "CashText": "/UI/Cash/Value"}, {"class": "SaveLvlCash"}], "level_complete_jingle", 5, cash=True))
write(f"scenes/TimeOver.json", screen("TIME OVER", "The light is gone. Try the hunt again.", (0.95, 0.45, 0.3, 1), [
    button("Restart", "TRY AGAIN", (0, 0), (0.2, 0.55, 0.3, 0.95), bind("/Screen", "TimeOverScrptLvl1.RestartLevel")),
    button("Menu", "MAIN MENU", (0, -100), (0.45, 0.2, 0.18, 0.95), bind("/Screen", "TimeOverScrptLvl1.backToMainMenu"))],
    [{"class": "TimeOverScrptLvl1", "WesternMusic": "/Music"}], "game_over_sting", 9))
