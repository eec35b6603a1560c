// The free hunt on a shipped level: it wakes only for the world the menu started, stands the
// level's target, clock and objectives aside, sends the predators away, scores each kill, brings
// prey in waves away from the hunter, and at the end keeps the best score and offers the menu.
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "flow/bonus_hunt.h"
#include "flow/countdown.h"
#include "flow/free_hunt.h"
#include "flow/kill_counter.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "progress/levels.h"
#include "progress/records.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

FreeHunt& hunt(World& w) { return w.get<FreeHunt>("Hunter/HUD"); }

int live(World& w, bool predators) {
    int n = 0;
    for (EnemyScript* e : w.scene().allComponentsOf<EnemyScript>())
        if (e->classInfo().name == "EnemyScript" && e->object().activeInHierarchy() && !e->object().pendingDestroy() &&
            (e->object().getComponentOfFamily("FollowScript") != nullptr) == predators)
            ++n;
    return n;
}

TEST(FreeHunt, OnlyTheWorldTheMenuStartedIsHuntedFreely) {
    World w;
    w.engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf("7") + 1);  // another world
    w.loadShipped("6Level");
    w.frames(3);
    EXPECT_FALSE(hunt(w).active);
    EXPECT_TRUE(w.object("KCO").getComponentOfFamily("ScoreScript")->enabled());
    EXPECT_GT(live(w, true), 0);
    EXPECT_FALSE(w.object("Hunter/HUD/FreeHuntResult").activeSelf());
}

TEST(FreeHunt, FiveMinutesOfPreyInWavesScoredAndTheBestKept) {
    World w;
    w.engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf("6") + 1);
    w.loadShipped("6Level");
    w.frames(3);
    FreeHunt& h = hunt(w);
    ASSERT_TRUE(h.active);
    EXPECT_FALSE(w.object("KCO").getComponentOfFamily("ScoreScript")->enabled());
    EXPECT_FALSE(w.get<BonusObjectives>("Hunter/HUD").enabled());
    EXPECT_EQ(live(w, true), 0);  // the lions are gone
    // The card pictures what the hunt holds: the prey, and none of the lions that left.
    std::vector<std::string> pictured;
    for (GameObject* slot : w.object("Hunter/HUD/Briefing/Pictures").children())
        if (slot->activeSelf()) pictured.push_back(slot->getComponent<RawImage>()->texture);
    EXPECT_EQ(pictured, (std::vector<std::string>{"portrait:stag", "portrait:zebra"}));
    const int prey = live(w, false);
    EXPECT_EQ(prey, 4);
    EXPECT_EQ(w.get<Text>("Hunter/HUD/KillPanel/Caption").text, "SCORE");

    // Past the level's own 63 s clock: no time-over, the hunt's clock counts on.
    w.seconds(70);
    EXPECT_EQ(w.sceneName(), "6Level");
    EXPECT_NEAR(h.timeLeft, 230, 1);
    EXPECT_EQ(w.get<Text>("Hunter/HUD/TimerPanel/Time").text, "230");

    // A kill scores by its kind, distance and cleanness.
    EnemyScript* target = nullptr;
    for (EnemyScript* e : w.scene().allComponentsOf<EnemyScript>())
        if (e->classInfo().name == "EnemyScript" && e->object().activeInHierarchy() && e->object().name == "Zebra1") target = e;
    ASSERT_NE(target, nullptr);
    target->health = 1;  // one hit kills it
    const vec3 at = target->object().transform.position();
    w.object("Hunter").transform.setPosition(at + vec3(-30, 1.5f, 0));
    w.frames(1);
    w.object("Hunter/Camera").transform.lookAt(at + vec3(0, 1.1f, 0), vec3(0, 1, 0));
    w.object("Hunter/HUD/FireButton").getComponent<FixedButton>()->Pressed = true;
    for (int i = 0; i < 150 && h.kills == 0; ++i) w.frames(1);
    w.object("Hunter/HUD/FireButton").getComponent<FixedButton>()->Pressed = false;
    ASSERT_EQ(h.kills, 1);
    const ShotReport& shot = w.scene().allComponentsOf<GunHit>().front()->lastShot();
    EXPECT_EQ(h.score, killScore("zebra", shot.distance, true));
    EXPECT_EQ(w.get<Text>("Hunter/HUD/KillPanel/Count").text, std::to_string(h.score));
    EXPECT_EQ(w.get<Text>("Hunter/HUD/KillPanel/Target").text, "");
    EXPECT_EQ(w.get<Text>("Hunter/HUD/KillBanner/Text").text,
              fmt::format("ZEBRA DOWN  {} m  +{}", int(std::lround(shot.distance)), h.score));

    // The second wave at 200 s: more prey, none of it near the hunter.
    w.seconds(135);
    EXPECT_EQ(h.phase, 2);
    EXPECT_GT(live(w, false), prey - 1);
    const vec3 me = w.object("Hunter").transform.position();
    for (EnemyScript* e : w.scene().allComponentsOf<EnemyScript>())
        if (e->classInfo().name == "EnemyScript" && e->object().activeInHierarchy())
            EXPECT_GT(glm::length(e->object().transform.position() - me), 20.0f);

    // The end: the result, the best kept, the game standing still, the menu a button away.
    const int score = h.score;
    w.seconds(100);
    ASSERT_TRUE(h.over);
    EXPECT_EQ(w.engine().timeScale(), 0);
    EXPECT_TRUE(w.object("Hunter/HUD/FreeHuntResult").activeSelf());
    EXPECT_EQ(w.get<Text>("Hunter/HUD/FreeHuntResult/Text").text, "FREE HUNT OVER\nSCORE " + std::to_string(score) + "\nA NEW BEST!");
    EXPECT_EQ(freeBest(w.engine().prefs(), "6"), score);
    w.get<Button>("Hunter/HUD/FreeHuntResult/MainMenu").click();
    w.frames(2);
    EXPECT_EQ(w.sceneName(), kMainMenuScene);
    EXPECT_EQ(w.engine().timeScale(), 1);
    EXPECT_FALSE(w.engine().prefs().hasKey(kFreeHuntKey));
    EXPECT_EQ(records(w.engine().prefs()).hits, 1);
}

// The result is the hunt's outcome screen: the world stays still behind it (no pause panel to
// resume from, by tap or key), Enter or A hunts again, Escape or B goes to the menu.
TEST(FreeHunt, TheResultHoldsTheWorldStillAndTakesKeysAndPads) {
    World w;
    auto endHunt = [&] {
        w.engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf("6") + 1);
        w.loadShipped("6Level");
        w.frames(3);
        hunt(w).timeLeft = 0.01f;
        w.frames(3);
        ASSERT_TRUE(hunt(w).over);
    };
    auto tap = [&](Key key) {
        w.engine().input().setKey(key, true);
        w.frames(1);
        w.engine().input().setKey(key, false);
        w.frames(1);
    };

    endHunt();
    EXPECT_FALSE(w.object("Hunter/HUD/PauseButton").activeInHierarchy());
    w.get<Button>("Hunter/HUD/PauseButton").click();
    w.frames(1);
    EXPECT_FALSE(w.object("Hunter/HUD/PausePanel").activeSelf());
    EXPECT_EQ(w.engine().timeScale(), 0);
    EXPECT_TRUE(w.get<Button>("Hunter/HUD/FreeHuntResult/Again").focused);
    tap(Key::Enter);
    EXPECT_EQ(w.sceneName(), "6Level");
    EXPECT_EQ(w.engine().timeScale(), 1);
    EXPECT_TRUE(hunt(w).active);
    EXPECT_FALSE(hunt(w).over);

    endHunt();
    w.engine().input().setKey(Key::Escape, true);
    w.frames(1);
    EXPECT_FALSE(w.object("Hunter/HUD/PausePanel").activeSelf());
    w.engine().input().setKey(Key::Escape, false);
    w.frames(1);
    EXPECT_EQ(w.sceneName(), kMainMenuScene);
    EXPECT_EQ(w.engine().timeScale(), 1);
}

}  // namespace
}  // namespace ws
