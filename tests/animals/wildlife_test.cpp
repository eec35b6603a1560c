// Animals that live: grazing, drifting and herds that keep together; senses that let a careful
// hunter come closer than a careless one; alert before flight, and the herd fleeing as one.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "animals/prey.h"
#include "animals/wildlife.h"
#include "engine/anim/animation.h"
#include "hunter/buttons.h"
#include "hunter/controls.h"
#include "hunter/stalk.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;

// A long open field, 240 m north to south; the hunter at its south end, prey near the north.
std::string field(std::string_view animals, float windDirection, float windStrength = 4, std::string_view extra = "") {
    // The animals are spliced in ahead of the Level object, so each entry has to end with a comma,
    // as prey() writes it, while extra follows the Wind component and has to begin with one. A
    // wind direction of 0 blows north, from the hunter to the animals, and 180 blows back towards
    // him.
    return fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [60, 5, 240], "resolution": 61, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 5], "components": [{{"class": "CharacterController"}},
        {{"class": "Stalk"}}]}},
      {}
      {{"name": "Level", "components": [{{"class": "Wildlife", "seed": 3}}, {{"class": "Wind", "direction": {}, "strength": {}}}{}]}}]}})",
                       animals, windDirection, windStrength, extra);
}

std::string prey(std::string_view name, std::string_view prefab, vec3 at, float yaw, std::string_view flee) {
    // Just x and z of the position are used; the height is written as 0, which fits the flat
    // ground. The flee argument is the class name of the component added at the prefab's root.
    return fmt::format(R"({{"prefab": "{}", "name": "{}", "position": [{}, 0, {}], "rotation": [0, {}, 0],
        "add": [{{"path": "", "components": [{{"class": "{}", "Player": "/Hunter", "EnemyDistRun": 24, "Multiplier": 2}}]}}]}},)",
                       prefab, name, at.x, at.z, yaw, flee);
}

std::string herd() {
    // Zebra2 and Zebra3 stand about 7 m from Zebra1, close enough for the three to be counted as
    // one herd.
    return prey("Zebra1", "animal_zebra", {30, 0, 125}, 90, "EnemyFlee") + prey("Zebra2", "animal_zebra", {25, 0, 130}, 200, "EnemyFlee") +
           prey("Zebra3", "animal_zebra", {36, 0, 121}, 10, "EnemyFlee");
}

TEST(Wildlife, IdleAnimalsGrazeLookUpAndDriftAndTheHerdKeepsTogether) {
    World w;
    w.load(field(herd(), 0));
    w.frames(2);
    const char* names[] = {"Zebra1", "Zebra2", "Zebra3"};
    std::map<std::string, vec3> start;
    std::map<std::string, float> walked;
    std::map<std::string, std::set<std::string>> clips;
    std::map<std::string, float> longestStill;
    std::map<std::string, float> still;
    for (const char* n : names) start[n] = w.object(n).transform.position();
    int apart = 0, samples = 0;
    std::map<std::string, vec3> last = start;
    std::map<std::string, float> lastYaw;
    for (int f = 0; f < 60 * 60; ++f) {
        w.frames(1);
        for (const char* n : names) {
            Transform& t = w.object(n).transform;
            const float step = flatDistance(t.position(), last[n]);
            walked[n] += step;
            const float yaw = t.eulerAngles().y;
            // Steps under 1 mm a frame, or 6 cm a second, count as standing, while turning on the
            // spot counts as moving. The map starts lastYaw at 0, so the first frame may pass for
            // a turn; that merely resets a counter that is still 0.
            const bool moved = step > 0.001f || std::abs(yaw - lastYaw[n]) > 0.01f;
            still[n] = moved ? 0 : still[n] + World::kFrame;
            longestStill[n] = std::max(longestStill[n], still[n]);
            last[n] = t.position();
            lastYaw[n] = yaw;
            clips[n].insert(w.get<Animation>(n).currentClip());
        }
        // Samples twice a second, 120 times in the minute, and counts a sample once even when both
        // zebras are far off. The limit of samples / 10 therefore allows 12 of them, about 6 s of
        // straggling in all.
        if (f % 30 == 0) {
            samples += 1;
            const vec3 lead = w.object("Zebra1").transform.position();
            if (flatDistance(w.object("Zebra2").transform.position(), lead) > 20 ||
                flatDistance(w.object("Zebra3").transform.position(), lead) > 20)
                apart += 1;
        }
    }
    EXPECT_EQ(w.get<Wildlife>("Level").herds, 1);
    EXPECT_EQ(w.get<Wildlife>("Level").noticed, 0) << "the hunter stands 120 m off";
    for (const char* n : names) {
        SCOPED_TRACE(n);
        // This is the path length added up frame by frame, whereas the next check takes the
        // straight distance from the start, so wandering back and forth raises the first without
        // failing the second.
        EXPECT_GT(walked[n], 4.0f) << "drifts a few metres in a minute";
        EXPECT_LT(flatDistance(w.object(n).transform.position(), start[n]), 25.0f) << "and stays where it lives";
        EXPECT_TRUE(clips[n].count("idleEat") && clips[n].count("idleLookAround") && clips[n].count("amble"));
        // Standing still is all right while grazing; turning or walking comes within seconds.
        EXPECT_LT(longestStill[n], 8.0f);
    }
    EXPECT_LE(apart, samples / 10) << "the herd keeps within 20 m of its leader";
}

enum class Gait { Run, Walk, Stalk };

// The hunter comes straight up the field at a gait; the distance at which the animal first
// senses him, or 0 when he got to its flight range (24 m) unnoticed.
float noticeDistance(std::string_view prefab, std::string_view flee, Gait gait, bool upwind) {
    World w;
    // Upwind of the animal: the wind blows from him to it (north).
    w.load(field(prey("Deer", prefab, {30, 0, 200}, 90, flee), upwind ? 0 : 180));
    w.frames(2);
    GameObject& hunter = w.object("Hunter");
    if (gait == Gait::Stalk) w.get<Stalk>("Hunter").Toggle();
    const float pace = gait == Gait::Run ? 11.5f : gait == Gait::Walk ? 7.5f : 2.5f;
    // He starts 160 m from the animal. At the stalking pace, the 135 m down to the loop's limit
    // take about 54 s of simulated time.
    hunter.transform.setPosition(vec3(30, 0, 40));
    w.frames(1);
    auto& life = w.get<Wildlife>("Level");
    // Ends at 25 m, just outside the flight range of 24 m, so that a result above 0 comes from the
    // animal's senses. A running step is about 0.19 m a frame, too short to leap over that last
    // metre.
    while (flatDistance(hunter.transform.position(), w.object("Deer").transform.position()) > 25) {
        hunter.transform.setPosition(hunter.transform.position() + vec3(0, 0, pace * World::kFrame));
        w.frames(1);
        if (life.noticed > 0) return flatDistance(hunter.transform.position(), w.object("Deer").transform.position());
    }
    return 0;
}

TEST(Wildlife, ACarelessHunterIsNoticedFarOffACarefulOneGetsClose) {
    struct Species {
        const char* prefab;
        const char* flee;
    };
    for (Species s : {Species{"animal_zebra", "EnemyFlee"}, Species{"animal_stag", "StagFlee"}, Species{"animal_boar", "BoarFlee"}}) {
        SCOPED_TRACE(s.prefab);
        std::map<std::pair<Gait, bool>, float> at;
        for (Gait g : {Gait::Run, Gait::Walk, Gait::Stalk})
            for (bool upwind : {false, true}) at[{g, upwind}] = noticeDistance(s.prefab, s.flee, g, upwind);
        // An approach that goes unnoticed comes back as 0. That passes the upper limit set for the
        // stalker downwind, but would fail the lower limits of 60 m.
        const float runDown = at[{Gait::Run, false}], stalkDown = at[{Gait::Stalk, false}];
        EXPECT_GE(runDown, 60.0f);
        EXPECT_LE(runDown, 110.0f);
        EXPECT_LE(stalkDown, 40.0f) << "a stalker downwind comes within 40 m";
        // The extra parentheses are needed because the preprocessor does not treat brackets or
        // braces as grouping and would split the macro's arguments at the comma inside the key.
        EXPECT_GE((at[{Gait::Stalk, true}]), 60.0f) << "upwind, his scent gives him away";
        EXPECT_GE((at[{Gait::Walk, false}]), stalkDown);
        fmt::print("{:<14} notices at: run {:>5.1f} / {:>5.1f} m, walk {:>5.1f} / {:>5.1f} m, stalk {:>5.1f} / {:>5.1f} m "
                   "(hunter downwind / upwind)\n",
                   s.prefab, runDown, at[{Gait::Run, true}], at[{Gait::Walk, false}], at[{Gait::Walk, true}], stalkDown,
                   at[{Gait::Stalk, true}]);
    }
}

TEST(Wildlife, ANoticedHerdStandsAlertThenFleesTogetherOrCalmsWhenHeFreezes) {
    for (bool freezes : {false, true}) {
        SCOPED_TRACE(freezes ? "he freezes at the alert" : "he walks on");
        World w;
        // The wind blows from the herd towards the hunter, so the alert has to come from sight or
        // sound and not from his scent.
        w.load(field(herd(), 180));
        w.frames(2);
        auto& life = w.get<Wildlife>("Level");
        GameObject& hunter = w.object("Hunter");
        auto walk = [&](float pace, float seconds) {
            for (int f = 0; f < int(seconds * 60); ++f) {
                hunter.transform.setPosition(hunter.transform.position() + vec3(0, 0, pace * World::kFrame));
                w.frames(1);
            }
        };
        // Running up the field: heard and seen well beyond the flight range of 24 m.
        while (life.noticed == 0 && hunter.transform.position().z < 100) walk(11.5f, World::kFrame);
        ASSERT_GT(life.noticed, 0);
        // The loop above ends as soon as noticed leaves 0; one more frame gives the alert time to
        // reach the rest of the herd.
        w.frames(1);
        EXPECT_EQ(life.noticed, 3) << "the whole herd looks up";
        EXPECT_EQ(life.fled, 0) << "alert first";
        const vec3 z1 = w.object("Zebra1").transform.position();
        EXPECT_GT(flatDistance(z1, hunter.transform.position()), 60.0f);
        EXPECT_EQ(w.get<Animation>("Zebra1").currentClip(), "idleStand");
        if (freezes) {
            w.seconds(12);
            EXPECT_EQ(life.fled, 0) << "a still hunter 90 m off is lost again";
            EXPECT_LT(flatDistance(w.object("Zebra1").transform.position(), z1), 15.0f);
            continue;
        }
        // Three seconds at 7.5 m/s bring him 22.5 m closer. From more than 60 m that still leaves
        // over 37 m to where Zebra1 stood, so the flight comes from walking on after the alert and
        // not from the 24 m range.
        walk(7.5f, 3);
        EXPECT_EQ(life.fled, 3) << "the herd flees as one";
        w.seconds(3);
        for (const char* n : {"Zebra1", "Zebra2", "Zebra3"}) {
            SCOPED_TRACE(n);
            // He stands still during the 3 s, so both distances are measured from the same spot:
            // each zebra must be over 5 m farther from him than Zebra1's place at the alert.
            EXPECT_GT(flatDistance(w.object(n).transform.position(), hunter.transform.position()),
                      flatDistance(z1, hunter.transform.position()) + 5);
        }
    }
}

TEST(Wildlife, AShotSendsPreyInEarshotRunningAtOnce) {
    World w;
    // At z = 90 he is about 32 m from the nearest zebra, outside the 24 m flight range, so his
    // distance alone does not set them running.
    w.load(fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [60, 5, 240], "resolution": 61, "hilliness": 0}}, {{"class": "TerrainCollider"}}]}},
      {{"name": "Fire", "components": [{{"class": "FixedButton"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 90], "components": [{{"class": "CharacterController"}},
        {{"class": "GunHit2", "fpscam": "Hunter", "FireButton": "Fire"}}]}},
      {}
      {{"name": "Level", "components": [{{"class": "Wildlife"}}]}}]}})",
                       herd()));
    w.frames(30);
    auto& life = w.get<Wildlife>("Level");
    EXPECT_EQ(life.noticed, 0);
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(2);
    EXPECT_EQ(life.fled, 3);
    EXPECT_EQ(life.noticed, 0) << "no standing about after a shot";
}

TEST(Stalk, TogglesASlowCrouchedGaitAndBack) {
    World w;
    w.load(R"({"objects": [{"name": "Hunter", "components": [{"class": "CharacterController"}, {"class": "SC_FPSController"},
        {"class": "Stalk", "eye": "Hunter/Eye"}], "children": [{"name": "Eye", "position": [0, 1.6, 0]}]}]})");
    w.frames(2);
    auto& stalk = w.get<Stalk>("Hunter");
    auto& controls = w.get<SC_FPSController>("Hunter");
    stalk.Toggle();
    // The second gives the eye time to settle at its new height, 0.55 m lower than before.
    w.seconds(1);
    EXPECT_FLOAT_EQ(controls.walkingSpeed, 2.5f);
    EXPECT_FLOAT_EQ(controls.runningSpeed, 2.5f);
    EXPECT_NEAR(w.object("Hunter/Eye").transform.localPosition.y, 1.05f, 1e-4f);
    stalk.Toggle();
    w.seconds(1);
    // The scene sets no speeds, so 7.5 and 11.5 are the controller's own values, and the second
    // Toggle has to bring back both although stalking had made them equal.
    EXPECT_FLOAT_EQ(controls.walkingSpeed, 7.5f);
    EXPECT_FLOAT_EQ(controls.runningSpeed, 11.5f);
    EXPECT_NEAR(w.object("Hunter/Eye").transform.localPosition.y, 1.6f, 1e-4f);
}

}  // namespace
}  // namespace ws
