// Warning zones, the zebra freeze, the slow-motion end, doors and footsteps.
#include <gtest/gtest.h>

#include "animals/triggers.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::World;

// The two components name their fields differently but use the same scene paths, so the same tests
// run over both. The watched animal must stay the last entry in fields, because one test cuts the
// text at its last comma to leave the animal unassigned.
struct Warning {
    const char* component;
    const char* zoneTag;
    const char* fields;  // image, chase sound and watched animal
    bool nearbySound;
};

const Warning kWarnings[] = {
    {"LionSoundOnTrigger", "LionSoundTrigger",
     R"("nearbyLionSound": "Sounds/Nearby", "LionWarningImage": "HUD/Warning", "chaseSound": "Sounds/Chase", "Lion": "Beast")", true},
    {"WolfTriggerWarning", "WolfSoundTrigger",
     R"("WolfWarningImage": "HUD/Warning", "WolfchaseSound": "Sounds/Chase", "Wolf": "Beast")", false},
};

// The hunter at (30, 0, 30) carries the warning component; the zone ahead of him at z = 40
// has the right tag, the one at x = 10 the tag in other letter case.
std::string warningScene(const Warning& c, std::string_view fields) {
    // Just the first letter changes, so LionSoundTrigger becomes lionSoundTrigger, and a tag
    // comparison that ignored case would let the other zone raise the warning.
    std::string wrongCase = c.zoneTag;
    wrongCase[0] = char(std::tolower(wrongCase[0]));
    // Doubled braces come out of fmt as single ones. The component's fields go in as raw JSON
    // members, so they carry no outer braces and no trailing comma. The picture starts inactive,
    // which makes a later active state the component's doing.
    return test::flatLevel(fmt::format(
        R"({{"name": "HUD", "components": [{{"class": "Canvas"}}], "children": [
        {{"name": "Warning", "active": false, "components": [{{"class": "RectTransform"}}, {{"class": "Image"}}]}}]}},
      {{"name": "Sounds", "children": [{}, {}]}},
      {{"name": "Beast"}},
      {{"name": "Zone", "tag": "{}", "layer": 13, "position": [30, 1, 40], "components": [{{"class": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}}]}},
      {{"name": "OtherZone", "tag": "{}", "layer": 13, "position": [10, 1, 40], "components": [{{"class": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 30], "components": [
        {{"class": "CharacterController"}}, {{"class": "{}", {}}}]}})",
        test::soundObject("Nearby"), test::soundObject("Chase", true), c.zoneTag, wrongCase, c.component, fields));
}

bool warningShown(World& w) { return w.scene().findByPath("HUD/Warning")->activeSelf(); }

// The hunter is put there in one jump, and the three frames let the trigger entry be noticed
// before the caller checks anything. A zone 4 m deep centred on z = 40 reaches from 38 to 42, so z
// = 30 lies well outside it.
void walkTo(World& w, vec3 p) {
    w.object("Hunter").transform.setPosition(p);
    w.frames(3);
}

// Each entry's sequence shows the picture and hides it eight seconds later, whatever later
// entries did in between.
TEST(WarningZones, EachEntryShowsTheWarningAndHidesItEightSecondsLater) {
    for (const Warning& c : kWarnings) {
        SCOPED_TRACE(c.component);
        World w;
        w.load(warningScene(c, c.fields));
        w.frames(2);
        walkTo(w, vec3(10, 0, 40));
        EXPECT_FALSE(warningShown(w));
        EXPECT_FALSE(w.get<AudioSource>("Sounds/Nearby").isPlaying());

        walkTo(w, vec3(30, 0, 30));
        // Read before the jump, so the entry falls at most three frames, about 0.05 s, after this
        // time. The hiding is then due between first + 8.0 and first + 8.05, inside the gap from
        // 7.9 to 8.1 that is checked below.
        const double first = w.engine().unscaledTime();
        walkTo(w, vec3(30, 0, 40));
        EXPECT_TRUE(warningShown(w));
        EXPECT_EQ(w.get<AudioSource>("Sounds/Nearby").isPlaying(), c.nearbySound);
        w.seconds(1);
        walkTo(w, vec3(30, 0, 30));
        w.seconds(1.8f);
        walkTo(w, vec3(30, 0, 40));  // back in about 3 s after the first entry
        const double second = w.engine().unscaledTime();
        if (c.nearbySound) {
            // The second entry must start the sound again from its beginning; the three frames
            // since then account for about 0.05 s of playback.
            EXPECT_LT(w.get<AudioSource>("Sounds/Nearby").playbackTime(), 0.1f);
        }

        // Waiting by the clock takes out the time already spent on jumps and waits. The second
        // entry is about 5 s old by now, so a picture hidden in the next 0.2 s can only be the
        // first entry's work.
        w.seconds(float(first + 7.9 - w.engine().unscaledTime()));
        EXPECT_TRUE(warningShown(w));
        w.seconds(0.2f);
        EXPECT_FALSE(warningShown(w));  // the first entry's sequence has ended
        w.seconds(float(second + 8.2 - w.engine().unscaledTime()));
        EXPECT_FALSE(warningShown(w));
    }
}

TEST(WarningZones, SilenceTheChaseOnceTheWatchedAnimalIsGone) {
    for (const Warning& c : kWarnings) {
        SCOPED_TRACE(c.component);
        {
            World w;
            w.load(warningScene(c, c.fields));
            w.seconds(0.5f);
            auto& chase = w.get<AudioSource>("Sounds/Chase");
            EXPECT_TRUE(chase.isPlaying());
            w.scene().destroy(w.object("Beast"));
            w.frames(2);
            EXPECT_FALSE(chase.isPlaying());
            // Starting the chase by hand after it was silenced shows that the missing animal is
            // acted on in later frames too, not just once when it vanished.
            chase.play();
            w.frames(1);
            EXPECT_FALSE(chase.isPlaying());
        }
        {
            SCOPED_TRACE("animal never assigned");
            std::string fields = c.fields;
            // Cuts off the last member together with its comma, here the one naming Beast, and
            // leaves the picture and the chase sound assigned.
            fields.erase(fields.rfind(','));
            World w;
            w.load(warningScene(c, fields));
            w.frames(1);
            EXPECT_FALSE(w.get<AudioSource>("Sounds/Chase").isPlaying());
        }
    }
}

TEST(LookOnTrigger, FreezesTheZebraOnlyForAnAnimalTaggedEnemy) {
    for (const char* tag : {"Enemy", "enemy", "Player"}) {
        SCOPED_TRACE(tag);
        World w;
        w.load(test::flatLevel(fmt::format(
            R"({{"name": "Zebra", "position": [20, 0, 20], "components": [{{"class": "Model", "model": "zebra"}}, {{"class": "Animation", "clip": "idleEat"}}]}},
          {{"name": "Waterhole", "position": [30, 1, 30], "components": [{{"class": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}},
            {{"class": "LookOnTrigger", "Zebra": "Zebra"}}]}},
          {{"name": "Visitor", "tag": "{}", "position": [10, 0, 10], "components": [{{"class": "CharacterController"}}]}})",
            tag)));
        w.seconds(0.5f);
        w.object("Visitor").transform.setPosition(vec3(30, 0, 30));
        w.frames(3);
        auto& clips = w.get<Animation>("Zebra");
        // Taken after the frames in which the trigger acts, so a frozen clip has already stopped.
        // A disabled Animation does not advance its time, which is why the comparison below can
        // ask for exact equality.
        const float at = clips.clipTime();
        w.seconds(0.5f);
        const bool frozen = std::string_view(tag) == "Enemy";
        EXPECT_EQ(clips.enabled(), !frozen);
        EXPECT_EQ(clips.clipTime() == at, frozen);
    }
}

TEST(RhinoChaseOff, RestoresNormalSpeedOneScaledSecondAfterItStarts) {
    World w;
    w.load(R"({"objects": [{"name": "Calm", "active": false, "components": [{"class": "RhinoChaseOff"}]}]})");
    w.frames(1);
    w.engine().setTimeScale(0.2f);
    w.object("Calm").setActive(true);
    // At a scale of 0.2 one scaled second lasts 5 real seconds. After 4.9 s only 0.98 scaled
    // seconds have passed, and 0.2 s later 1.02, so the two checks stand close on either side of
    // the change.
    w.seconds(4.9f);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0.2f);
    w.seconds(0.2f);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
}

TEST(Doors, OpenOnceForTheHunterOnly) {
    World w;
    w.load(test::flatLevel(R"({"name": "Door", "position": [30, 0, 30], "components": [
        {"class": "Model", "model": "door"}, {"class": "Animator", "controller": "door"}, {"class": "Doors"},
        {"class": "BoxCollider", "center": [0, 1, 0], "size": [2, 2, 2], "isTrigger": true}]},
      {"name": "Stranger", "position": [10, 0, 10], "components": [{"class": "CharacterController"}]},
      {"name": "Hunter", "tag": "Player", "layer": 8, "position": [20, 0, 10], "components": [{"class": "CharacterController"}]})"));
    w.frames(2);
    auto& door = w.get<Animator>("Door");
    // The stranger has to go first: opening the door switches the Doors component off, and after
    // that an untagged visitor could no longer prove anything. That switching off is also what
    // keeps it to a single opening.
    w.object("Stranger").transform.setPosition(vec3(30, 0, 30));
    w.frames(3);
    EXPECT_EQ(door.currentStateName(), "closed");
    EXPECT_TRUE(w.get("Door", "Doors").enabled());
    w.object("Hunter").transform.setPosition(vec3(30, 0, 30));
    w.frames(3);
    EXPECT_EQ(door.currentStateName(), "Door_open");
    EXPECT_FALSE(w.get("Door", "Doors").enabled());
}

TEST(FootSteps, StartAboveTwoMetresASecondAndStopOnlyWhenStandingStillOnTheGround) {
    World w;
    w.load(test::flatLevel(R"({"name": "Hunter", "tag": "Player", "position": [30, 0, 30], "components": [
        {"class": "CharacterController"}, {"class": "AudioSource", "clip": "footstep_grass", "loop": true}, {"class": "FootSteps"}]})"));
    w.frames(2);
    auto& cc = w.get<CharacterController>("Hunter");
    auto& steps = w.get<AudioSource>("Hunter");
    struct Step {
        const char* what;
        float speed;
        bool inAir;
        bool playing;
    };
    // The rows build on one another and cannot be reordered, since the sound's state carries over.
    // At 0.5 m/s the steps go on because walking at 3 m/s had started them, while 1.5 m/s from
    // silence starts nothing. Zero speed in the air does not stop them either.
    const Step timeline[] = {
        {"strolling", 1.5f, false, false}, {"walking", 3, false, true},       {"slowing down", 0.5f, false, true},
        {"standing", 0, false, false},     {"walking again", 3, false, true}, {"hanging in the air", 0, true, true},
        {"landed and standing", 0, false, false},
    };
    for (const Step& s : timeline) {
        SCOPED_TRACE(s.what);
        vec3 p = w.object("Hunter").transform.position();
        w.object("Hunter").transform.setPosition(vec3(p.x, s.inAir ? 5.0f : 0.0f, p.z));
        for (int i = 0; i < 3; ++i) {
            // Moving by speed times frame time gives the controller the wanted speed, and it comes
            // before the frame so that FootSteps finds it there.
            cc.move(vec3(0, 0, s.speed * w.engine().deltaTime()));
            w.frames(1);
        }
        EXPECT_EQ(cc.isGrounded(), !s.inAir);
        EXPECT_EQ(steps.isPlaying(), s.playing);
    }
}

TEST(FootSteps, TheirCadenceFollowsTheHuntersSpeed) {
    World w;
    w.load(test::flatLevel(R"({"name": "Hunter", "tag": "Player", "position": [30, 0, 30], "components": [
        {"class": "CharacterController"}, {"class": "AudioSource", "clip": "footstep_grass", "loop": true}, {"class": "FootSteps"}]})"));
    w.frames(2);
    auto& cc = w.get<CharacterController>("Hunter");
    auto& steps = w.get<AudioSource>("Hunter");
    auto moveAt = [&](float speed) {
        for (int i = 0; i < 6; ++i) {
            cc.move(vec3(0, 0, speed * w.engine().deltaTime()));
            w.frames(1);
        }
        return steps.pitch;
    };
    // The three runs happen from left to right on the same hunter, with the slowest last, so the
    // pitch kept after he stops is the one in slow.
    float walk = moveAt(7.5f), run = moveAt(11.5f), slow = moveAt(2.5f);
    EXPECT_TRUE(steps.isPlaying());
    EXPECT_NEAR(walk, 1.0f, 0.05f) << "the loop is recorded at walking speed";
    // The pitch follows the square root of speed over 7.5 m/s, so running gives about 1.24. At 2.5
    // m/s the same rule would give about 0.58; the exact match on the next line shows a lower
    // limit taking over.
    EXPECT_NEAR(run, std::sqrt(11.5f / 7.5f), 0.05f);
    EXPECT_EQ(slow, FootSteps::kSlowestCadence);
    // Standing still stops them; the rate is kept for the next start.
    moveAt(0);
    EXPECT_FALSE(steps.isPlaying());
    EXPECT_EQ(steps.pitch, slow);
}

// Level 4 puts a door, a zebra-freezing waterhole and gait switchers in play: the door opens
// for the hunter, an animal at the waterhole freezes the grazing zebra, and the roaming zebras
// gallop while the fire button walks them round their waypoints. A shot passes through both
// trigger volumes: the door's box stands in the homestead's line of fire.
TEST(ShippedLevel4, DoorWaterholeAndRoamingGaitsAreInPlay) {
    World w;
    w.loadShipped("4Level");
    w.frames(30);
    for (const char* volume : {"Door", "Waterhole"}) {
        const vec3 centre = w.object(volume).transform.position() + vec3(0, 1, 0);
        RaycastHit hit;
        // The ray runs level through the volume, from 8 m on one side to 8 m on the other.
        // Striking nothing, or something else, is accepted.
        const bool struck = raycast(w.scene(), centre - vec3(8, 0, 0), vec3(1, 0, 0), hit, 16);
        EXPECT_FALSE(struck && hit.object == &w.object(volume)) << volume << " stops a shot";
    }
    auto& door = w.get<Animator>("Door");
    EXPECT_EQ(door.currentStateName(), "closed");
    w.object("Hunter").transform.setPosition(w.object("Door").transform.position());
    w.frames(3);
    EXPECT_EQ(door.currentStateName(), "Door_open");

    auto& grazing = w.get<Animation>("Animals/Zebra1");
    EXPECT_TRUE(grazing.enabled());
    w.object("Animals/Boar1").transform.setPosition(w.object("Waterhole").transform.position());
    w.frames(3);
    EXPECT_FALSE(grazing.enabled());

    auto& roaming = w.get<Animation>("Animals/Zebra2");
    // Checked before the button goes down, so that the gallop can be put down to the button, which
    // stays pressed through the ten frames.
    EXPECT_NE(roaming.currentClip(), "galop");
    w.get<FixedButton>("Hunter/HUD/FireButton").Pressed = true;
    w.frames(10);
    EXPECT_EQ(roaming.currentClip(), "galop");
    EXPECT_EQ(w.get<Animation>("Animals/Zebra3").currentClip(), "galop");
}

}  // namespace
}  // namespace ws
