/*
 * Steps a simulated hunter frame by frame and checks how keys, pad, pointers and mouse counts turn
 * into walking, turning, scoping and zoom. A test loads the small field below, a scene of its own
 * or a shipped level into a fresh World, sets input between frames, and reads the components after
 * the frames that process it. With TouchControlScript on, stick and look panel feed the
 * controller's RunAxis and LookAxis; tests that write those axes themselves turn that script off
 * first. Time is counted in 60ths of a second unless a test steps the engine with its own
 * interval.
 */
#include <algorithm>
// Walking and looking, the look panel, the scope's look setting and zoom, night vision, the map.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "hunter/buttons.h"
#include "hunter/controls.h"
#include "hunter/health.h"
#include "hunter/night_vision.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// The ground box is 1 m high and centred at -0.5, so its top lies at y = 0 and the hunter starts 5
// cm above it. Tests press fixed screen points that depend on this layout: the stick is centred at
// (200, 200), the look panel covers the right half, and the scope button sits 100 pixels in from
// the bottom right corner. Moving a rectangle means changing those points too.
constexpr const char* kField = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "size": [400, 1, 400]}]},
  {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
    {"name": "Stick", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
      "position": [200, 200], "size": [200, 200]}, {"class": "Image"}, {"class": "Joystick", "keys": ""}]},
    {"name": "Look", "components": [{"class": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]},
      {"class": "Image", "color": [0, 0, 0, 0]}, {"class": "FixedTouchField"}, {"class": "StickDrag", "keys": "Arrows"}]},
    {"name": "Scope", "components": [{"class": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
      "position": [-100, 100], "size": [100, 100]}, {"class": "Image"}, {"class": "ScopeFixedButton"}]}]},
  {"name": "Hunter", "tag": "Player", "position": [0, 0.05, 0], "components": [
    {"class": "CharacterController", "height": 1.8, "radius": 0.4, "center": [0, 0.9, 0]},
    {"class": "SC_FPSController", "maxVerticalAngleFromHorizon": 60},
    {"class": "TouchControlScript", "FixedJoyStick": "HUD/Stick", "Panel": "HUD/Look"},
    {"class": "SensitvtyScript"}],
   "children": [{"name": "Eyes", "position": [0, 1.6, 0], "components": [{"class": "Camera"}],
     "children": [{"name": "Rifle", "components": [{"class": "Animator", "controller": "rifle"},
       {"class": "buttons", "playerCam": "Hunter/Eyes", "FixedJoystick": "HUD/Stick", "ScopeButton": "HUD/Scope"}]},
       {"name": "ScopeCam", "components": [{"class": "Camera", "fieldOfView": 30}, {"class": "ZoomInOut"}]}]}]}
]})";

SC_FPSController& controller(World& w) { return w.get<SC_FPSController>("Hunter"); }

// Each case measures the distance covered in one second, which makes metres read as metres per
// second.
TEST(Controller, WalksAtTheSpeedsOfTheJoystickAndShift) {
    struct Case {
        vec2 axis;
        bool run;
        float forward, sideways;  // metres after one second
    };
    // Each axis is scaled by the speed on its own: 0.7 of 7.5 m/s gives 5.25 m forward and 5.25 m
    // sideways. Shift raises the full speed to 11.5 m/s.
    const Case cases[] = {
        {{0, 1}, false, 7.5f, 0}, {{0.7f, 0.7f}, false, 5.25f, 5.25f}, {{0, 1}, true, 11.5f, 0}, {{-1, 0}, false, 0, -7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << "," << c.axis.y << (c.run ? " running" : ""));
        World w;
        w.load(kField);
        w.get<TouchControlScript>("Hunter").setEnabled(false);  // drive the axes directly
        w.frames(30);                                           // settle on the ground
        // Taken after the hunter has settled, so the small drop from his starting height does not
        // count as movement.
        vec3 start = w.object("Hunter").transform.position();
        w.engine().input().setKey(Key::LeftShift, c.run);
        controller(w).RunAxis = c.axis;
        w.seconds(1);
        vec3 moved = w.object("Hunter").transform.position() - start;
        // One frame at 11.5 m/s is about 0.19 m, so the tolerance allows for a frame gained or
        // lost but not for a wrong speed.
        EXPECT_NEAR(moved.z, c.forward, 0.3f);
        EXPECT_NEAR(moved.x, c.sideways, 0.3f);
        EXPECT_NEAR(moved.y, 0, 0.05f);
    }
}

// The input button "Jump" is the Jump action: Space and pad A as shipped, whatever the player
// binds instead once rebound.
TEST(Controller, JumpsOnTheJumpActionFromTheGround) {
    struct Case {
        const char* what;
        Key key;
        // PadButton::Count stands for no pad button, as Key::Unknown does for no key.
        PadButton pad;
        // Key::Unknown leaves the shipped binding in place; another key is bound to Jump before
        // the test presses anything.
        Key reboundTo;
        bool jumps;
    };
    // The two J cases belong together: rebinding must make the new key work and also stop Space
    // from jumping.
    const Case cases[] = {
        {"Space", Key::Space, PadButton::Count, Key::Unknown, true},
        {"pad A", Key::Unknown, PadButton::A, Key::Unknown, true},
        {"J once Jump is bound to it", Key::J, PadButton::Count, Key::J, true},
        {"Space once Jump is bound to J", Key::Space, PadButton::Count, Key::J, false},
        {"left Shift", Key::LeftShift, PadButton::Count, Key::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.load(kField);
        w.get<TouchControlScript>("Hunter").setEnabled(false);
        if (c.reboundTo != Key::Unknown) w.engine().actions().rebindKey(w.engine().actions().find("Jump"), c.reboundTo);
        // The hunter has to be standing before the press, since the jump starts from the ground.
        w.frames(30);
        const float ground = w.object("Hunter").transform.position().y;
        Input& in = w.engine().input();
        if (c.key != Key::Unknown) in.setKey(c.key, true);
        if (c.pad != PadButton::Count) in.setPadButton(c.pad, true);
        w.frames(2);
        in.setKey(c.key, false);
        in.setPadButton(c.pad, false);
        w.seconds(0.3f);  // 8 m/s up against 20 m/s² of gravity: about 1.5 m up by now
        const float rise = w.object("Hunter").transform.position().y - ground;
        // At 8 m/s against 20 m/s² the top is 1.6 m, reached after 0.4 s, and he lands at about
        // 0.8 s. The sample falls shortly before the top, so a lower limit of 1 m leaves room
        // without accepting a mere bump.
        if (c.jumps) EXPECT_GT(rise, 1.0f);
        else EXPECT_NEAR(rise, 0, 0.05f);
    }
}

TEST(Controller, TiltIsReadBackIntoRangeAndClamped) {
    World w;
    w.load(kField);
    w.frames(1);
    auto& hunter = w.object("Hunter");
    // Switching the object off and on makes the controller take its angles from the transform
    // again; the new rotation is set in between.
    hunter.setActive(false);
    hunter.transform.setLocalEulerAngles(vec3(350, 20, 0));
    hunter.setActive(true);
    // The transform gives 350 degrees, which has to be read as -10. Kept as 350 it would lie far
    // beyond the 60 degree limit. In viewAngles, x is the turn and y the tilt, positive downwards.
    EXPECT_NEAR(controller(w).viewAngles().y, -10, 1e-3f);
    EXPECT_NEAR(controller(w).viewAngles().x, 20, 1e-3f);
    w.get<TouchControlScript>("Hunter").setEnabled(false);
    // The vertical sensitivity is negative, so a downward drag raises the tilt. At the normal -5
    // this asks for 200 degrees per second, and two seconds are ample for the 70 degrees from -10
    // to the limit of 60.
    controller(w).LookAxis = vec2(0, -40);  // drag down hard
    w.seconds(2);
    EXPECT_NEAR(controller(w).viewAngles().y, 60, 1e-3f);
}

TEST(Controller, NormalLookKeepsTheLastDragForTheLagThenStops) {
    World w;
    w.load(kField);
    w.frames(1);
    w.get<TouchControlScript>("Hunter").setEnabled(false);
    controller(w).LookAxis = vec2(10, 0);
    w.frames(10);
    // A drag of 10 times the normal sensitivity of 5 gives 50 degrees per second.
    EXPECT_NEAR(controller(w).lookVelocity().x, 50, 1e-3f);
    controller(w).LookAxis = vec2(0, 0);
    float turn = controller(w).viewAngles().x;
    w.frames(6);  // 0.1 s: still inside the 0.15 s lag
    // Six frames at 50 degrees per second turn the view by 5 degrees, so more than 4 shows that
    // the speed is held in full and not fading.
    EXPECT_GT(controller(w).viewAngles().x, turn + 4);
    // Eighteen frames, or 0.3 s, have now passed since the drag ended, twice the lag. The angle is
    // read again here and must stay exactly the same from then on.
    w.frames(12);
    turn = controller(w).viewAngles().x;
    w.frames(10);
    EXPECT_FLOAT_EQ(controller(w).viewAngles().x, turn);
}

TEST(Controller, ScopedLookSpeedsUpAtTenDegreesPerSecondSquared) {
    World w;
    w.load(kField);
    w.frames(1);
    w.object("Hunter/Eyes/Rifle").setActive(false);  // its state machine would reapply the normal setting
    w.get<SensitvtyScript>("Hunter").LowerSenstvty();
    // The scoped numbers are larger than the normal 5, yet the look is slower to respond: they set
    // the speed asked for, while the gain in speed per second is limited.
    EXPECT_EQ(controller(w).sensitivity, vec2(15, -15));
    w.get<TouchControlScript>("Hunter").setEnabled(false);
    controller(w).LookAxis = vec2(20, 0);  // asks for 300 degrees per second
    w.seconds(3);
    // Three seconds at 10 degrees per second squared reach only 30 of the 300 asked for.
    EXPECT_NEAR(controller(w).lookVelocity().x, 30, 0.5f);
    controller(w).LookAxis = vec2(0);
    w.seconds(1);
    // The same limit applies when slowing down: one second without a drag takes 30 down to 20.
    EXPECT_NEAR(controller(w).lookVelocity().x, 20, 0.5f);  // still drifting
}

TEST(LookPanel, FollowsTheFingerThatWentDownOnItByItsId) {
    World w;
    w.load(kField);
    w.frames(1);
    Input& in = w.engine().input();
    // The thumb goes down first so that the look finger is second in the list of touches. Lifting
    // the thumb later changes the look finger's place there, which would mislead a panel that
    // tracked it by position instead of id.
    in.pointerDown(0, vec2(200, 200));  // thumb on the joystick
    w.frames(1);
    in.pointerDown(1, vec2(900, 300));  // look finger
    w.frames(1);
    auto& panel = w.get<FixedTouchField>("HUD/Look");
    EXPECT_TRUE(panel.Pressed);
    in.pointerMove(1, vec2(910, 305));
    w.frames(1);
    // TouchDist is the movement since the previous frame, here (910, 305) less (900, 300), not the
    // distance from where the finger went down.
    EXPECT_EQ(panel.TouchDist, vec2(10, 5));
    in.pointerUp(0, vec2(200, 200));  // the thumb lifts: the list shifts, the view must not jump
    in.pointerMove(1, vec2(912, 305));
    w.frames(1);
    EXPECT_EQ(panel.TouchDist, vec2(2, 0));
    // With no new movement the distance must fall back to zero; a stale value would keep turning
    // the view under a resting finger.
    w.frames(1);
    EXPECT_EQ(panel.TouchDist, vec2(0, 0));
    in.pointerUp(1, vec2(912, 305));
    w.frames(1);
    EXPECT_FALSE(panel.Pressed);
}

// The field's StickDrag component turns keys and stick into a drag on the panel, so the test reads
// the same Pressed and TouchDist that a finger would set.
TEST(LookPanel, ArrowKeysAndTheRightStickDragItLikeAFinger) {
    World w;
    w.load(kField);
    w.frames(1);
    auto& panel = w.get<FixedTouchField>("HUD/Look");
    Input& in = w.engine().input();
    in.setKey(Key::Right, true);
    w.frames(5);
    EXPECT_TRUE(panel.Pressed);
    EXPECT_GT(panel.TouchDist.x, 0);
    EXPECT_FLOAT_EQ(panel.TouchDist.y, 0);
    in.setKey(Key::Right, false);
    in.setAxis("LookY", 1);
    w.frames(5);
    EXPECT_GT(panel.TouchDist.y, 0);
    in.setAxis("LookY", 0);
    w.frames(3);
    // The drag has to end once key and stick are both at rest, or the panel would stay pressed
    // with nobody touching it.
    EXPECT_FALSE(panel.Pressed);
}

TEST(ButtonScript, FlagsMaskAndLookSettingFollowTheControlsAndState) {
    World w;
    w.load(kField);
    w.frames(2);
    auto& anim = w.get<Animator>("Hunter/Eyes/Rifle");
    Input& in = w.engine().input();
    in.pointerDown(0, vec2(200, 300));  // straight up on the stick: horizontal exactly 0
    w.frames(2);
    // The stick is pushed all the way up, yet the flag stays false because the sideways part is
    // zero.
    EXPECT_FALSE(anim.getBool("walking"));
    // Bit 9 of the mask is layer 9, which the eye camera must leave out in this state.
    EXPECT_EQ(w.get<Camera>("Hunter/Eyes").cullingMask & (1 << 9), 0);
    // A pointer id of its own keeps this press apart from the thumb, which stays down on the
    // stick.
    in.pointerDown(5, w.get<RectTransform>("HUD/Scope").screenRect().center());
    // A full second lets the state machine finish its transition; the look setting checked below
    // changes with the state.
    w.seconds(1);
    EXPECT_TRUE(anim.getBool("scoping"));
    EXPECT_EQ(anim.currentStateName(0), "scope");
    EXPECT_EQ(controller(w).sensitivity, vec2(15, -15));
    // The finger is lifted far from the button, and the press must still end.
    in.pointerUp(5, vec2(0));
    w.seconds(1);
    EXPECT_EQ(anim.currentStateName(0), "idle");
    EXPECT_EQ(controller(w).sensitivity, vec2(5, -5));
}

TEST(ZoomInOut, SliderValueBecomesTheScopeFieldOfView) {
    World w;
    w.load(kField);
    w.frames(1);
    w.get<ZoomInOut>("Hunter/Eyes/ScopeCam").sliderZoom(10);
    // The slider call only stores the value. The camera keeps 30 until the next frame applies it,
    // so both sides of that frame are checked.
    EXPECT_FLOAT_EQ(w.get<Camera>("Hunter/Eyes/ScopeCam").fieldOfView, 30);
    w.frames(1);
    EXPECT_FLOAT_EQ(w.get<Camera>("Hunter/Eyes/ScopeCam").fieldOfView, 10);
}

TEST(NightVision, SwitchesTheLightAndPassesThePictureThroughTheShader) {
    struct Case {
        const char* shader;
        bool material;
    };
    // Only a shader name that can be found yields a material. An unknown one must leave it null
    // while the scene keeps running.
    for (const Case c : {Case{"", false}, Case{"nightvision", true}, Case{"no_such_shader", false}}) {
        SCOPED_TRACE(c.shader);
        World w;
        w.load(std::string(R"({"objects": [
          {"name": "Lamp", "active": false, "components": [{"class": "Light"}]},
          {"name": "Click", "components": [{"class": "AudioSource", "clip": "button_click"}]},
          {"name": "Switch", "components": [{"class": "EnableNightVision", "SpotLight": "Lamp", "NightVisionSound": "Click"}]},
          {"name": "Eye", "components": [{"class": "Camera"}, {"class": "NightVisionImageEffect", "shader": ")") + c.shader + R"("}]}
        ]})");
        w.frames(2);
        auto& effect = w.get<NightVisionImageEffect>("Eye");
        EXPECT_EQ(effect.currentMaterial() != nullptr, c.material);
        if (c.material) {
            EXPECT_NEAR(effect.currentMaterial()->getFloat("_LensRadius"), 0.84f, 1e-6f);
            effect.luminance = 0.9f;
            // Fields of the effect reach the material during a frame, so the new luminance cannot
            // be read back before one has been stepped.
            w.frames(1);
            EXPECT_EQ(effect.currentMaterial()->getVector("_Luminance"), vec4(0.9f));
        }
        auto& nv = w.get<EnableNightVision>("Switch");
        nv.NightVisionDisable();
        EXPECT_FALSE(w.object("Lamp").activeSelf());
        // Nothing has played the click before this, so it is switching off that started it.
        EXPECT_TRUE(w.get<AudioSource>("Click").isPlaying());
        nv.NightVisionEnable();
        EXPECT_TRUE(w.object("Lamp").activeSelf());
    }
}

TEST(ScopeOverlay, AShotFromTheScopeKeepsTheViewInIt) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    GameObject& lens = w.object("Hunter/HUD/ScopeOverlay");
    w.get<ScopeFixedButton>("Hunter/HUD/ScopeButton").Pressed = true;
    w.seconds(0.5f);
    ASSERT_TRUE(lens.activeSelf());
    auto& fire = w.get<FixedButton>("Hunter/HUD/FireButton");
    fire.Pressed = true;
    // Gathers every frame into one result, so even a single frame outside the scope fails the
    // test.
    bool alwaysScoped = true;
    for (int i = 0; i < 90; ++i) {  // the shot and its recoil
        w.frames(1);
        // The trigger is released after four frames; the remaining 86 cover the recoil with the
        // scope button still held.
        fire.Pressed = i < 3;
        alwaysScoped = alwaysScoped && lens.activeSelf();
    }
    EXPECT_TRUE(alwaysScoped);
    w.get<ScopeFixedButton>("Hunter/HUD/ScopeButton").Pressed = false;
    w.seconds(0.5f);
    EXPECT_FALSE(lens.activeSelf());
}

// What a kill or a charge says on screen is drawn over the scope's shade as well: a scoped
// hunter is the one who makes the kill and the one who must see the warning.
TEST(ScopeOverlay, TheKillMessageAndTheWarningShowOverTheScope) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    w.get<ScopeFixedButton>("Hunter/HUD/ScopeButton").Pressed = true;
    w.seconds(0.5f);
    ASSERT_TRUE(w.object("Hunter/HUD/ScopeOverlay").activeSelf());
    const auto& hud = w.object("Hunter/HUD").children();
    // Gives a child's place in the HUD's list. Later children are drawn over earlier ones, so
    // comparing two places tells which one is on top.
    const auto at = [&](const char* name) { return std::find(hud.begin(), hud.end(), &w.object(std::string("Hunter/HUD/") + name)); };
    for (const char* message : {"KillBanner", "ThreatBanner"}) {
        SCOPED_TRACE(message);
        GameObject& banner = w.object(std::string("Hunter/HUD/") + message);
        // The banner is switched on by hand, so this covers visibility and drawing order, not what
        // makes the message appear.
        banner.setActive(true);
        w.frames(1);
        EXPECT_FALSE(banner.getComponent<RectTransform>()->hiddenInHierarchy());
        EXPECT_GT(at(message), at("ScopeOverlay"));  // drawn after the shade, so on top of it
        banner.setActive(false);
    }
}

// The captured mouse turns the view by a fixed angle a count: the same 300 counts turn it as
// far in one frame as over five, at 30, 60 or 144 frames a second, and the view stops where
// the mouse stops. Through the scope a count turns it as much less as the scope magnifies.
TEST(MouseLook, AFixedAngleACountAtAnyFrameRateAndNoDrift) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    Input& in = w.engine().input();
    in.setPointerCaptured(true);
    auto& look = w.get<SC_FPSController>("Hunter");
    const float perCount = look.mouseDegreesPerCount;
    // Spreads the counts evenly over the frames, for example 300 over five as 60 each, then steps
    // 30 frames without motion. The result includes any drift after the mouse stops, so one
    // comparison checks both the angle and the stop.
    auto turn = [&](float dt, int frames, vec2 counts) {
        const vec2 before = look.viewAngles();
        for (int i = 0; i < frames; ++i) {
            in.addMouseMotion(counts / float(frames));
            w.engine().step(dt);
        }
        for (int i = 0; i < 30; ++i) w.engine().step(dt);  // the mouse is still: so is the view
        return look.viewAngles() - before;
    };
    for (float fps : {30.0f, 60.0f, 144.0f})
        for (int frames : {1, 5}) {
            SCOPED_TRACE(testing::Message() << fps << " fps, over " << frames << " frames");
            const vec2 turned = turn(1 / fps, frames, vec2(300, 0));
            EXPECT_NEAR(turned.x, 300 * perCount, 1e-3f);
            EXPECT_NEAR(turned.y, 0, 1e-3f);
            EXPECT_NEAR(turn(1 / fps, frames, vec2(0, 100)).y, -100 * perCount, 1e-3f);  // up looks up
            // Brings the tilt back to where it was. Without this the six rounds would add up and
            // could run into the tilt limit, which would cut the measured angle short.
            turn(1 / fps, 1, vec2(0, -100));
        }
    w.get<ScopeFixedButton>("Hunter/HUD/ScopeButton").Pressed = true;
    w.seconds(0.5f);
    ASSERT_TRUE(w.object("Hunter/HUD/ScopeOverlay").activeSelf());
    const float scope = w.get<Camera>("Hunter/Camera/ScopeCam").fieldOfView, open = w.engine().settings().values().fieldOfView;
    // Magnification compares the tangents of the half angles, not the angles themselves. For
    // instance, 30 degrees against 60 gives 0.268 / 0.577, about 0.46, where plain division would
    // give 0.5.
    const float magnified = std::tan(glm::radians(scope) / 2) / std::tan(glm::radians(open) / 2);
    EXPECT_NEAR(turn(1 / 60.0f, 3, vec2(300, 0)).x, 300 * perCount * magnified, 1e-3f);
    std::string error;
    ASSERT_TRUE(w.engine().settings().set("look.scopedMouseSensitivity", "2", error)) << error;
    // A scoped sensitivity of 2 doubles the angle of each count, so 300 counts turn the view as
    // far as 600 did.
    EXPECT_NEAR(turn(1 / 60.0f, 3, vec2(300, 0)).x, 600 * perCount * magnified, 1e-3f);
}

// A failed ASSERT leaves only this helper, not the calling test, which is marked as failed but
// runs on.
void setSetting(World& w, const char* key, const char* value) {
    std::string error;
    ASSERT_TRUE(w.engine().settings().set(key, value, error)) << error;
}

// For a player who cannot hold a button: with controls.scope at "toggle" a press raises the
// scope and the next one lowers it; held, it is up only while held.
TEST(ScopeButton, HoldsOrTogglesAsTheSettingSays) {
    for (const char* mode : {"hold", "toggle"}) {
        SCOPED_TRACE(mode);
        World w;
        w.load(kField);
        setSetting(w, "controls.scope", mode);
        w.frames(1);
        auto& scope = w.get<ScopeFixedButton>("HUD/Scope");
        Input& in = w.engine().input();
        // The centre of the scope button on a screen 1280 pixels wide, following its anchor and
        // offset in the field.
        const vec2 at(1280 - 100, 100);
        // Holds four samples: after the first press, its release, the second press and its
        // release. Toggling differs from holding at the second sample, where the finger is up but
        // the scope stays raised.
        std::vector<bool> seen;
        for (int press = 0; press < 2; ++press) {
            in.pointerDown(3, at);
            w.frames(1);
            seen.push_back(scope.Pressed);
            in.pointerUp(3, at);
            w.frames(1);
            seen.push_back(scope.Pressed);
        }
        EXPECT_EQ(seen, std::string(mode) == "hold" ? (std::vector<bool>{true, false, true, false}) : (std::vector<bool>{true, true, false, false}));
    }
}

// With controls.run at "toggle" one press of Run runs until the hunter stops.
TEST(Controller, TheRunKeyTogglesAndStoppingEndsTheRun) {
    World w;
    w.load(kField);
    setSetting(w, "controls.run", "toggle");
    w.get<TouchControlScript>("Hunter").setEnabled(false);
    w.frames(30);
    Input& in = w.engine().input();
    // Average speed from the straight distance between start and end, so the hunter must not
    // change direction during the measurement.
    auto speedOver = [&](float seconds) {
        const vec3 start = w.object("Hunter").transform.position();
        w.seconds(seconds);
        return glm::length(w.object("Hunter").transform.position() - start) / seconds;
    };
    controller(w).RunAxis = vec2(0, 1);
    in.setKey(Key::LeftShift, true);
    // The key must be down for a stepped frame to count as a press; releasing it before that would
    // leave nothing to toggle.
    w.frames(1);
    in.setKey(Key::LeftShift, false);
    EXPECT_NEAR(speedOver(1), 11.5f, 0.5f);  // let go, still running
    controller(w).RunAxis = vec2(0);
    // Two frames without movement are enough to end the run. Shift is not pressed again, so a
    // return to 11.5 m/s would mean that the toggle had survived the stop.
    w.frames(2);
    controller(w).RunAxis = vec2(0, 1);
    EXPECT_NEAR(speedOver(1), 7.5f, 0.5f);  // he stopped: walking again
}

// The touch look's aim assist slows a drag while the view is on an animal and nowhere else;
// the view never turns by itself.
TEST(LookPanel, AimAssistSlowsTheDragOverAnAnimalOnly) {
    struct Case {
        bool assist;
        float animalX;  // across the view, 20 m ahead
        float share;    // of the drag that turns the view
    } cases[] = {{true, 0, 0.45f}, {true, 8, 1}, {false, 0, 1}};
    // The second case puts the animal about 22 degrees to the side, and the third has it in view
    // with the setting off. Both must pass the whole drag through.
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("assist {}, animal at x {}", c.assist, c.animalX));
        World w;
        w.load(kField);
        setSetting(w, "look.aimAssist", c.assist ? "true" : "false");
        GameObject& deer = w.scene().createObject("Deer");
        // The animal stands at the height of the eyes, 1.6 m, so with x at 0 the level view runs
        // straight through its collider.
        deer.transform.setPosition(vec3(c.animalX, 1.6f, 20));
        deer.addComponent<BoxCollider>().size = vec3(1, 1.5f, 1.5f);
        deer.addComponent<EnemyScript>();
        w.frames(2);
        Input& in = w.engine().input();
        in.pointerDown(1, vec2(900, 300));
        w.frames(1);
        in.pointerMove(1, vec2(910, 300));
        w.frames(1);
        // The finger moved 10 pixels; over the animal 4.5 of them reach the controller, otherwise
        // all 10.
        EXPECT_NEAR(controller(w).LookAxis.x, 10 * c.share, 1e-3f);
        in.pointerUp(1, vec2(910, 300));
        // Waits out the 0.15 s look lag, about nine frames, so that any turning measured
        // afterwards could not come from the drag.
        w.frames(20);
        const float turn = controller(w).viewAngles().x;
        w.frames(20);
        EXPECT_FLOAT_EQ(controller(w).viewAngles().x, turn) << "nothing turns the view but the player";
    }
}

TEST(MapCam, FollowsTheHunterAtItsOffsetAndKeepsItsHeight) {
    struct Case {
        const char* member;
        float offset;
    };
    // The four classes differ here only in how far along z they keep from the target; zero puts
    // the camera directly above it.
    for (const Case c : {Case{"MapCam", 100}, Case{"MapCamLvl7", 30}, Case{"MapCamLvl8", 0}, Case{"MapCamLvl9", 90}}) {
        SCOPED_TRACE(c.member);
        World w;
        w.load(std::string(R"({"objects": [{"name": "Hunter", "position": [3, 2, -4]},
          {"name": "Map", "position": [0, 80, 0], "rotation": [90, 0, 0], "components": [{"class": ")") + c.member +
               R"(", "target": "Hunter"}]}]})");
        w.frames(1);
        // Moved after the first frame, so a camera that took its position only at the start would
        // fail.
        w.object("Hunter").transform.setPosition(vec3(10, 5, 20));
        w.frames(1);
        // For MapCam, x follows to 10 and z becomes 20 + 100 = 120, while the height stays at its
        // own 80 although the hunter rose from 2 to 5.
        EXPECT_EQ(w.object("Map").transform.position(), vec3(10, 80, 20 + c.offset));
    }
}

}  // namespace
}  // namespace ws
