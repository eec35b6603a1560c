// A level's bonus objectives in play: the words on the card and the pause panel, met and
// failed as the hunt goes, a banner when one is met, the trophy standing bigger, and paid and
// kept only when the win claims the level-complete screen; every shipped level's objectives
// name animals the level has and can shoot.
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "flow/bonus_hunt.h"
#include "flow/countdown.h"
#include "flow/kill_counter.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/species.h"
#include "progress/bonus.h"
#include "progress/levels.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Level 2's flow (target 2; a trophy stag and a hit from 80 m) with the hunter at the origin:
// the trophy Stag2 straight ahead at 90 m, boar to the right and behind at 20 m, a wall for misses.
constexpr const char* kLevel2 = R"({"objects": [
  {"name": "HUD", "components": [{"class": "Canvas"}, {"class": "HuntFeedback"},
     {"class": "BonusObjectives", "cardText": "HUD/Card", "pauseText": "HUD/Pause", "banner": "HUD/Banner",
      "bannerText": "HUD/Banner/Text"}], "children": [
    {"name": "Card", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
    {"name": "Pause", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
    {"name": "Banner", "components": [{"class": "RectTransform"}], "children": [
      {"name": "Text", "components": [{"class": "RectTransform"}, {"class": "Text"}]}]},
    {"name": "Kills", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
    {"name": "Fire", "components": [{"class": "FixedButton"}]},
    {"name": "Reload", "components": [{"class": "FixedButton"}]}]},
  {"name": "KCO", "components": [{"class": "ScoreScriptLvl2", "counterText": "HUD/Kills"}]},
  {"name": "Carcass", "active": false, "components": [{"class": "ScoreCount"}]},
  {"name": "Stag2", "tag": "EnemyStag", "position": [0, 1, 90],
   "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 1, "Deadbody": "Carcass"}]},
  {"name": "Boar1", "tag": "Enemy", "position": [20, 1, 0],
   "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 1, "Deadbody": "Carcass"}]},
  {"name": "Boar2", "tag": "Enemy", "position": [0, 1, -20],
   "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 1, "Deadbody": "Carcass"}]},
  {"name": "Wall", "position": [-10, 1, 10], "components": [{"class": "BoxCollider", "size": [1, 4, 4]}]},
  {"name": "Cam", "position": [0, 1, 0]},
  {"name": "Hunter", "components": [{"class": "GunHit2", "fpscam": "Cam", "FireButton": "HUD/Fire", "ReloadButton": "HUD/Reload"}]}
]})";

BonusObjectives& bonus(World& w) { return w.get<BonusObjectives>("HUD"); }
GunHit& gun(World& w) { return static_cast<GunHit&>(w.get("Hunter", "GunHit2")); }

void shootToward(World& w, float yawDegrees) {
    w.object("Cam").transform.setRotation(glm::angleAxis(glm::radians(yawDegrees), vec3(0, 1, 0)));
    const int before = gun(w).lastShot().serial;
    w.get<FixedButton>("HUD/Fire").Pressed = true;
    for (int i = 0; i < 200 && gun(w).lastShot().serial == before; ++i) w.frames(1);
    w.get<FixedButton>("HUD/Fire").Pressed = false;
    w.frames(2);
}

TEST(BonusObjectives, MetOnesShowAndArePaidOnceWhenTheWinClaimsItsScreen) {
    World w;
    w.engine().prefs().setInt(kCashKey, 100);
    w.load(kLevel2);
    w.frames(2);
    const auto objectives = bonusesOf("2");
    ASSERT_EQ(objectives[0].kind, BonusKind::Trophy);
    ASSERT_EQ(objectives[1].kind, BonusKind::LongShot);
    EXPECT_EQ(w.get<Text>("HUD/Card").text, bonusGoal(objectives[0]) + "\n" + bonusGoal(objectives[1]));
    EXPECT_NE(w.get<Text>("HUD/Pause").text.find(fmt::format("OPEN  +{}", objectives[0].cash)), std::string::npos);
    EXPECT_NE(w.get<Text>("HUD/Pause").text.find("OPEN"), std::string::npos);
    EXPECT_FLOAT_EQ(w.object("Stag2").transform.localScale().x, 1.25f);  // the trophy stands bigger
    EXPECT_FLOAT_EQ(w.object("Boar1").transform.localScale().x, 1.0f);
    EXPECT_FALSE(w.object("HUD/Banner").activeSelf());

    // The trophy from 90 m: both objectives met at once, with a banner.
    shootToward(w, 0);
    EXPECT_EQ(bonus(w).met, 2);
    EXPECT_TRUE(w.object("HUD/Banner").activeSelf());
    EXPECT_EQ(w.get<Text>("HUD/Banner/Text").text.rfind("BONUS MET\n", 0), 0u);
    EXPECT_EQ(w.get<Text>("HUD/Pause").text.find("OPEN"), std::string::npos);
    w.seconds(3.5f);
    EXPECT_FALSE(w.object("HUD/Banner").activeSelf());
    // Nothing is paid before the win claims its screen.
    EXPECT_EQ(cash(w.engine().prefs()), 100);
    EXPECT_FALSE(bonusEarned(w.engine().prefs(), "2", 0));

    shootToward(w, 90);  // the boar: the kill target
    w.seconds(3.2f);
    ASSERT_EQ(w.sceneName(), "LevelCompleteL2");
    w.frames(2);
    const std::int32_t bonusCash = objectives[0].cash + objectives[1].cash;
    EXPECT_TRUE(bonusEarned(w.engine().prefs(), "2", 0));
    EXPECT_TRUE(bonusEarned(w.engine().prefs(), "2", 1));
    EXPECT_EQ(cash(w.engine().prefs()), 100 + bonusCash + 200);  // the level's own 200 as ever
    EXPECT_EQ(w.get<Text>("UI/Hunt/Bonus").text, fmt::format("BONUS MET: TROPHY, LONG SHOT  +{} CASH", bonusCash));

    // Won again the same way: the objectives stand met, and pay nothing more.
    w.load(kLevel2);
    w.frames(2);
    EXPECT_NE(w.get<Text>("HUD/Pause").text.find("EARNED BEFORE"), std::string::npos);
    shootToward(w, 0);
    shootToward(w, 90);
    w.seconds(3.2f);
    ASSERT_EQ(w.sceneName(), "LevelCompleteL2");
    w.frames(2);
    EXPECT_EQ(cash(w.engine().prefs()), 100 + bonusCash + 400);
}

TEST(BonusObjectives, AFailedHuntOrALostOnePaysNothing) {
    {
        SCOPED_TRACE("won with near boar and a miss: neither the trophy nor a long shot");
        World w;
        w.load(kLevel2);
        w.frames(2);
        shootToward(w, 90);
        shootToward(w, -45);  // the wall
        shootToward(w, 180);
        w.seconds(3.2f);
        ASSERT_EQ(w.sceneName(), "LevelCompleteL2");
        w.frames(2);
        EXPECT_FALSE(bonusEarned(w.engine().prefs(), "2", 0));
        EXPECT_FALSE(bonusEarned(w.engine().prefs(), "2", 1));
        EXPECT_EQ(w.engine().prefs().getInt(kLastBonusMetKey, -1), 0);
        EXPECT_EQ(cash(w.engine().prefs()), 200);
        EXPECT_EQ(w.get<Text>("UI/Hunt/Bonus").text, "NO BONUS MET");
    }
    {
        SCOPED_TRACE("met, then the level left from the pause during the wait");
        World w;
        w.load(kLevel2);
        w.frames(2);
        shootToward(w, 0);
        shootToward(w, 90);
        w.engine().loadScene(kMainMenuScene);
        w.frames(3);
        EXPECT_FALSE(bonusEarned(w.engine().prefs(), "2", 0));
        EXPECT_FALSE(w.engine().prefs().hasKey(kLastBonusMetKey));
        EXPECT_EQ(cash(w.engine().prefs()), 0);
    }
}

// Every level's objectives fit the level as shipped: the trophy is there and of its kind,
// the spared kind is one a shot would count (so sparing it is a choice), a level that asks
// for a predator has one that can be shot, and and a par asks for more than the clock.
TEST(BonusObjectives, EveryShippedLevelCanMeetItsObjectives) {
    for (const LevelInfo& level : levels()) {
        SCOPED_TRACE(std::string(level.playScene));
        World w;
        w.loadShipped(level.playScene);
        w.frames(1);
        GunHit* shot = nullptr;
        for (GunHit* g : w.scene().allComponentsOf<GunHit>()) shot = g;
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(w.scene().allComponentsOf<BonusObjectives>().size(), 0u);
        for (const BonusObjective& o : bonusesOf(level.id)) {
            SCOPED_TRACE(bonusGoal(o));
            bool found = false;
            for (EnemyScript* animal : w.scene().allComponentsOf<EnemyScript>()) {
                const GameObject& a = animal->object();
                if (!shot->accepts(a.tag)) continue;
                switch (o.kind) {
                    case BonusKind::Trophy: found |= a.name == o.animal && speciesOf(a) == o.species; break;
                    case BonusKind::Spare: found |= speciesOf(a) == o.species; break;
                    case BonusKind::EarlyStop: found |= a.getComponentOfFamily("FollowScript") != nullptr; break;
                    default: found = true;
                }
            }
            EXPECT_TRUE(found);
            if (o.kind == BonusKind::UnderPar) {
                ASSERT_FALSE(w.scene().allComponentsOf<Countdown>().empty());
                EXPECT_LT(o.value, w.scene().allComponentsOf<Countdown>().front()->startingTime);
            }
        }
    }
}

}  // namespace
}  // namespace ws
