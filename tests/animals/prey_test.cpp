// Prey: flight away from the hunter, standing idle with nowhere to go, and the gait switchers.
#include <gtest/gtest.h>

#include "animals/prey.h"
#include "engine/anim/animation.h"
#include "engine/nav/navigation.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;

// The braces are doubled because fmt turns each pair into one. The hunter's coordinates fill the
// first three slots although at comes before hunter in the signature. The text in extra lands
// right after the Player field, so it must begin with a comma, as in ', "Multiplier": 2'.
std::string preyScene(std::string_view member, vec3 at, vec3 hunter, std::string_view extra = "") {
    return test::flatLevel(fmt::format(
        R"({{"name": "Hunter", "tag": "Player", "layer": 8, "position": [{}, {}, {}], "components": [{{"class": "CharacterController"}}]}},
      {{"name": "Prey", "tag": "Enemy", "position": [{}, {}, {}], "components": [
        {{"class": "Rigidbody"}}, {{"class": "NavMeshAgent", "speed": 5, "stoppingDistance": 1}}, {{"class": "Model", "model": "stag"}},
        {{"class": "Animation"}}, {{"class": "{}", "Player": "Hunter"{}}}]}})",
        hunter.x, hunter.y, hunter.z, at.x, at.y, at.z, member, extra));
}

TEST(Flee, RunsStraightAwayWhileTheHunterIsNearAndIdlesOnceItHasNowhereToGo) {
    struct Member {
        const char* name;
        const char* fleeClip;
        const char* idleClip;
    };
    for (const Member& m : {Member{"BoarFlee", "run", "idle1"}, Member{"StagFlee", "run", "idle1"},
                            Member{"EnemyFlee", "galop", "idleLookAround"}}) {
        SCOPED_TRACE(m.name);
        World w;
        // The hunter starts 28 m away, too far to set the prey off, so the first second must show
        // the idle clip and no drift.
        w.load(preyScene(m.name, vec3(30, 0, 30), vec3(30, 0, 58)));
        w.seconds(1);
        auto& clips = w.get<Animation>("Prey");
        GameObject& prey = w.object("Prey");
        EXPECT_EQ(clips.currentClip(), m.idleClip);
        EXPECT_LT(flatDistance(prey.transform.position(), vec3(30, 0, 30)), 0.05f);

        // 10 m to the south-west of it: it runs north-east, along the line from the hunter.
        const vec3 hunter(24, 0, 22);
        // The offset from here to the prey is (6, 8), which is 10 m long and gives the unit
        // direction (0.6, 0.8) used below.
        w.object("Hunter").transform.setPosition(hunter);
        w.seconds(1);
        EXPECT_EQ(clips.currentClip(), m.fleeClip);
        const vec3 moved = prey.transform.position() - vec3(30, 0, 30);
        EXPECT_GT(glm::length(moved), 1.5f);
        // The dot product of two unit vectors is the cosine of the angle between them, so 0.97
        // allows about 14 degrees off the straight line. Height is dropped first, as only the
        // course over the ground counts.
        EXPECT_GT(glm::dot(glm::normalize(vec2(moved.x, moved.z)), vec2(0.6f, 0.8f)), 0.97f);

        // It runs on beyond the range, to the level's edge, and stands there.
        ASSERT_TRUE(test::stepUntil(w, [&] { return !w.get<NavMeshAgent>("Prey").hasPath(); }, 20));
        w.seconds(0.5f);
        EXPECT_EQ(clips.currentClip(), m.idleClip);
        EXPECT_GT(flatDistance(prey.transform.position(), hunter), 25);
    }
}

TEST(Flee, CorneredWithTheHunterNearItStandsIdle) {
    World w;
    // The gap is 6 m on both axes, about 8.5 m in all and closer than the 10 m that sets a boar
    // running above. The 8 m bound below leaves it half a metre of shuffling, not a dash past the
    // hunter.
    w.load(preyScene("BoarFlee", vec3(58, 0, 58), vec3(52, 0, 52)));
    w.seconds(3);
    EXPECT_EQ(w.get<Animation>("Prey").currentClip(), "idle1");
    EXPECT_GT(flatDistance(w.object("Prey").transform.position(), vec3(52, 0, 52)), 8);
}

TEST(Flee, MultiplierSetsHowFarBeyondTheAnimalItRuns) {
    struct Case {
        int multiplier;
        float change;  // of the distance to the hunter after a second: + away, - toward, 0 stays
    };
    for (const Case& c : {Case{2, 1}, Case{0, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(c.multiplier);
        World w;
        // The hunter stands 12 m due south, the distance subtracted below, so the result is
        // positive for flight and negative for approach.
        w.load(preyScene("EnemyFlee", vec3(30, 0, 30), vec3(30, 0, 18), fmt::format(R"(, "Multiplier": {})", c.multiplier)));
        w.seconds(1);
        const float change = flatDistance(w.object("Prey").transform.position(), vec3(30, 0, 18)) - 12;
        if (c.change > 0) {
            // At speed 5 the prey covers no more than about 5 m in the second; 1.5 m leaves room
            // for turning and gathering speed.
            EXPECT_GT(change, 1.5f);
        } else if (c.change < 0) {
            EXPECT_LT(change, -1.5f);
        } else {
            EXPECT_NEAR(change, 0, 0.1f);
        }
        // A zero multiplier must also leave the resting clip on, which tells standing still apart
        // from running on the spot.
        if (c.multiplier == 0) {
            EXPECT_EQ(w.get<Animation>("Prey").currentClip(), "idleLookAround");
        }
    }
}

TEST(Gait, RunPlaysTheGaitAndAnEntryIntoTheVolumeTheRestClip) {
    struct Member {
        const char* name;
        const char* gait;
        const char* rest;  // nullptr: entries change nothing
    };
    const Member members[] = {
        {"RunBoar", "run", "idle1"}, {"RunElephant", "amble", nullptr}, {"RunLion", "run", nullptr},
        {"RunRhino", "run", nullptr}, {"RunStag", "run", "idle1"},       {"RunWolf", "run", nullptr},
        {"RunwithoutNavmesh", "galop", "idleLookAround"},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        World w;
        // The animal starts on idleEat, which is neither a gait nor a rest clip in the table, so
        // every clip expected later proves that a switch took place.
        w.load(test::flatLevel(fmt::format(
            R"({{"name": "Walker", "tag": "Player", "layer": 8, "position": [10, 0, 10], "components": [{{"class": "CharacterController"}}]}},
          {{"name": "Animal", "position": [30, 0, 30], "components": [
            {{"class": "Model", "model": "bear"}}, {{"class": "Animation", "clip": "idleEat"}}, {{"class": "{}"}},
            {{"class": "SphereCollider", "center": [0, 1, 0], "radius": 1.5, "isTrigger": true}}]}})",
            m.name)));
        w.frames(2);
        auto& clips = w.get<Animation>("Animal");
        Component& gait = w.get("Animal", m.name);
        // Run is found by name and invoked through the class info, so one loop serves all the
        // classes. The assertion ends the whole test if a class lacks the handler, before the
        // pointer is used.
        const HandlerInfo* run = gait.classInfo().handler("Run");
        ASSERT_NE(run, nullptr);
        run->invoke(gait, 0);
        w.seconds(0.5f);
        EXPECT_EQ(clips.currentClip(), m.gait);
        // The cast holds only while each class in the table derives from Gait.
        EXPECT_EQ(static_cast<Gait&>(gait).myAnimationComponent.get(), &clips);
        const float into = clips.clipTime();
        // A second Run during the gait must leave the clip going; a restart would put its time
        // back near zero, below the half second already played.
        run->invoke(gait, 0);
        w.frames(1);
        EXPECT_GT(clips.clipTime(), into);  // no rewind

        w.object("Walker").transform.setPosition(vec3(30, 0, 30));
        w.frames(3);
        EXPECT_EQ(clips.currentClip(), m.rest ? m.rest : m.gait);
        // Run must bring the gait back after the rest clip, and change nothing for members that
        // ignored the entry.
        run->invoke(gait, 0);
        w.frames(1);
        EXPECT_EQ(clips.currentClip(), m.gait);
    }
}

}  // namespace
}  // namespace ws
