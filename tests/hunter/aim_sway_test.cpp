// The breath in the aim and the wind on the bullet: how far the view sways, holding the breath
// and running out of it, a script's aim kept under the sway, the steady-aim upgrade, and the
// drift that only tells at long range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/save/prefs.h"
#include "hunter/aim_sway.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "progress/arsenal.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

constexpr const char* kHunter = R"({"objects": [
  {"name": "Steady", "components": [{"class": "FixedButton"}]},
  {"name": "Fire", "components": [{"class": "FixedButton"}]},
  {"name": "Hunter", "components": [{"class": "Loadout"}], "children": [
    {"name": "Cam", "position": [0, 1.6, 0], "components": [{"class": "AimSway", "steadyButton": "/Steady"}]}]}
]})";

// The largest sway over `seconds`, in degrees from the rest.
float widest(World& w, float seconds) {
    float most = 0;
    for (int i = 0; i < int(seconds * 60); ++i) {
        w.frames(1);
        most = std::max(most, glm::length(w.get<AimSway>("Hunter/Cam").offset()));
    }
    return most;
}

TEST(AimSway, TheBreathSwaysGentlyHoldingItStillsTheViewAndHoldingTooLongWinds) {
    World w;
    w.load(kHunter);
    auto& sway = w.get<AimSway>("Hunter/Cam");
    const float free = widest(w, 8);
    EXPECT_GT(free, 0.08f);
    EXPECT_LT(free, 0.25f) << "a gentle sway: under 45 cm at 100 m";

    auto& steady = w.get<FixedButton>("Steady");
    steady.Pressed = true;
    w.seconds(0.5f);
    EXPECT_TRUE(sway.holding());
    EXPECT_LT(widest(w, 3), free * 0.2f);
    // Past the four seconds of held breath: winded, swaying more, until he lets go and breathes.
    w.seconds(1);
    EXPECT_FALSE(sway.holding());
    EXPECT_TRUE(sway.winded());
    EXPECT_GT(widest(w, 2.5f), free * 1.2f);
    w.seconds(1);
    EXPECT_FALSE(sway.holding()) << "still pressed from before: a new breath needs a new press";
    steady.Pressed = false;
    w.frames(1);
    steady.Pressed = true;
    w.frames(1);
    EXPECT_TRUE(sway.holding());
}

TEST(AimSway, ASwayRidesOnWhereTheCameraWasTurned) {
    World w;
    w.load(kHunter);
    w.frames(30);
    GameObject& cam = w.object("Hunter/Cam");
    // A script turns the camera 10 degrees down: the sway now moves round that, not back to level.
    cam.transform.localRotation = quatFromEuler(vec3(10, 0, 0));
    for (int i = 0; i < 120; ++i) {
        w.frames(1);
        const vec2 off = w.get<AimSway>("Hunter/Cam").offset();
        const float pitch = glm::degrees(std::asin(-cam.transform.forward().y));
        ASSERT_NEAR(pitch, 10 + off.x, 0.01f);
    }
}

TEST(AimSway, TheSteadyAimUpgradeHalvesTheRiflesSwayAndIsSavedUnderItsOwnKey) {
    const WeaponInfo& light = *findWeapon("light");
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "upgraded" : "as bought");
        World w;
        Prefs& prefs = w.engine().prefs();
        prefs.setInt(kCashKey, 1000);
        if (upgraded) ASSERT_EQ(buyUpgrade(prefs, light, Upgrade::Steady), Purchase::Done);
        EXPECT_EQ(prefs.getInt("gun.up.light.steady", 0), upgraded ? 1 : 0);
        EXPECT_EQ(prefs.getInt(kCashKey, 0), upgraded ? 1000 - light.upgradePrice[int(Upgrade::Steady)] : 1000);
        w.load(kHunter);
        w.frames(1);
        EXPECT_FLOAT_EQ(w.get<AimSway>("Hunter/Cam").rifleShare, upgraded ? 0.5f : 1.0f);
    }
    // The heavier rifles sway more than the light one.
    EXPECT_GT(findWeapon("magnum")->sway, light.sway);
}

// A plate of `size` metres `distance` metres down range, in a 6 m/s crosswind.
std::string windyRange(float distance, float size) {
    return R"({"objects": [
      {"name": "Cam", "position": [0, 1, 0]},
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Carcass", "active": false},
      {"name": "Plate", "tag": "Enemy", "position": [0, 1, )" + std::to_string(distance) + R"(],
       "components": [{"class": "BoxCollider", "size": [)" + std::to_string(size) + ", " + std::to_string(size) + R"(, 0.2]},
                      {"class": "EnemyScript", "health": 5, "Deadbody": "Carcass"}]},
      {"name": "Hunter", "components": [{"class": "GunHitLvl1", "fpscam": "Cam", "FireButton": "Fire"}]}
    ]})";
}

TEST(WindDrift, ACrosswindMovesTheBulletByCentimetresAt100MetresAndAFootAt300) {
    struct Case {
        float distance, plate;
        bool hits;
    };
    // 6 m/s across carries the bullet 12 cm at 100 m (a 30 cm plate still taken) and 1.08 m at
    // 300 m (the same plate missed, a 2.5 m one taken off its centre).
    const Case cases[] = {{100, 0.3f, true}, {300, 0.3f, false}, {300, 2.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        World w;
        w.load(windyRange(c.distance, c.plate));
        auto& gun = static_cast<GunHit&>(w.get("Hunter", "GunHitLvl1"));
        gun.wind = vec3(6, 0, 0);
        w.frames(1);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(1);
        EXPECT_EQ(gun.lastShot().damaged, c.hits);
        if (c.hits) {
            // Drifted downwind by 0.02 m per m/s at 100 m, growing with the square of the range.
            const float expected = GunHit::kDriftAt100m * 6 * (c.distance / 100) * (c.distance / 100);
            EXPECT_NEAR(gun.lastShot().point.x, expected, 0.01f);
        }
    }
}

}  // namespace
}  // namespace ws
