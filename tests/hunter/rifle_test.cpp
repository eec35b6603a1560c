// The rifle's presentation: rounds counter, gates of shots and reloads, empty clicks.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "hunter/buttons.h"
#include "hunter/rifle.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Checks when the rifle accepts a shot or a reload, and what the player then sees and hears. The
// scene gives the Firing component a button, a rounds text and four sound sources, and Rig loads
// it and runs one frame before a test touches it. The tests either call the fire and reload events
// directly or hold the button down, then read the ammo count, the animator flag and which sources
// are playing.
constexpr const char* kRifle = R"({"objects": [
  {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
    {"name": "Rounds", "components": [{"class": "RectTransform"}, {"class": "Text"}]}]},
  {"name": "Fire", "components": [{"class": "FixedButton"}]},
  {"name": "Shot", "components": [{"class": "AudioSource", "clip": "gunshot"}]},
  {"name": "ReloadSound", "components": [{"class": "AudioSource", "clip": "reload"}]},
  {"name": "Click", "components": [{"class": "AudioSource", "clip": "empty_click"}]},
  {"name": "Alarm", "components": [{"class": "AudioSource", "clip": "boar_grunt"}]},
  {"name": "Rifle", "components": [{"class": "Animator", "controller": "rifle"},
    {"class": "Firing", "gunshot": "Shot", "reloadsound": "ReloadSound", "emptyClick": "Click",
     "Zebraflee": "Alarm", "FireButton": "Fire", "ammoDisplay": "HUD/Rounds"}]}
]})";

struct Rig {
    World w;
    Rig() {
        w.load(kRifle);
        w.frames(1);
    }
    Firing& firing() { return static_cast<Firing&>(w.get("Rifle", "Firing")); }
    Animator& anim() { return w.get<Animator>("Rifle"); }
    std::string shown() { return w.get<Text>("HUD/Rounds").text; }
    bool playing(const char* source) { return w.get<AudioSource>(source).isPlaying(); }
    void stopAll() {
        for (const char* s : {"Shot", "ReloadSound", "Click", "Alarm"}) w.get<AudioSource>(s).stop();
    }
};

TEST(Firing, ShotsAndReloadsFollowTheirSharedGates) {
    // Each step: wait this long, then fire or reload; expect the rounds and whether it took.
    struct Step {
        float wait;
        const char* action;
        int rounds;
        bool tookEffect;
    };
    // The magazine starts with 3 rounds. A shot blocks both shots and reloads for about 2 s: the
    // tries 1.0 and 1.5 s later fail, the one at 2.0 s works. Firing on empty starts no wait, so
    // the reload 0.05 s later succeeds, and that reload then blocks shots in the same way.
    const Step steps[] = {
        {0.1f, "fire", 2, true},    {1.0f, "fire", 2, false},   {0.5f, "reload", 2, false},
        {0.5f, "fire", 1, true},    {2.1f, "fire", 0, true},    {2.1f, "fire", 0, false},
        {0.05f, "reload", 3, true}, {1.0f, "fire", 3, false},   {1.1f, "fire", 2, true},
    };
    Rig r;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " after " + std::to_string(s.wait));
        r.w.seconds(s.wait);
        // Silences what earlier steps started, so a source that plays afterwards was started by
        // this step.
        r.stopAll();
        if (std::string(s.action) == "fire") r.firing().FireEvent();
        else r.firing().ReloadEvent();
        EXPECT_EQ(r.firing().currentAmmo, s.rounds);
        const char* sound = std::string(s.action) == "fire" ? "Shot" : "ReloadSound";
        EXPECT_EQ(r.playing(sound), s.tookEffect);
        if (std::string(s.action) == "fire") {
            EXPECT_EQ(r.anim().getBool("firing"), s.tookEffect);
        }
        // The rounds text is refreshed by the frame update, not by the event itself.
        r.w.frames(1);
        EXPECT_EQ(r.shown(), std::to_string(s.rounds));
    }
}

TEST(Firing, FireHeldOnAnEmptyMagazineClicksEveryPointEightSeconds) {
    Rig r;
    r.firing().currentAmmo = 0;
    r.w.get<FixedButton>("Fire").Pressed = true;
    int clicks = 0;
    bool was = false;
    for (int i = 0; i < 120; ++i) {  // 2 s
        r.w.frames(1);
        bool now = r.playing("Click");
        if (now && !was) ++clicks;
        // Stopping the source at once means that finding it playing on a later frame proves a new
        // click.
        if (now) r.w.get<AudioSource>("Click").stop();  // each click is a fresh start
        was = false;
        EXPECT_TRUE(r.playing("Alarm"));  // the prey alarm restarts every held frame
    }
    // Clicks come at about 0, 0.8 and 1.6 s; the fourth would fall at 2.4 s, after the loop ends.
    EXPECT_EQ(clicks, 3);
}

}  // namespace
}  // namespace ws
