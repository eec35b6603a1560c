// The rifle carried into a level: its figures on the level's own shot, rifle and scope, its
// damage per hit, and its reload time; the light rifle leaves the level as it was built.
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/loadout.h"
#include "hunter/rifle.h"
#include "hunter/shot.h"
#include "progress/arsenal.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A hunter looking along +z at a boar 10 m away, with the level's own rifle values.
constexpr const char* kRange = R"({"objects": [
  {"name": "Cam", "position": [0, 1, 0]},
  {"name": "Fire", "components": [{"class": "FixedButton"}]},
  {"name": "Reload", "components": [{"class": "FixedButton"}, {"class": "HoldEvents",
     "whileHeld": [{"target": "Rifle", "call": "Firing.ReloadEvent"}]}]},
  {"name": "Zoom", "components": [{"class": "Slider", "minValue": 40, "maxValue": 8, "value": 30}]},
  {"name": "Card", "components": [{"class": "Text"}]},
  {"name": "PauseCard", "components": [{"class": "Text"}]},
  {"name": "Carcass", "active": false},
  {"name": "Bar", "components": [{"class": "Slider", "maxValue": 20, "value": 20}]},
  {"name": "Boar", "tag": "Enemy", "position": [0, 1, 10],
   "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 20, "Deadbody": "Carcass", "slider": "Bar"}]},
  {"name": "Rifle", "components": [{"class": "Firing", "FireButton": "Fire"}]},
  {"name": "Hunter", "components": [{"class": "GunHitLvl1", "fpscam": "Cam", "FireButton": "Fire", "ReloadButton": "Reload"},
    {"class": "Loadout", "zoomSlider": "Zoom", "reloadButton": "Reload", "label": "Card", "pauseLabel": "PauseCard"}]}
]})";

// Fetches the component by the class name used in the scene and casts it to the base type. The
// cast is unchecked, so it holds only while the class kRange gives the Hunter derives from GunHit.
GunHit& gun(World& w) { return static_cast<GunHit&>(w.get("Hunter", "GunHitLvl1")); }
EnemyScript& boar(World& w) { return static_cast<EnemyScript&>(w.get("Boar", "EnemyScript")); }

// Marks the rifle as owned, carries it, and only then loads the range, so that the Loadout finds
// the choice already in the prefs when the scene starts. The id must be one findWeapon knows,
// because its result is dereferenced unchecked. The function returns void because ASSERT_TRUE
// requires it.
void carryInto(World& w, std::string_view id) {
    Prefs& prefs = w.engine().prefs();
    prefs.setInt(ownedKey(*findWeapon(id)), 1);
    ASSERT_TRUE(carry(prefs, *findWeapon(id)));
    w.load(kRange);
    w.frames(1);
}

TEST(Loadout, EachRifleSetsItsFiguresAndTheLightRifleChangesNothing) {
    struct Case {
        const char* rifle;
        int rounds;
        // The slider runs from the wide field of view to the narrow one, so its minValue is the
        // larger number: 40 down to 8 for the light rifle, the same ends kRange gives the slider.
        float range, wide, narrow;
        const char* label;
    };
    const Case cases[] = {
        {"light", 3, 1000, 40, 8, "RIFLE: LIGHT RIFLE"},
        {"lever", 6, 500, 50, 14, "RIFLE: LEVER ACTION"},
        {"magnum", 2, 1500, 36, 5, "RIFLE: HEAVY MAGNUM"},
        {"double", 2, 150, 60, 24, "RIFLE: DOUBLE RIFLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rifle);
        // A fresh World for each rifle, so that no figure set for one row can still be standing in
        // the next.
        World w;
        carryInto(w, c.rifle);
        EXPECT_EQ(gun(w).maxAmmo, c.rounds);
        EXPECT_EQ(gun(w).currentAmmo, c.rounds);
        // The shot and the rifle each keep their own count of rounds, and the loadout has to fill
        // both alike.
        EXPECT_EQ(w.get<Firing>("Rifle").currentAmmo, c.rounds);
        EXPECT_FLOAT_EQ(gun(w).range, c.range);
        EXPECT_FLOAT_EQ(w.get<Slider>("Zoom").minValue, c.wide);
        EXPECT_FLOAT_EQ(w.get<Slider>("Zoom").maxValue, c.narrow);
        EXPECT_EQ(w.get<Text>("Card").text, c.label);
        EXPECT_EQ(w.get<Text>("PauseCard").text, c.label);  // the pause panel names it too
    }
}

TEST(Loadout, AHitTakesTheRiflesDamage) {
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // braced entries after it take that type.
    for (auto [rifle, damage] : {std::pair{"light", 1.0f}, {"magnum", 2.0f}, {"double", 3.0f}}) {
        SCOPED_TRACE(rifle);
        World w;
        carryInto(w, rifle);
        // The button stays down for two frames, yet exactly one shot must count: the magnum leaves
        // 20 - 2 = 18, where a second hit would leave 16.
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(2);
        w.get<FixedButton>("Fire").Pressed = false;
        w.frames(2);
        EXPECT_FLOAT_EQ(boar(w).health, 20 - damage);
        // The boar's bar must follow its health, not only the number inside the script.
        EXPECT_FLOAT_EQ(w.get<Slider>("Bar").value, 20 - damage);
    }
}

TEST(Loadout, AReloadTimeMeansHoldingReloadThatLong) {
    World w;
    carryInto(w, "magnum");  // 1.5 s
    // Taken from the same figures the loadout uses, so the waits below follow the rifle if its
    // reload time changes.
    const float reload = figuresOf(w.engine().prefs(), *findWeapon("magnum")).reloadSeconds;
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(2);
    w.get<FixedButton>("Fire").Pressed = false;
    // One of the magnum's two rounds must be gone first; with a full magazine the checks on
    // reloading would show nothing.
    ASSERT_EQ(gun(w).currentAmmo, 1);
    w.get<FixedButton>("Reload").Pressed = true;
    // The checks fall 0.2 s either side of the reload time: for 1.5 s, at 1.3 s the round is still
    // missing and at 1.7 s it is back.
    w.seconds(reload - 0.2f);
    EXPECT_EQ(gun(w).currentAmmo, 1);
    w.seconds(0.4f);
    EXPECT_EQ(gun(w).currentAmmo, 2);
    // Letting go starts the wait again.
    w.get<FixedButton>("Reload").Pressed = false;
    w.frames(1);
    w.seconds(2.1f);
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(2);
    w.get<FixedButton>("Fire").Pressed = false;
    w.get<FixedButton>("Reload").Pressed = true;
    // Half a second is well short of 1.5 s, so the count stays at 1. Were the 1.7 s of the earlier
    // hold still counted, the round would come back here.
    w.seconds(0.5f);
    EXPECT_EQ(gun(w).currentAmmo, 1);
}

TEST(Loadout, TheCardsButtonCarriesTheNextOwnedRifle) {
    World w;
    Prefs& prefs = w.engine().prefs();
    // Only the double rifle is marked as owned. The light rifle is reached below without being
    // marked, and the lever action and the magnum are passed over.
    prefs.setInt(ownedKey(*findWeapon("double")), 1);
    w.load(kRange);
    w.frames(1);
    auto& loadout = w.get<Loadout>("Hunter");
    // No frame runs between the call and the checks, so the swap must reach the prefs and the gun
    // within the call itself.
    loadout.NextRifle();
    EXPECT_EQ(loadout.weapon().id, "double");
    EXPECT_EQ(carried(prefs).id, "double");
    EXPECT_EQ(gun(w).maxAmmo, 2);
    EXPECT_FLOAT_EQ(gun(w).range, 150);
    // Coming back to the light rifle must restore 3 rounds, a range of 1000 and a zoom end of 8
    // after the double rifle set 2, 150 and 24. The level's own values therefore have to outlast a
    // swap made in play.
    loadout.NextRifle();
    EXPECT_EQ(loadout.weapon().id, "light");
    EXPECT_EQ(gun(w).maxAmmo, 3);
    EXPECT_FLOAT_EQ(gun(w).range, 1000);
    EXPECT_FLOAT_EQ(w.get<Slider>("Zoom").maxValue, 8);
}

}  // namespace
}  // namespace ws
