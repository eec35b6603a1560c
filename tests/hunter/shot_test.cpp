// Shots, animal health and death: rounds and spacing, accepted tags, damage, carcasses.
#include <gtest/gtest.h>

#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A camera looking along +z at an animal 10 m away, with fire and reload buttons.
std::string range(std::string_view member, std::string_view tag, float health, std::string_view extra = "",
                  std::string_view healthClass = "EnemyScript") {
    // The scene text is stitched from raw string pieces, so `extra` lands straight after the
    // Impact value and has to open with a comma to add a field to the gun. The bar is set to 100
    // of 100 here, which no test uses as a health, so a bar that reads the animal's health was set
    // by the script.
    return R"({"objects": [
      {"name": "Cam", "position": [0, 1, 0]},
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Reload", "components": [{"class": "FixedButton"}]},
      {"name": "Blood", "active": false},
      {"name": "Impact", "active": false},
      {"name": "Carcass", "active": false, "components": [{"class": "MeshRenderer"}]},
      {"name": "Bar", "components": [{"class": "Slider", "maxValue": 100, "value": 100}]},
      {"name": "Animal", "tag": ")" + std::string(tag) + R"(", "position": [0, 1, 10], "rotation": [0, 30, 0],
       "components": [{"class": "BoxCollider", "size": [1, 1, 1]},
                      {"class": ")" + std::string(healthClass) + R"(", "health": )" + std::to_string(health) + R"(, "Deadbody": "Carcass", "slider": "Bar"}]},
      {"name": "Hunter", "components": [{"class": ")" + std::string(member) + R"(", "fpscam": "Cam",
        "FireButton": "Fire", "ReloadButton": "Reload", "bloodFx": "Blood", "impactEffect": "Impact")" +
           std::string(extra) + R"(}]})" + R"(
    ]})";
}

// The cast is unchecked: `member` must be the class the scene was built with, and one derived from
// GunHit.
GunHit& gun(World& w, std::string_view member) { return static_cast<GunHit&>(w.get("Hunter", member)); }
EnemyScript& animal(World& w) { return static_cast<EnemyScript&>(w.get("Animal", "EnemyScript")); }

TEST(GunHit, FireHeldSpendsOneRoundPerTwoSecondsUntilEmpty) {
    World w;
    w.load(range("GunHitLvl1", "Enemy", 50));
    w.frames(1);
    w.get<FixedButton>("Fire").Pressed = true;
    std::vector<double> shots;
    int rounds = gun(w, "GunHitLvl1").currentAmmo;
    EXPECT_EQ(rounds, 3);
    // The button stays pressed throughout, so every change in the count is a round fired. 600
    // frames leave time for three shots two seconds apart and for a fourth that must not come.
    for (int i = 0; i < 60 * 10; ++i) {
        w.frames(1);
        if (gun(w, "GunHitLvl1").currentAmmo != rounds) {
            rounds = gun(w, "GunHitLvl1").currentAmmo;
            shots.push_back(w.engine().time());
        }
    }
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(rounds, 0);
    EXPECT_GT(shots[1] - shots[0], 2.0);
    // The wait can run out between two frames, so the next shot may come up to a frame late; the
    // extra half frame absorbs rounding.
    EXPECT_LT(shots[1] - shots[0], 2.0 + 1.5 * World::kFrame);
    // Three hits of one health each: 50 - 3 = 47.
    EXPECT_FLOAT_EQ(animal(w).health, 47);
    // Reload refills at once; fire and reload held together never run dry.
    w.get<FixedButton>("Reload").Pressed = true;
    // Nine seconds hold at least four shots, more than one magazine, so health under 44 proves
    // that rounds were refilled between shots.
    w.seconds(9);
    EXPECT_EQ(gun(w, "GunHitLvl1").currentAmmo, 3);
    EXPECT_LT(animal(w).health, 47 - 3);
}

TEST(GunHit, EachMemberHurtsOnlyTheTagsItAccepts) {
    struct Case {
        const char* member;
        const char* tag;
        bool hurts;
    };
    const Case cases[] = {
        {"GunHitLvl1", "Enemy", true},      {"GunHitLvl1", "EnemyStag", false}, {"GunHit2", "EnemyStag", true},
        {"GunHitLvl9", "Enemy", false},     {"GunHitLvl9", "Wolf", true},       {"GunHitLionLvl6", "EnemyStag", true},
        {"GunHitLvl7", "Enemy", false},     {"GunHitLvl7", "Bear", true},       {"GunHitLvl8", "Elephant", true},
        {"GunHitLvlC1", "Fox", true},       {"GunHitRhino", "rhino", false},    {"GunHitLvl10", "Croc", true},
        {"Gunhit", "Enemy", true},          {"GunHitBoar", "Lion", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " at " + c.tag);
        // A fresh world for each pair keeps rounds, shot spacing and health from carrying over.
        World w;
        w.load(range(c.member, c.tag, 5));
        w.frames(1);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(2);
        EXPECT_EQ(gun(w, c.member).currentAmmo, 2);  // the round is spent either way
        // Health 5 lets the animal outlive the hit, so it can still be looked up and read.
        EXPECT_FLOAT_EQ(animal(w).health, c.hurts ? 4 : 5);
        EXPECT_FLOAT_EQ(w.get<Slider>("Bar").value, c.hurts ? 4 : 5);
        EXPECT_EQ(w.loggedLine("4"), c.hurts);
    }
}

// Shots take health only from the component registered as EnemyScript, not from the other
// members of its family.
TEST(GunHit, OnlyTheEnemyScriptMemberLosesHealth) {
    for (const char* healthClass : {"EnemyScriptLvl5", "RhinoDeathScript"}) {
        SCOPED_TRACE(healthClass);
        World w;
        w.load(range("GunHitLvl1", "Enemy", 5, "", healthClass));
        w.frames(1);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(2);
        // The tag is accepted and the round is spent, so unchanged health comes from the
        // component's class and not from a shot that never went off.
        EXPECT_EQ(gun(w, "GunHitLvl1").currentAmmo, 2);
        EXPECT_FLOAT_EQ(static_cast<EnemyScript&>(w.get("Animal", healthClass)).health, 5);
        EXPECT_FALSE(w.loggedLine("4"));
    }
}

TEST(GunHit, PhysicsStepMembersHoldFireWhilePaused) {
    World w;
    w.load(range("GunHitLvl9", "Wolf", 5));
    w.frames(1);
    w.engine().setTimeScale(0);
    w.get<FixedButton>("Fire").Pressed = true;
    // Frames go on running at time scale 0, with the button held all the while.
    w.seconds(3);
    EXPECT_EQ(gun(w, "GunHitLvl9").currentAmmo, 3);
    w.engine().setTimeScale(1);
    // The button was never let go, so the shot comes as soon as time moves again.
    w.frames(2);
    EXPECT_EQ(gun(w, "GunHitLvl9").currentAmmo, 2);
}

TEST(EnemyScript, HealthBarStartsFullAndDeathLeavesOneCarcassAtTheLastPose) {
    World w;
    w.load(range("GunHitLvl1", "Enemy", 2));
    w.frames(1);
    EXPECT_FLOAT_EQ(w.get<Slider>("Bar").maxValue, 2);
    EXPECT_FLOAT_EQ(w.get<Slider>("Bar").value, 2);
    // Moved after loading, but by less than the box's half width, so the shot along x = 0 still
    // hits. A carcass placed at the loaded pose would fail the distance check.
    w.object("Animal").transform.setPosition(vec3(0.2f, 1, 10));
    // Position and rotation are copied now because the animal no longer exists once it has died.
    vec3 where = w.object("Animal").transform.position();
    quat facing = w.object("Animal").transform.rotation();
    w.get<FixedButton>("Fire").Pressed = true;
    // Health 2 takes two hits: one at once and one just over two seconds later.
    w.seconds(2.3f);
    EXPECT_EQ(w.scene().find("Animal"), nullptr);
    auto carcasses = w.scene().findAllWithTag("Untagged");
    int count = 0;
    // Matching the start of the name allows for a suffix on a spawned copy, and the active check
    // leaves out the scene's own inactive Carcass.
    for (GameObject* o : carcasses)
        if (o->name.rfind("Carcass", 0) == 0 && o->activeSelf()) {
            ++count;
            EXPECT_LT(glm::distance(o->transform.position(), where), 1e-4f);
            // A quaternion and its negative are the same rotation, hence the absolute value.
            // 0.9999 allows about 1.6 degrees.
            EXPECT_GT(std::abs(glm::dot(o->transform.rotation(), facing)), 0.9999f);
        }
    EXPECT_EQ(count, 1);
}

TEST(EnemyScript, NonPositiveSceneHealthDiesInTheFirstFrame) {
    // Zero and below zero are both tried, and no shot is fired, so the health check itself has to
    // bring about the death.
    for (float health : {0.0f, -3.0f}) {
        World w;
        w.load(range("GunHitLvl1", "Enemy", health));
        w.frames(2);
        EXPECT_EQ(w.scene().find("Animal"), nullptr) << health;
    }
}

TEST(OffWhenEnemyDead, GoesWithItsAnimalOrAtOnceWithoutOne) {
    World w;
    w.load(R"({"objects": [
      {"name": "Animal"},
      {"name": "Marker", "components": [{"class": "OffWhenEnemyDead", "enemy": "Animal"}]},
      {"name": "Orphan", "components": [{"class": "OffWhenEnemyDead"}]}
    ]})");
    w.frames(1);
    EXPECT_EQ(w.scene().find("Orphan"), nullptr);
    // The marker must outlast the frame that removes the orphan, or its later removal would say
    // nothing about the animal.
    EXPECT_NE(w.scene().find("Marker"), nullptr);
    w.scene().destroy(w.object("Animal"));
    // The marker gets two frames, as it need not go in the same one as its animal.
    w.frames(1);
    w.frames(1);
    EXPECT_EQ(w.scene().find("Marker"), nullptr);
}

}  // namespace
}  // namespace ws
