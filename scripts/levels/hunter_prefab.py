"""The hunter prefab every level instances: controller, cameras, rifle and the screen overlay."""
from common import *

# Layer 9 holds map markers (only the map camera draws them) and layer 14 the first-person rifle,
# which the scope's own camera leaves out.
hud_children = [
  # The look panel sits under every control: drags anywhere on the right side turn the view.
  {"name":"LookPanel","components":[rt((0.35,0),(0,0),(0,0),amax=(1,1)),img((0,0,0,0)),{"class":"FixedTouchField"},{"class":"StickDrag","keys":"Arrows","speed":500}]},
  {"name":"ScopeOverlay","active":False,"components":[rt((0.5,0.5),(0,0),(0,0),amax=(0.5,0.5))],"children":[
     {"name":"Shade","components":[rt((0.5,0.5),(0,0),(4000,4000)),img((0,0,0,0.9),raycast=False)]},
     {"name":"Ring","components":[rt((0.5,0.5),(0,0),(684,684)),img((0.08,0.08,0.08,1),"circle",False)]},
     {"name":"Lens","components":[rt((0.5,0.5),(0,0),(660,660)),{"class":"RawImage","texture":"scope","shape":"circle"}]},
     {"name":"ReticleH","components":[rt((0.5,0.5),(0,0),(640,2)),img((0,0,0,0.85),raycast=False)]},
     {"name":"ReticleV","components":[rt((0.5,0.5),(0,0),(2,640)),img((0,0,0,0.85),raycast=False)]},
     {"name":"Dot","components":[rt((0.5,0.5),(0,0),(8,8)),img((0.9,0.1,0.1,1),"circle",False)]},
  ]},
  {"name":"Crosshair","components":[rt((0.5,0.5),(0,0),(0,0))],"children":[
     {"name":"Left","components":[rt((0.5,0.5),(-14,0),(14,2)),img((1,1,1,0.8),raycast=False)]},
     {"name":"Right","components":[rt((0.5,0.5),(14,0),(14,2)),img((1,1,1,0.8),raycast=False)]},
     {"name":"Up","components":[rt((0.5,0.5),(0,14),(2,14)),img((1,1,1,0.8),raycast=False)]},
     {"name":"Down","components":[rt((0.5,0.5),(0,-14),(2,14)),img((1,1,1,0.8),raycast=False)]},
  ]},
  {"name":"Joystick","components":[rt((0,0),(190,190),(250,250)),img((1,1,1,0.16),"circle"),{"class":"Joystick","keys":"WASD","handleRange":1}],"children":[
     label("Hint","MOVE",18,(0,-150),(200,30),(1,1,1,0.55))]},
  {"name":"FireButton","components":[rt((1,0),(-150,165),(170,170)),img((0.82,0.22,0.16,0.88),"circle"),{"class":"FixedButton"},
     {"class":"PressWithKey","key":"F","padButton":"RightTrigger"},
     {"class":"HoldEvents","whileHeld":[{"target":"Camera/Rifle","call":"Firing.FireEvent"}]}],
   "children":[label("Label","FIRE",30,bold=True)]},
  {"name":"ReloadButton","components":[rt((1,0),(-335,95),(116,116)),img((0.18,0.2,0.22,0.8),"circle"),{"class":"FixedButton"},
     {"class":"PressWithKey","key":"R","padButton":"X"},
     {"class":"HoldEvents","whileHeld":[{"target":"Camera/Rifle","call":"Firing.ReloadEvent"}]}],
   "children":[label("Label","RELOAD",18,bold=True)]},
  {"name":"ScopeButton","components":[rt((1,0),(-150,370),(136,136)),img((0.16,0.36,0.58,0.88),"circle"),{"class":"ScopeFixedButton"},
     {"class":"PressWithKey","key":"Q","padButton":"LeftTrigger"}],
   "children":[label("Label","SCOPE",22,bold=True)]},
  {"name":"ZoomSlider","components":[rt((1,0),(-395,290),(210,34)),img((0,0,0,0.35),"round"),
     {"class":"Slider","minValue":8,"maxValue":40,"value":30,"onValueChanged":[{"target":"Camera/ScopeCam","call":"ZoomInOut.sliderZoom"}]}],
   "children":[label("Label","ZOOM",16,(0,32),(210,24),(1,1,1,0.7))]},
  {"name":"AmmoPanel","components":[rt((1,1),(-110,-52),(170,74)),img((0,0,0,0.45),"round",False)],"children":[
     label("Caption","ROUNDS",15,(-28,14),(100,22),(1,1,1,0.7)),
     label("Count","3",40,(40,0),(70,60),(1,0.92,0.6,1),bold=True)]},
  {"name":"KillPanel","components":[rt((0,1),(110,-52),(170,74)),img((0,0,0,0.45),"round",False)],"children":[
     label("Caption","KILLS",15,(-30,14),(100,22),(1,1,1,0.7)),
     label("Count","0",40,(22,0),(60,60),(1,1,1,1),bold=True),
     label("Target","/ 1",22,(58,-4),(60,40),(1,1,1,0.7))]},
  {"name":"TimerPanel","components":[rt((0.5,1),(0,-50),(150,66)),img((0.08,0.1,0.12,0.6),"round",False)],"children":[
     label("Time","60",38,bold=True)]},
  {"name":"PauseButton","components":[rt((0.5,1),(118,-50),(60,60)),img((0,0,0,0.45),"circle"),{"class":"Button"},
     {"class":"PressWithKey","key":"Escape","padButton":"Start"}],
   "children":[label("Label","II",26,bold=True)]},
  {"name":"NightVisionOn","components":[rt((0,1),(70,-150),(110,46)),img((0.1,0.45,0.2,0.8),"round"),{"class":"Button"},
     {"class":"PressWithKey","key":"N","padButton":"Y"}],
   "children":[label("Label","NV ON",18,bold=True)]},
  {"name":"NightVisionOff","components":[rt((0,1),(190,-150),(110,46)),img((0.25,0.25,0.25,0.8),"round"),{"class":"Button"},
     {"class":"PressWithKey","key":"M","padButton":"B"}],
   "children":[label("Label","NV OFF",18,bold=True)]},
  {"name":"MapPanel","components":[rt((0,1),(110,-290),(180,180)),img((0,0,0,0.5),"circle",False)],"children":[
     {"name":"Map","components":[rt((0.5,0.5),(0,0),(168,168)),{"class":"RawImage","texture":"map","shape":"circle"}]},
     {"name":"Me","components":[rt((0.5,0.5),(0,0),(10,10)),img((1,0.85,0.2,1),"circle",False)]}]},
  {"name":"PausePanel","active":False,"components":[rt((0,0),(0,0),(0,0),amax=(1,1)),img((0.02,0.03,0.04,0.72))],"children":[
     label("Title","PAUSED",64,(0,170),(600,90),bold=True),
     {"name":"Resume","components":[rt((0.5,0.5),(0,50),(320,76)),img((0.2,0.55,0.3,0.95),"round"),{"class":"Button"}],"children":[label("Label","RESUME",30,bold=True)]},
     {"name":"Restart","components":[rt((0.5,0.5),(0,-45),(320,76)),img((0.2,0.3,0.45,0.95),"round"),{"class":"Button"}],"children":[label("Label","RESTART",30,bold=True)]},
     {"name":"MainMenu","components":[rt((0.5,0.5),(0,-140),(320,76)),img((0.45,0.2,0.18,0.95),"round"),{"class":"Button"}],"children":[label("Label","MAIN MENU",30,bold=True)]},
  ]},
]

hunter = {
  "name":"Hunter","tag":"Player","layer":8,
  "components":[
    {"class":"CharacterController","height":1.8,"radius":0.4,"center":[0,0.9,0],"stepOffset":0.4,"slopeLimit":45},
    {"class":"SC_FPSController","maxVerticalAngleFromHorizon":70},
    {"class":"TouchControlScript","FixedJoyStick":"HUD/Joystick","Panel":"HUD/LookPanel"},
    {"class":"SensitvtyScript"},
    {"class":"AudioSource","clip":"footstep_grass","volume":0.5,"loop":True},
    {"class":"FootSteps","cc":"","footstepssound":""},
  ],
  "children":[
    {"name":"Camera","position":[0,1.62,0],"components":[
        {"class":"Camera","fieldOfView":60,"nearClipPlane":0.05,"farClipPlane":600,"depth":0},
        {"class":"AudioListener"},
        {"class":"NightVisionImageEffect","shader":"nightvision"},{"class":"NightVisionPassSwitch","light":"Camera/NightLight"}],
     "children":[
        {"name":"ScopeCam","components":[{"class":"Camera","fieldOfView":30,"nearClipPlane":0.3,"farClipPlane":800,"depth":1,"targetTexture":"scope","cullingMask":-16897},{"class":"ZoomInOut","zoomDefault":30}]},
        {"name":"Rifle","layer":14,"position":[0.2,-0.27,0.42],"components":[
            {"class":"Model","model":"rifle"},{"class":"Animator","controller":"rifle"},
            {"class":"Firing","gunshot":"Camera/Rifle/Gunshot","reloadsound":"Camera/Rifle/ReloadSound","emptyClick":"Camera/Rifle/EmptyClick",
             "FireButton":"HUD/FireButton","ammoDisplay":"HUD/AmmoPanel/Count"},
            {"class":"buttons","playerCam":"Camera","FixedJoystick":"HUD/Joystick","ScopeButton":"HUD/ScopeButton"},
            {"class":"ScopeOverlay","overlay":"HUD/ScopeOverlay","crosshair":"HUD/Crosshair"}],
         "children":[
            {"name":"Gunshot","components":[{"class":"AudioSource","clip":"gunshot"}]},
            {"name":"ReloadSound","components":[{"class":"AudioSource","clip":"reload"}]},
            {"name":"EmptyClick","components":[{"class":"AudioSource","clip":"empty_click"}]},
            {"name":"MuzzleFlash","layer":14,"position":[0,0.05,0.75],"components":[{"class":"ParticleSystem","playOnAwake":False,"burst":14,"lifetime":0.08,"speed":4,"spread":18,"size":0.05,"endSize":0.01,"startColor":[1,0.85,0.4,1],"endColor":[1,0.4,0.1,0]}]},
         ]},
        {"name":"NightLight","active":False,"components":[{"class":"Light","type":"spot","color":[0.75,1,0.75,1],"intensity":2.5,"range":60,"spotAngle":45}]},
     ]},
    {"name":"MapMarker","layer":9,"position":[0,30,0],"scale":[3,0.2,3],"components":[{"class":"MeshRenderer","mesh":"cylinder","color":[1,0.85,0.2,1],"unlit":True,"castShadows":False}]},
    {"name":"HUD","components":[{"class":"Canvas","referenceResolution":[1280,720],"matchWidthOrHeight":0.5}],"children":hud_children},
  ]
}
write("prefabs/hunter.json", hunter)
