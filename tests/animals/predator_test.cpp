// Predators: the chase range, the run at the hunter, the touch, the slow motion and the
// game-over scene of every member.
#include <cmath>

#include <gtest/gtest.h>

#include "animals/predator.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/nav/navigation.h"
#include "flow/hunt_outcome.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::stepUntil;
using test::World;

// What one class of the family is expected to do. The sound members hold names of fields, which
// predatorScene() writes as keys, while the clips are compared with what the Animation plays.
// attackedWait is in game seconds, so at the slow motion's 0.2 it lasts five times as long in real
// time. bear marks the rows that end with time stopped and the AfroMusic playing; a row can
// declare that field without playing it, as the first does.
struct Member {
    const char* name;
    const char* gameOver;
    const char* chaseClip;
    const char* idleClip;
    const char* attackClip;   // nullptr: none
    const char* chaseSound;   // field names; nullptr: the member has none
    const char* background;
    const char* attackSound;
    bool afro;                // declares AfroMusic
    float attackedWait;
    bool bear;
};

// Some tests pick a row by its index: 0 is FollowScript and 7 is FollowScriptLion. Those tests
// also spell out values of that row, such as "idleEat" and "GameOverL8", so new rows belong at the
// end.
const Member kMembers[] = {
    {"FollowScript", "GameOverL3", "run", "idleEat", nullptr, "RhinoChase", "BackgrndSounds", "RhinoAttackdSound", true, 0.3f, false},
    {"FollowScriptBear", "GameOverL7", "run", "4LegsRoar", "run", "BearChaseSound", "BackgrndSounds", "BearAttackdSound", true, 0.2f, true},
    {"FollowScriptBear2", "GameOverL7", "run", "4LegsRoar", "2LegsGetHit", "BearChaseSound1", "BackgrndSounds", "BearAttackdSound", true, 0.2f, true},
    {"FollowScriptElephant", "GameOverL8", "amble", "idleLookAround", "amble", "ElephantChaseSound", "BackgrndSounds", "ElephantAttackdSound", false, 0.2f, false},
    {"FollowScriptElephantLC1", "GameOverLC1", "amble", "idleLookAround", "amble", "ElephantChaseSound", nullptr, "ElephantAttackdSound", false, 0.2f, false},
    {"FollowScriptFoxLC1", "GameOverLC1", "run", "idle1", "run", nullptr, "BGSound", "FoxAttackdSound", false, 0.2f, false},
    {"FollowScriptLC1", "GameOverLC1", "run", "idleEat", nullptr, "RhinoChase", nullptr, "RhinoAttackdSound", false, 0.3f, false},
    {"FollowScriptLion", "GameOverL8", "run", "idle", "jumpAttack", "LionChaseSound", "BackgrndSounds", "LionAttackdSound", false, 0.2f, false},
    {"FollowScriptLionLvl6", "GameOverL6", "run", "idle", "jumpAttack", "LionChaseSound", "BackgrndSounds", "LionAttackdSound", false, 0.2f, false},
    {"FollowScriptLvl10", "GameOverL10", "run", "idleStand", "biteHigh", nullptr, "BackgrndSounds", "crocAttackdSound", false, 0.2f, false},
    {"FollowScriptLvl10C2", "GameOverL10", "run", "idleStand", "biteHigh", "crocChaseSound2", "BackgrndSounds", "crocAttackdSound", false, 0.2f, false},
    {"FollowScriptLvl10C3", "GameOverL10", "run", "idleStand", "biteHigh", "crocChaseSound3", "BackgrndSounds", "crocAttackdSound", false, 0.2f, false},
    {"FollowScriptLvl10C4", "GameOverL10", "run", "idleStand", "biteHigh", nullptr, "BackgrndSounds", "crocAttackdSound", false, 0.2f, false},
    {"FollowScriptWolf", "GameOverL9", "run", "idleLookAround", "runBite", "WolfChaseSound", "BackgrndSounds", "WolfAttackdSound", false, 0.2f, false},
    {"FollowScriptWolf2", "GameOverL9", "run", "idleLookAround", "runBite", "WolfChaseSound", "BackgrndSounds", "WolfAttackdSound", false, 0.2f, false},
    {"FollowScriptWolf3", "GameOverL9", "run", "idleLookAround", "runBite", "WolfChaseSound3", "BackgrndSounds", "WolfAttackdSound", false, 0.2f, false},
    {"FollowScriptL11", "GameOverL11", "run", "idleLookAround", "jumpAttack", "ChaseSound", "BackgrndSounds", "AttackdSound", false, 0.2f, false},
    {"FollowScriptL12", "GameOverL12", "run", "idleLookAround", "jumpAttack", "ChaseSound", "BackgrndSounds", "AttackdSound", false, 0.2f, false},
    {"FollowScriptL13", "GameOverL13", "run", "idleLookAround", "jumpAttack", "ChaseSound", "BackgrndSounds", "AttackdSound", false, 0.2f, false},
    {"FollowScriptL14", "GameOverL14", "run", "idleLookAround", "jumpAttack", "ChaseSound", "BackgrndSounds", "AttackdSound", false, 0.2f, false},
    {"FollowScriptL15", "GameOverL15", "run", "idleLookAround", "jumpAttack", "ChaseSound", "BackgrndSounds", "AttackdSound", false, 0.2f, false},
};

// The hunter is placed at the same x, so the distance between them is simply the difference in z.
// With the default hunterZ of 50 that is 40 m.
constexpr vec3 kDen{30, 0, 10};

// What a test may change in predatorScene(). Both extra and more are pasted behind existing JSON,
// so text in them has to begin with a comma; left empty, they add nothing.
struct Setup {
    float hunterZ = 50;         // the predator waits at z = 10
    std::string extra = "";     // more fields of the member
    int biteLayer = 12;         // "Attack Volume": only the hunter's layer enters it
    std::string more = "";      // more scene objects
};

// A predator (the bear rig has every clip) at kDen, the hunter straight ahead of it, a
// hidden scratch overlay and one looping sound per role; the background sound already plays.
std::string predatorScene(const Member& m, const Setup& s = {}) {
    std::string fields = R"("Player": "Hunter", "AttckdScratchImage": "Scratch", "PlayerScream": "Sounds/Scream")";
    fields += fmt::format(R"(, "{}": "Sounds/Attack")", m.attackSound);
    // A field is written only if the member declares it. The sound objects exist in every scene
    // all the same, so a test can check that the sound of an undeclared field is left alone.
    if (m.chaseSound) fields += fmt::format(R"(, "{}": "Sounds/Chase")", m.chaseSound);
    if (m.background) fields += fmt::format(R"(, "{}": "Sounds/Background")", m.background);
    if (m.afro) fields += R"(, "AfroMusic": "Sounds/Afro")";
    fields += s.extra;
    // The attack volume is a child of the predator, a trigger sphere of radius 1.2 m centred 1 m
    // above its feet, and so it travels with the chase. It has its own layer, apart from the
    // predator's, which lets a test vary what may enter it.
    return test::flatLevel(fmt::format(
        R"({{"name": "Sounds", "children": [{}, {}, {}, {}, {}]}},
      {{"name": "Scratch", "active": false}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, {}], "components": [{{"class": "CharacterController"}}]}},
      {{"name": "Predator", "tag": "Bear", "position": [{}, {}, {}], "components": [
        {{"class": "Rigidbody"}}, {{"class": "NavMeshAgent", "speed": 6}}, {{"class": "Model", "model": "bear"}},
        {{"class": "Animation"}}, {{"class": "{}", {}}}],
       "children": [{{"name": "Bite", "layer": {}, "position": [0, 1, 0],
                      "components": [{{"class": "SphereCollider", "radius": 1.2, "isTrigger": true}}]}}]}}{})",
        test::soundObject("Chase"), test::soundObject("Scream"), test::soundObject("Background", true),
        test::soundObject("Afro"), test::soundObject("Attack"), s.hunterZ, kDen.x, kDen.y, kDen.z, m.name, fields,
        s.biteLayer, s.more));
}

AudioSource& sound(World& w, std::string_view name) { return w.get<AudioSource>("Sounds/" + std::string(name)); }
// Looks the component up by the base type, so it works for each class in kMembers. The result is
// dereferenced at once: the predator must still exist with its component.
FollowScript& predator(World& w) { return *w.object("Predator").getComponent<FollowScript>(); }
bool scratchShown(World& w) { return w.scene().findByPath("Scratch")->activeSelf(); }

TEST(FollowScript, EveryMemberIdlesFarAwayChasesWithinRangeAndEndsTheLevelOnTouch) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        // A fresh world for each member, because the run ends with a changed time scale, stopped
        // sounds and a requested scene that would spoil the next one.
        World w;
        w.load(predatorScene(m));
        w.seconds(1);
        auto& agent = w.get<NavMeshAgent>("Predator");
        auto& clips = w.get<Animation>("Predator");
        GameObject& me = w.object("Predator");
        GameObject& hunter = w.object("Hunter");
        // 40 m away: stands with its idle clip; members with a chase sound keep it going.
        EXPECT_FALSE(agent.hasPath());
        EXPECT_EQ(clips.currentClip(), m.idleClip);
        EXPECT_LT(flatDistance(me.transform.position(), kDen), 0.05f);
        EXPECT_EQ(sound(w, "Chase").isPlaying(), m.chaseSound != nullptr);
        // The chase sound runs on instead of restarting on every step.
        if (m.chaseSound) {
            // A full second has run, so a sound restarted on each step would still be near 0 here.
            EXPECT_GT(sound(w, "Chase").playbackTime(), 0.5f);
        }

        // Now 20 m away instead of 40. The scene sets no EnemyDistRun, so each member's default
        // range has to lie between the two.
        hunter.transform.setPosition(vec3(30, 0, 30));
        w.seconds(0.5f);
        EXPECT_EQ(clips.currentClip(), m.chaseClip);
        EXPECT_GT(me.transform.position().z, kDen.z + 0.5f);
        EXPECT_LT(flatDistance(agent.destination(), hunter.transform.position()), 0.5f);

        // The slow motion is the first sign of the touch, so leaving a scale of 1 marks its moment
        // for the timings below.
        ASSERT_TRUE(stepUntil(w, [&] { return w.engine().timeScale() != 1; }, 10)) << "never reached the hunter";
        // Real time, since game time runs at a fifth of its speed from here on.
        const double touch = w.engine().unscaledTime();
        EXPECT_FLOAT_EQ(w.engine().timeScale(), 0.2f);
        EXPECT_TRUE(sound(w, "Attack").isPlaying());
        if (m.attackClip) {
            EXPECT_EQ(clips.currentClip(), m.attackClip);
        }
        EXPECT_FALSE(scratchShown(w));

        ASSERT_TRUE(stepUntil(w, [&] { return scratchShown(w); }, 3));
        // The wait runs in game time: 0.2 s at a scale of 0.2 is 1 s of real time, and 0.3 s is
        // 1.5 s.
        EXPECT_NEAR(w.engine().unscaledTime() - touch, m.attackedWait / 0.2f, 0.05);
        EXPECT_TRUE(sound(w, "Scream").isPlaying());
        EXPECT_FALSE(sound(w, "Chase").isPlaying());
        // The background sound was playing from the start. A member with a field for it has
        // silenced it by now, and without one it plays on.
        EXPECT_EQ(sound(w, "Background").isPlaying(), m.background == nullptr);

        ASSERT_TRUE(stepUntil(w, [&] { return !w.engine().requestedScene().empty(); }, 6));
        // Counted from the touch, not from the scratch, so it is 5 s of real time for members with
        // either wait.
        EXPECT_NEAR(w.engine().unscaledTime() - touch, 5.0, 0.05);
        EXPECT_EQ(w.engine().requestedScene(), m.gameOver);
        // The bears leave time stopped when they ask for the game-over scene, while the others
        // restore normal speed.
        EXPECT_FLOAT_EQ(w.engine().timeScale(), m.bear ? 0 : 1);
        EXPECT_EQ(sound(w, "Afro").isPlaying(), m.bear);
        if (m.bear) {
            EXPECT_FALSE(sound(w, "Scream").isPlaying());
            EXPECT_FALSE(sound(w, "Attack").isPlaying());
        }
    }
}

TEST(FollowScript, ChasesOnlyStrictlyWithinItsRange) {
    struct Case {
        float range;
        float distance;
        bool chases;
        bool chaseSound;
    };
    // The rows at exactly 25 m show that both comparisons are strict: there is neither a chase nor
    // a chase sound. A range of -25 behaves like 25, as squaring drops the sign, and a range of 0
    // never chases.
    const Case cases[] = {
        {25, 24, true, false},  {25, 25, false, false}, {25, 26, false, true},
        {-25, 24, true, false}, {0, 10, false, true},   {10, 9.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("range {} at {} m", c.range, c.distance));
        World w;
        w.load(predatorScene(kMembers[0], {.extra = fmt::format(R"(, "EnemyDistRun": {})", c.range)}));
        w.frames(2);
        // Same height and exact offsets, so that the squared distance is exactly distance².
        const vec3 p = w.object("Predator").transform.position();
        // Measured from where the predator really stands, not from kDen, since it may have settled
        // a little in the first frames.
        w.object("Hunter").transform.setPosition(p + vec3(0, 0, c.distance));
        // Guards the case at the limit: a rounding error in the float sum would turn "exactly at
        // the range" into just inside or just outside.
        ASSERT_EQ(w.object("Hunter").transform.position().z - p.z, c.distance);
        // The hunter began 40 m away, beyond these ranges, so the sound may already be playing.
        // Stopping it makes the later check show whether the predator starts it at the new
        // distance.
        sound(w, "Chase").stop();
        w.seconds(0.5f);
        auto& agent = w.get<NavMeshAgent>("Predator");
        // Either sign of a route counts as a chase, and the distance really covered is checked
        // separately below.
        EXPECT_EQ(agent.hasPath() || agent.remainingDistance() > 0, c.chases);
        EXPECT_EQ(flatDistance(w.object("Predator").transform.position(), p) > 0.5f, c.chases);
        EXPECT_EQ(sound(w, "Chase").isPlaying(), c.chaseSound);
        EXPECT_EQ(w.get<Animation>("Predator").currentClip(), c.chases ? "run" : "idleEat");
    }
}

TEST(FollowScript, AttacksWhateverContentLetsIntoItsVolume) {
    struct Case {
        int biteLayer;
        int strayLayer;
        bool attacks;
    };
    // The component itself looks at nothing: the layer rules of content decide.
    const Case cases[] = {{0, 0, true}, {12, 0, false}, {12, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("volume on layer {}, stray on layer {}", c.biteLayer, c.strayLayer));
        World w;
        // The hunter is put 45 m away so that he cannot cause the touch himself; the stray starts
        // well clear and is moved into the volume later.
        w.load(predatorScene(kMembers[7], {.hunterZ = 55, .biteLayer = c.biteLayer,
                                           .more = fmt::format(R"(, {{"name": "Stray", "layer": {}, "position": [5, 0, 5],
                                                   "components": [{{"class": "CharacterController"}}]}})", c.strayLayer)}));
        w.frames(5);
        w.object("Stray").transform.setPosition(w.object("Predator").transform.position());
        w.frames(3);
        EXPECT_EQ(w.engine().timeScale() == 0.2f, c.attacks);
        EXPECT_EQ(predator(w).pendingAttacks(), c.attacks ? 1 : 0);
    }
}

TEST(FollowScript, APauseHoldsTheAttackAndEachTouchRunsItsOwnSequences) {
    World w;
    // Only 4 m apart, so the touch comes soon after loading.
    w.load(predatorScene(kMembers[7], {.hunterZ = 14}));
    ASSERT_TRUE(stepUntil(w, [&] { return w.engine().timeScale() != 1; }, 10));
    w.engine().setTimeScale(0);
    // Twice as long as the whole sequence takes, so a wait that ran on real time would have
    // finished during the pause.
    w.seconds(10);
    EXPECT_FALSE(scratchShown(w));
    EXPECT_TRUE(w.engine().requestedScene().empty());
    w.engine().setTimeScale(0.2f);
    // The pause began right at the touch, so practically the whole sequence is still to come and
    // its 5 s can be counted from here.
    const double resumed = w.engine().unscaledTime();

    // A second touch half a second later: the hunter steps out and back in.
    w.seconds(0.5f);
    GameObject& hunter = w.object("Hunter");
    const vec3 at = hunter.transform.position();
    // He has to leave the volume and stay out for some frames, because only a new entry counts as
    // another touch.
    hunter.transform.setPosition(at + vec3(20, 0, 0));
    w.frames(15);
    hunter.transform.setPosition(w.object("Predator").transform.position());
    w.frames(15);
    EXPECT_EQ(predator(w).pendingAttacks(), 2);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0.2f);

    ASSERT_TRUE(stepUntil(w, [&] { return !w.engine().requestedScene().empty(); }, 6));
    // Five seconds after the first touch resumed: the second touch neither restarts nor delays the
    // first sequence. Its own would end later.
    EXPECT_NEAR(w.engine().unscaledTime() - resumed, 5.0, 0.05);
    EXPECT_EQ(w.engine().requestedScene(), "GameOverL8");
}

TEST(FollowScript, KillingThePredatorInTheSlowMotionCancelsTheGameOverAndTheSlowMotion) {
    struct Case {
        const char* how;
        bool destroy;
    };
    for (const Case c : {Case{"destroyed", true}, Case{"switched off", false}}) {
        SCOPED_TRACE(c.how);
        World w;
        w.load(predatorScene(kMembers[7], {.hunterZ = 14}));
        ASSERT_TRUE(stepUntil(w, [&] { return w.engine().timeScale() != 1; }, 10));
        // Half a second is before the scratch, which this member shows 0.2 / 0.2 = 1 s after the
        // touch, so the attack is cut off with all its later steps still pending.
        w.seconds(0.5f);
        if (c.destroy) w.scene().destroy(w.object("Predator"));
        else w.object("Predator").setActive(false);
        w.frames(1);
        EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
        // Longer than the 5 s after which the game over would have been requested.
        w.seconds(6);
        EXPECT_FALSE(scratchShown(w));
        EXPECT_TRUE(w.engine().requestedScene().empty());
        // The background is silenced only at the scratch, which was never reached.
        EXPECT_TRUE(sound(w, "Background").isPlaying());
        EXPECT_EQ(huntOutcome(w.scene()), HuntOutcome::Open);  // the level can still be won
    }
}

// A won level stays won: a touch once the kill target was reached slows nothing and loads no
// game over; a touch that came first keeps the level lost.
TEST(FollowScript, TheFirstOfTheWinAndTheTouchDecidesTheLevel) {
    World w;
    w.load(predatorScene(kMembers[7], {.hunterZ = 14}));
    // Claimed before the first frame, so the win is certain to come before the touch.
    ASSERT_TRUE(claimHuntOutcome(w.scene(), HuntOutcome::Won));
    // Time enough for the 4 m run and the 5 s sequence, had the touch counted.
    w.seconds(8);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
    EXPECT_FALSE(scratchShown(w));
    EXPECT_TRUE(w.engine().requestedScene().empty());
    EXPECT_EQ(predator(w).pendingAttacks(), 0);

    // The other order in a world of its own: the touch itself claims the loss, and a later claim
    // of the win is refused.
    World lost;
    lost.load(predatorScene(kMembers[7], {.hunterZ = 14}));
    ASSERT_TRUE(stepUntil(lost, [&] { return lost.engine().timeScale() != 1; }, 10));
    EXPECT_EQ(huntOutcome(lost.scene()), HuntOutcome::Lost);
    EXPECT_FALSE(claimHuntOutcome(lost.scene(), HuntOutcome::Won));
}

TEST(FollowScript, AnotherPredatorsAttackKeepsTheSlowMotionWhenOneIsKilled) {
    World w;
    // A wolf a little under 3 m from the hunter, so both predators reach him. It is given only its
    // Player; the sounds and the scratch stay unset. Its braces are single because the text is an
    // argument of the format call and not its pattern.
    const std::string second = R"(, {"name": "Second", "position": [32, 0, 12], "components": [
        {"class": "Rigidbody"}, {"class": "NavMeshAgent", "speed": 6}, {"class": "Model", "model": "bear"},
        {"class": "Animation"}, {"class": "FollowScriptWolf", "Player": "Hunter"}],
       "children": [{"name": "Bite", "layer": 12, "position": [0, 1, 0],
                     "components": [{"class": "SphereCollider", "radius": 1.2, "isTrigger": true}]}]})";
    w.load(predatorScene(kMembers[7], {.hunterZ = 14, .more = second}));
    // Both attacks have to be running before one predator is removed; otherwise the slow motion
    // might come from the survivor's later touch.
    ASSERT_TRUE(stepUntil(w, [&] {
        return predator(w).pendingAttacks() > 0 && w.object("Second").getComponent<FollowScript>()->pendingAttacks() > 0;
    }, 10));
    w.scene().destroy(w.object("Predator"));
    w.frames(1);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0.2f);
    ASSERT_TRUE(stepUntil(w, [&] { return !w.engine().requestedScene().empty(); }, 6));
    // The lion's scene would be GameOverL8, so this shows that the wolf's sequence is the one that
    // finished.
    EXPECT_EQ(w.engine().requestedScene(), "GameOverL9");
}

TEST(FollowScript, EveryMemberIsRegisteredWithItsFieldsAndGameOverScene) {
    World w;
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        const ClassInfo* info = w.engine().registry().find(m.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->family, "FollowScript");
        ASSERT_EQ(info->sceneNames.size(), 1u);
        EXPECT_EQ(info->sceneNames[0], m.gameOver);
        std::vector<std::string> names;
        for (const FieldInfo& f : info->fields) names.push_back(f.name);
        // Stops the test before the range of four names below could run past the end of the list.
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{"Player", "_agent", "EnemyDistRun", "anim"}));
        // The 3 are the fields that predatorScene() gives to each member: the attack sound,
        // AttckdScratchImage and PlayerScream. FollowScript adds a chase sound, a background and
        // AfroMusic, which makes 6 and with the four leading fields 10. FollowScriptElephantLC1
        // adds only the chase sound and has 8.
        const std::size_t sounds = 3 + (m.chaseSound ? 1 : 0) + (m.background ? 1 : 0) + (m.afro ? 1 : 0);
        EXPECT_EQ(names.size(), 4 + sounds);
        EXPECT_NE(info->field(m.attackSound), nullptr);
        EXPECT_NE(info->field("AttckdScratchImage"), nullptr);
    }
}

}  // namespace
}  // namespace ws
