// Predators that hunt: a lion that senses the hunter in the open stalks him, circles beyond
// its charge range and then closes, so he sees it coming; a wolf pack stalks him together and
// closes one wolf at a time; a lion lying up goes after the prey near its lair and the herd
// bolts from it.
#include <gtest/gtest.h>

#include <cmath>

#include "animals/eyeshine.h"
#include "animals/predator.h"
#include "animals/wildlife.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;
using Mood = Wildlife::Mood;

constexpr float kRange = 28;  // the charge range the levels give lions and wolves

// A wide open plain, 200 x 240 m; the wind blows across it (east), so no scent reaches the
// animals up the field from him.
std::string plain(std::string_view animals, vec3 hunterAt) {
    // The braces are doubled because fmt would otherwise read them as fields. Only x and z of
    // hunterAt are used, so he stands at height 0. The animals text goes between two objects, so
    // every entry in it must bring its own trailing comma, as predator() and zebra() do.
    return fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [200, 5, 240], "resolution": 81, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [{}, 0, {}], "components": [{{"class": "CharacterController"}}]}},
      {}
      {{"name": "Level", "components": [{{"class": "Wildlife", "seed": 5, "hunting": true}}, {{"class": "Wind", "direction": 90, "strength": 3}}]}}]}})",
                       hunterAt.x, hunterAt.z, animals);
}

// Builds one array entry for plain(). The yaw of 180 degrees turns the animal down the field
// toward smaller z, where the tests put the hunter. The chase component is added at the root of
// the prefab (empty path), with its range set to kRange so that the distances in the tests can be
// derived from that constant.
std::string predator(std::string_view name, std::string_view prefab, std::string_view member, vec3 at) {
    return fmt::format(R"({{"prefab": "{}", "name": "{}", "position": [{}, 0, {}], "rotation": [0, 180, 0],
        "add": [{{"path": "", "components": [{{"class": "{}", "Player": "/Hunter", "EnemyDistRun": {}}}]}}]}},)",
                       prefab, name, at.x, at.z, member, kRange);
}

// An entry like predator()'s, but facing up the field. Its own flight is tied to the hunter within
// 24 m, so a zebra that runs while he stands 170 m away was not set off by that range.
std::string zebra(std::string_view name, vec3 at) {
    return fmt::format(R"({{"prefab": "animal_zebra", "name": "{}", "position": [{}, 0, {}], "rotation": [0, 0, 0],
        "add": [{{"path": "", "components": [{{"class": "EnemyFlee", "Player": "/Hunter", "EnemyDistRun": 24, "Multiplier": 2}}]}}]}},)",
                       name, at.x, at.z);
}

// He runs up the field until something stalks him, then stands.
void runInUntilStalked(World& w, const Wildlife& life) {
    // He is moved by setting his position, a step of 11.5 m/s for one frame at a time. The loop
    // gives up after 480 frames without failing, so the caller has to assert life.stalks itself.
    GameObject& hunter = w.object("Hunter");
    for (int f = 0; f < 60 * 8 && life.stalks == 0; ++f) {
        hunter.transform.setPosition(hunter.transform.position() + vec3(0, 0, 11.5f * World::kFrame));
        w.frames(1);
    }
}

// An animal that Wildlife does not track reads as Graze, so it can never be counted as closing or
// charging.
Mood moodOf(const Wildlife& life, const GameObject& o) {
    const Wildlife::Animal* a = life.find(o);
    return a ? a->mood : Mood::Graze;
}

TEST(Hunting, ALionStalksAHunterInTheOpenCirclesBeyondItsRangeThenCharges) {
    World w;
    w.load(plain(predator("Lion", "animal_lion", "FollowScriptLion", {100, 0, 130}), {100, 0, 40}));
    w.frames(2);
    const auto& life = w.get<Wildlife>("Level");
    GameObject& hunter = w.object("Hunter");
    GameObject& lion = w.object("Lion");
    runInUntilStalked(w, life);
    ASSERT_EQ(life.stalks, 1) << "a running hunter in the open is noticed";
    const float noticedAt = flatDistance(lion.transform.position(), hunter.transform.position());
    // The stalk has to begin more than 28 + 25 = 53 m away, the same distance that sets warnedFrom
    // below. Otherwise the time spent within the warning would start too late.
    EXPECT_GT(noticedAt, kRange + 25) << "before the warning";

    // He stands; it comes to him, circles and closes, and only then charges.
    const vec3 him = hunter.transform.position();
    // The value -1 means "not happened yet" for both times. The large closestBeforeClosing lets
    // the first measured gap replace it.
    double t = 0, warnedFrom = -1, closedAt = -1;
    float turned = 0, closestBeforeClosing = 1e9f, lastBearing = 0;
    bool bearingKnown = false, charged = false;
    while (t < 60 && !charged) {
        w.frames(1);
        t += World::kFrame;
        const vec3 at = lion.transform.position();
        const float gap = flatDistance(at, him);
        if (warnedFrom < 0 && gap < kRange + 25) warnedFrom = t;
        // Noted before the closest gap is updated, so the frame in which the lion starts closing,
        // and the run in after it, do not count against the distance kept while circling.
        if (closedAt < 0 && life.closings > 0) closedAt = t;
        if (closedAt < 0) closestBeforeClosing = std::min(closestBeforeClosing, gap);
        // Bearings are summed only within 28 + 15 = 43 m, so the long approach adds nothing to the
        // circling.
        if (gap < kRange + 15) {
            const float bearing = std::atan2(at.x - him.x, at.z - him.z);
            // The remainder folds the step into half a turn either way. Going from 3.1 to -3.1
            // radians is a difference of -6.2, which becomes about 0.08 instead of almost a full
            // circle. Turns in both directions add up, because the absolute value is taken.
            if (bearingKnown && closedAt < 0) turned += std::abs(std::remainder(bearing - lastBearing, 6.2831853f));
            lastBearing = bearing, bearingKnown = true;
        }
        charged = gap < kRange;
    }
    ASSERT_TRUE(charged) << "it comes for him in the end";
    EXPECT_GE(closestBeforeClosing, kRange + 2) << "it keeps beyond its charge range while it circles";
    EXPECT_GT(glm::degrees(turned), 15.0f) << "it circles round him";
    // warnedFrom is surely set here: a gap below 28 m is also below 53 m, so the charging frame
    // itself would have set it at the latest.
    EXPECT_GT(t - warnedFrom, 6.0) << "within the warning long before the charge";
    fmt::print("lion: noticed a running hunter at {:.0f} m, circled {:.0f} degrees no nearer than {:.0f} m, charged {:.1f} s "
               "after it came within the warning\n",
               noticedAt, glm::degrees(turned), closestBeforeClosing, t - warnedFrom);
    w.frames(2);
    EXPECT_EQ(moodOf(life, lion), Mood::Busy) << "its own chase drives the charge";
}

TEST(Hunting, AWolfPackStalksTogetherAndClosesOneWolfAtATime) {
    World w;
    const char* names[] = {"Wolf1", "Wolf2", "Wolf3"};
    // The wolves start 94 to 100 m up the field from him and within 23 m of each other, so one
    // noticing him can bring the rest.
    w.load(plain(predator("Wolf1", "animal_wolf", "FollowScriptWolf", {90, 0, 135}) +
                     predator("Wolf2", "animal_wolf", "FollowScriptWolf", {100, 0, 140}) +
                     predator("Wolf3", "animal_wolf", "FollowScriptWolf", {112, 0, 134}),
                 {100, 0, 40}));
    w.frames(2);
    auto& life = w.get<Wildlife>("Level");
    runInUntilStalked(w, life);
    ASSERT_EQ(life.stalks, 3) << "one wolf senses him and the pack comes";
    const vec3 him = w.object("Hunter").transform.position();
    // Each wolf that charges is shot dead at once; the next closes only after it.
    std::vector<double> chargedAt;
    double t = 0;
    int mostAtOnce = 0;
    while (t < 120 && chargedAt.size() < 3) {
        w.frames(1);
        t += World::kFrame;
        int onHim = 0;
        for (const char* n : names) {
            // A wolf that was destroyed in an earlier frame is no longer found by name and is
            // skipped.
            if (!w.scene().find(n)) continue;
            GameObject& wolf = w.object(n);
            const Mood m = moodOf(life, wolf);
            // Each comparison adds 0 or 1. The mood is read before the wolf may be destroyed
            // below, so a wolf still counts in the frame in which it crosses the range.
            onHim += m == Mood::Close || m == Mood::Busy;
            if (flatDistance(wolf.transform.position(), him) < kRange) {
                chargedAt.push_back(t);
                w.scene().destroy(wolf);
            }
        }
        mostAtOnce = std::max(mostAtOnce, onHim);
    }
    // This has to be an assertion that stops the test, since the lines below index three entries.
    // The loop also ends after 120 s with fewer.
    ASSERT_EQ(chargedAt.size(), 3u) << "every wolf of the pack comes in the end";
    EXPECT_EQ(mostAtOnce, 1) << "one at a time";
    // The times are in rising order. Two wolves crossing the range in the same frame would give a
    // gap of 0 and fail here.
    for (std::size_t i = 1; i < chargedAt.size(); ++i) EXPECT_GE(chargedAt[i] - chargedAt[i - 1], life.packGap);
    fmt::print("wolf pack: charges at {:.1f}, {:.1f} and {:.1f} s after it came for him\n", chargedAt[0], chargedAt[1], chargedAt[2]);
}

TEST(Hunting, ALionLyingUpStalksThePreyNearItsLairAndTheHerdBolts) {
    World w;
    // The nearest zebra is 55 m beyond the lion and the hunter stands 115 m on its other side, so
    // neither the stalk nor the zebras' own flight from him should come into play.
    w.load(plain(predator("Lion", "animal_lion", "FollowScriptLion", {100, 0, 120}) + zebra("Zebra1", {100, 0, 175}) +
                     zebra("Zebra2", {94, 0, 180}) + zebra("Zebra3", {106, 0, 178}),
                 {100, 0, 5}));
    w.frames(2);
    auto& life = w.get<Wildlife>("Level");
    GameObject& lion = w.object("Lion");
    // Taken after the first frames rather than from the scene text, so it is the place where the
    // lion really came to rest.
    const vec3 lair = lion.transform.position();
    float gapAtBolt = -1;
    for (int f = 0; f < 60 * 60 && life.bolted == 0; ++f) {
        w.frames(1);
        // Checked in each frame up to the bolt: the herd may not run before a hunt has begun,
        // which would mean that the resting lion alone scared it.
        ASSERT_TRUE(life.bolted == 0 || life.hunts > 0) << "prey graze by a lion lying up";
        // Measured in the very frame of the bolt. Without a bolt it stays -1, which would pass the
        // upper limit below, so the check on life.bolted is needed beside it.
        if (life.bolted > 0) gapAtBolt = flatDistance(lion.transform.position(), w.object("Zebra1").transform.position());
    }
    ASSERT_EQ(life.hunts, 1);
    EXPECT_EQ(life.bolted, 3) << "the herd bolts as one";
    EXPECT_EQ(life.stalks, 0) << "the hunter is far off";
    EXPECT_LT(gapAtBolt, life.wary * 1.5f + 2);
    w.seconds(5);
    for (const char* n : {"Zebra1", "Zebra2", "Zebra3"})
        EXPECT_GT(flatDistance(w.object(n).transform.position(), lion.transform.position()), 20.0f) << n << " got away";
    w.seconds(60);
    EXPECT_LT(flatDistance(lion.transform.position(), lair), 15.0f) << "it gives up and goes back to its lair";
}

// In the night vision's light the eyes of an animal looking toward the hunter shine; one
// looking away, or any animal with the light off, shows none.
TEST(EyeShine, EyesLookingAtTheLampShineWhileTheNightVisionIsOn) {
    World w;
    // There is nothing to fill in; the format call only turns the doubled braces into single ones.
    // The lion faces the hunter like the wolf but from 200 m, so it tests the distance alone.
    w.load(fmt::format(R"({{"objects": [
      {{"name": "Hunter", "tag": "Player", "position": [0, 0, 0]}},
      {{"name": "Lamp", "active": false}},
      {{"prefab": "animal_wolf", "name": "Facing", "position": [-5, 0, 40], "rotation": [0, 180, 0]}},
      {{"prefab": "animal_zebra", "name": "Away", "position": [5, 0, 40], "rotation": [0, 0, 0]}},
      {{"prefab": "animal_lion", "name": "TooFar", "position": [0, 0, 200], "rotation": [0, 180, 0]}},
      {{"name": "Level", "components": [{{"class": "EyeShine", "light": "/Lamp"}}]}}]}})"));
    w.frames(2);
    auto& shine = w.get<EyeShine>("Level");
    GameObject* eye = w.scene().find("Facing/body/neck/head/EyeShineRight");
    ASSERT_TRUE(eye) << "the eyes sit on the head and follow it";
    EXPECT_EQ(shine.shining, 0);
    EXPECT_FALSE(eye->activeSelf());
    w.object("Lamp").setActive(true);
    w.frames(1);
    EXPECT_EQ(shine.shining, 1);
    EXPECT_TRUE(eye->activeSelf());
    EXPECT_FALSE(w.scene().find("Away/body/neck/head/EyeShineLeft")->activeSelf());
    w.object("Facing").transform.setRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));
    w.frames(1);
    EXPECT_EQ(shine.shining, 0) << "side on, it throws the light past him";
    w.object("Lamp").setActive(false);
    // The wolf is turned back toward him so that only the dark lamp can explain the missing shine.
    w.object("Facing").transform.setRotation(glm::angleAxis(glm::radians(180.0f), vec3(0, 1, 0)));
    w.frames(1);
    EXPECT_EQ(shine.shining, 0);
    EXPECT_FALSE(eye->activeSelf());
}

}  // namespace
}  // namespace ws
