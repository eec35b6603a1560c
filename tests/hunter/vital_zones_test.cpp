// Where a shot strikes on the shipped animals: the zone found along the ray, what each zone does
// beside the one point a hit takes, and zones that follow the rig.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/nav/navigation.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/vital_zones.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A shipped species standing broadside 12 m in front of a camera, its health a scene value.
std::string stand(std::string_view prefab, std::string_view tag, float health, float yaw = 90) {
    return R"({"objects": [
      {"name": "Cam", "position": [0, 1, 0]},
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Reload", "components": [{"class": "FixedButton"}]},
      {"name": "Carcass", "active": false},
      {"prefab": ")" + std::string(prefab) + R"(", "name": "Animal", "tag": ")" + std::string(tag) +
           R"(", "position": [0, 0, 12], "rotation": [0, )" + std::to_string(yaw) + R"(, 0],
       "overrides": {"": {"EnemyScript": {"health": )" + std::to_string(health) + R"(, "Deadbody": "/Carcass"}}}},
      {"name": "Hunter", "components": [{"class": "GunHitLvl10", "fpscam": "Cam", "FireButton": "Fire", "ReloadButton": "Reload"}]}
    ]})";
}

struct Range {
    World w;
    explicit Range(std::string_view prefab, std::string_view tag = "Enemy", float health = 3, float yaw = 90) {
        w.load(stand(prefab, tag, health, yaw));
        w.frames(2);
    }
    GameObject& part(std::string_view name) { return *w.get<Model>("Animal").part(name); }
    EnemyScript& animal() { return static_cast<EnemyScript&>(w.get("Animal", "EnemyScript")); }
    GunHit& gun() { return static_cast<GunHit&>(w.get("Hunter", "GunHitLvl10")); }
    // Turns the camera at a point and fires one shot.
    const ShotReport& shootAt(vec3 point) {
        w.object("Cam").transform.lookAt(point);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(1);
        w.get<FixedButton>("Fire").Pressed = false;
        return gun().lastShot();
    }
};

TEST(VitalZones, EachZoneOfABroadsideBoarDoesWhatItShould) {
    struct Case {
        const char* part;
        vec3 at;  // in that part's frame
        Zone zone;
        float healthLeft;  // of 3
        bool lamed;
    };
    // Heart and head kill at once; the body takes the one point; a leg takes it and lames.
    const Case cases[] = {
        {"body", {0, -0.107f, 0.264f}, Zone::Heart, 0, false},
        {"body", {0, 0.2f, 0.12f}, Zone::Lungs, 0, false},
        {"head", {0, 0.03f, 0.05f}, Zone::Head, 0, false},
        {"body", {0, 0.05f, -0.35f}, Zone::Body, 2, false},
        {"legBL", {0, -0.3f, 0}, Zone::Leg, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(zoneName(c.zone)));
        Range r("animal_boar");
        const ShotReport& shot = r.shootAt(r.part(c.part).transform.transformPoint(c.at));
        ASSERT_TRUE(shot.damaged);
        EXPECT_EQ(shot.zone, c.zone);
        EXPECT_EQ(shot.species, "boar");
        EXPECT_FLOAT_EQ(r.animal().health, c.healthLeft);
        EXPECT_EQ(shot.killed, c.healthLeft <= 0);
        EXPECT_EQ(r.w.get<VitalZones>("Animal").lamed(), c.lamed);
        EXPECT_FLOAT_EQ(r.w.get<NavMeshAgent>("Animal").speedShare, c.lamed ? 0.6f : 1.0f);
    }
}

TEST(VitalZones, AHeartShotKillsEvenTheToughestAndAWrongTagStillTakesNothing) {
    Range r("animal_croc", "Croc", 40, 90);
    const vec3 heart = r.part("body").transform.transformPoint(vec3(0, -0.06f, 0.538f));
    EXPECT_EQ(r.shootAt(heart).zone, Zone::Heart);
    EXPECT_LE(r.animal().health, 0);
    r.w.frames(1);
    EXPECT_TRUE(r.w.scene().find("Animal") == nullptr);

    // A level that does not accept the tag: no zone, no damage, as the level always had it.
    Range lion("animal_lion", "Lion", 3);
    const ShotReport& shot = lion.shootAt(lion.part("body").transform.transformPoint(vec3(0, -0.113f, 0.389f)));
    EXPECT_FALSE(shot.damaged);
    EXPECT_EQ(shot.zone, Zone::None);
    EXPECT_FLOAT_EQ(lion.animal().health, 3);
}

TEST(VitalZones, ZonesFollowTheRigAndTheAnimalsSize) {
    // A stag grazing with its head down: the head is where the rig put it, not where it stood.
    Range r("animal_stag", "Enemy", 3, 0);
    const vec3 standing = r.part("head").transform.transformPoint(vec3(0, 0.03f, 0.1f));
    auto& animation = r.w.get<Animation>("Animal");
    animation.play("idleEat");
    r.w.seconds(1.2f);
    const vec3 head = r.part("head").transform.transformPoint(vec3(0, 0.03f, 0.1f));
    EXPECT_LT(head.y, 1.0f);  // lowered to graze
    EXPECT_EQ(r.w.get<VitalZones>("Animal").zoneAlong(vec3(3, head.y, head.z), vec3(-1, 0, 0)), Zone::Head);
    // Where the standing head was is air now: no zone there.
    EXPECT_EQ(r.w.get<VitalZones>("Animal").zoneAlong(vec3(3, standing.y, standing.z), vec3(-1, 0, 0)), Zone::Body);

    // A fox scaled up keeps its zones in proportion.
    Range fox("animal_fox", "Enemy", 3);
    fox.w.object("Animal").transform.localScale = vec3(2);
    fox.w.frames(1);
    const vec3 heart = fox.part("body").transform.transformPoint(vec3(0, -0.041f, 0.149f));
    const vec3 nearHeart = heart + vec3(0, 0.06f, 0);  // beyond the heart's 4 cm, inside its scaled 8 cm
    EXPECT_EQ(fox.w.get<VitalZones>("Animal").zoneAlong(nearHeart + vec3(0, 0, -3), vec3(0, 0, 1)), Zone::Heart);
}

}  // namespace
}  // namespace ws
