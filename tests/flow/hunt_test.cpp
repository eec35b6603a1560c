// The hunt around the rules: shot feedback and figures, the briefing's words, the first
// level's lessons and the level-complete summary.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "engine/render/render.h"
#include "flow/hunt.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "progress/hunt_record.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Level 1's flow with a hunter looking along +z at a boar 20 m away (health 2), a rock wall
// off to the side for misses, and the HUD pieces the feedback drives.
std::string range(float startingTime) {
    return R"({"objects": [
      {"name": "HUD", "components": [{"class": "Canvas"},
         {"class": "HuntFeedback", "hitMarker": "HUD/Marker", "killBanner": "HUD/Banner", "killText": "HUD/Banner/Text",
          "dustPuff": "Dust", "bloodBurst": "Blood"},
         {"class": "HuntBriefing", "card": "HUD/Card", "quarry": "HUD/Card/Quarry", "clock": "HUD/Card/Clock",
          "counterCaption": "HUD/Caption", "counterTarget": "HUD/Target", "showSeconds": 2}], "children": [
        {"name": "Marker", "components": [{"class": "RectTransform"}]},
        {"name": "Banner", "components": [{"class": "RectTransform"}], "children": [
          {"name": "Text", "components": [{"class": "RectTransform"}, {"class": "Text"}]}]},
        {"name": "Card", "components": [{"class": "RectTransform"}], "children": [
          {"name": "Quarry", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
          {"name": "Clock", "components": [{"class": "RectTransform"}, {"class": "Text"}]}]},
        {"name": "Time", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
        {"name": "Caption", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "KILLS"}]},
        {"name": "Target", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
        {"name": "Kills", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
        {"name": "Fire", "components": [{"class": "FixedButton"}]},
        {"name": "Reload", "components": [{"class": "FixedButton"}]}]},
      {"name": "KCO", "components": [{"class": "ScoreScriptLvl1", "counterText": "HUD/Kills"}]},
      {"name": "Clock", "components": [{"class": "TimerLvl1", "TimerTXT": "HUD/Time", "startingTime": )" +
           std::to_string(startingTime) + R"(}]},
      {"name": "Dust", "active": false},
      {"name": "Blood", "active": false},
      {"name": "Carcass", "active": false, "components": [{"class": "ScoreCountLvl1"}]},
      {"name": "Boar1", "tag": "Enemy", "position": [0, 1, 20],
       "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 2, "Deadbody": "Carcass"}]},
      {"name": "Stag1", "tag": "EnemyStag", "position": [40, 1, 0],
       "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 2}]},
      {"name": "Wall", "position": [-10, 1, 10], "components": [{"class": "BoxCollider", "size": [1, 4, 4]}]},
      {"name": "Cam", "position": [0, 1, 0]},
      {"name": "Hunter", "components": [{"class": "GunHitLvl1", "fpscam": "Cam", "FireButton": "HUD/Fire",
        "ReloadButton": "HUD/Reload"}]}
    ]})";
}

HuntFeedback& feedback(World& w) { return w.get<HuntFeedback>("HUD"); }

// Holds fire until one more shot has gone off.
void shoot(World& w) {
    const int before = feedback(w).shots;
    w.get<FixedButton>("HUD/Fire").Pressed = true;
    for (int i = 0; i < 200 && feedback(w).shots == before; ++i) w.frames(1);
    w.get<FixedButton>("HUD/Fire").Pressed = false;
    w.frames(1);
}

int copiesNamed(World& w, std::string_view name) {
    int n = 0;
    for (auto& o : w.scene().objects())
        if (o->name == name && o->activeSelf() && !o->pendingDestroy()) ++n;
    return n;
}

TEST(HuntFeedback, MissesHitsAndTheKillAreShownCountedAndTheWinRecorded) {
    World w;
    w.load(range(100));
    w.frames(2);
    EXPECT_FALSE(w.object("HUD/Marker").activeSelf());
    EXPECT_FALSE(w.object("HUD/Banner").activeSelf());

    // A miss into the wall: dust where it lands, no marker.
    w.object("Cam").transform.setRotation(glm::angleAxis(glm::radians(-45.0f), vec3(0, 1, 0)));
    shoot(w);
    EXPECT_EQ(feedback(w).shots, 1);
    EXPECT_EQ(feedback(w).hits, 0);
    EXPECT_EQ(copiesNamed(w, "Dust"), 1);
    EXPECT_FALSE(w.object("HUD/Marker").activeSelf());

    // A hit: marker and blood; the marker goes again after a moment of real time.
    w.object("Cam").transform.setRotation(quat(1, 0, 0, 0));
    shoot(w);
    EXPECT_EQ(feedback(w).hits, 1);
    EXPECT_TRUE(w.object("HUD/Marker").activeSelf());
    EXPECT_EQ(copiesNamed(w, "Blood"), 1);
    EXPECT_FALSE(w.object("HUD/Banner").activeSelf());
    w.seconds(0.5f);
    EXPECT_FALSE(w.object("HUD/Marker").activeSelf());

    // The kill: its name and distance, then the win with its figures and stars.
    shoot(w);
    EXPECT_TRUE(w.object("HUD/Banner").activeSelf());
    EXPECT_EQ(w.get<Text>("HUD/Banner/Text").text, "BOAR DOWN  20 m");
    w.engine().setTimeScale(0);  // a pause ends the message
    w.frames(1);
    EXPECT_FALSE(w.object("HUD/Banner").activeSelf());
    w.engine().setTimeScale(1);
    w.frames(2);
    EXPECT_TRUE(feedback(w).won);
    EXPECT_FLOAT_EQ(feedback(w).longestShot, 19.5f);  // to the near face of the boar's box
    bool found = false;
    const HuntFigures f = lastHunt(w.engine().prefs(), "1", found);
    ASSERT_TRUE(found);
    EXPECT_EQ(f.shots, 3);
    EXPECT_EQ(f.hits, 2);
    EXPECT_EQ(f.accuracyPercent(), 67);
    EXPECT_EQ(f.longestShot, 20);
    EXPECT_EQ(f.timeLimit, 100);
    EXPECT_GT(f.timeLeft, 90);
    EXPECT_EQ(f.stars, 2);  // plenty of time, but one shot in three missed
    EXPECT_EQ(bestStars(w.engine().prefs(), "1"), 2);
    // The three progress keys are left to the outcome screens.
    EXPECT_FALSE(w.engine().prefs().hasKey("levelAt"));
}

TEST(HuntBriefing, NamesWhatTheLevelCountsAndHidesAfterItsTime) {
    World w;
    w.load(range(100));
    w.frames(1);
    // Level 1's gun takes boar only, so the stag is no quarry here.
    EXPECT_EQ(w.get<Text>("HUD/Caption").text, "BOAR");  // hunters count boar as boar
    EXPECT_EQ(w.get<Text>("HUD/Target").text, "/ 1");
    EXPECT_EQ(w.get<Text>("HUD/Card/Quarry").text, "HUNT 1  boar");
    // The card gives the limit in the seconds the HUD's countdown then counts down from.
    EXPECT_EQ(w.get<Text>("HUD/Time").text, "100");
    EXPECT_EQ(w.get<Text>("HUD/Card/Clock").text, "TIME 100 s");
    EXPECT_TRUE(w.object("HUD/Card").activeSelf());
    // The card keeps to real time and never holds the clock.
    w.engine().setTimeScale(0);
    w.seconds(2.1f);
    EXPECT_FALSE(w.object("HUD/Card").activeSelf());
}

TEST(HuntBriefing, ShowsAPictureOfEachKindHuntedDrawnOnlyWhileTheCardIsUp) {
    World w;
    w.loadShipped("7Level");  // bear and stag
    w.frames(2);
    const std::string slots = "Hunter/HUD/Briefing/Pictures/Picture";
    EXPECT_EQ(w.get<RawImage>(slots + "0").texture, "portrait:bear");
    EXPECT_EQ(w.get<RawImage>(slots + "1").texture, "portrait:stag");
    EXPECT_TRUE(w.object(slots + "1").activeSelf());
    EXPECT_FALSE(w.object(slots + "2").activeSelf());
    // Centred: two pictures sit either side of the middle.
    EXPECT_FLOAT_EQ(w.get<RectTransform>(slots + "0").position.x, -w.get<RectTransform>(slots + "1").position.x);
    std::vector<Camera*> portraits;
    for (Camera* c : w.scene().allComponentsOf<Camera>())
        if (c->targetTexture.rfind("portrait:", 0) == 0) portraits.push_back(c);
    ASSERT_EQ(portraits.size(), 2u);
    for (Camera* c : portraits) {
        SCOPED_TRACE(c->targetTexture);
        EXPECT_TRUE(c->enabled());
        // It sees its sitter's model, built, and nothing of the world.
        GameObject* sitter = c->object().parent();
        ASSERT_NE(sitter, nullptr);
        ASSERT_NE(sitter->getComponent<Model>(), nullptr);
        EXPECT_TRUE(sitter->getComponent<Model>()->ensureBuilt());
        EXPECT_FALSE(sitter->children().size() < 2);
        EXPECT_TRUE(c->drawsLayer(sitter->layer()));
        EXPECT_FALSE(c->drawsLayer(0));
        EXPECT_FALSE(c->drawsLayer(10));  // the animals
        EXPECT_FALSE(c->drawsLayer(11));  // the terrain
    }
    // The pause panel repeats them, one a slot, the rest of its slots empty.
    const std::string paused = "Hunter/HUD/PausePanel/Pictures/Picture";
    EXPECT_EQ(w.get<RawImage>(paused + "0").texture, "portrait:bear");
    EXPECT_EQ(w.get<RawImage>(paused + "1").texture, "portrait:stag");
    EXPECT_FALSE(w.object(paused + "2").activeSelf());
    // Paused within the card's time, the card gives way to the panel, and comes back after.
    w.object("Hunter/HUD/PausePanel").setActive(true);
    w.frames(1);
    EXPECT_FALSE(w.object("Hunter/HUD/Briefing").activeSelf());
    w.object("Hunter/HUD/PausePanel").setActive(false);
    w.frames(1);
    EXPECT_TRUE(w.object("Hunter/HUD/Briefing").activeSelf());
    w.seconds(4.2f);
    EXPECT_FALSE(w.object("Hunter/HUD/Briefing").activeSelf());
    for (Camera* c : portraits) EXPECT_FALSE(c->enabled());
    // A pause shows them again, so they are drawn again.
    w.object("Hunter/HUD/PausePanel").setActive(true);
    w.frames(1);
    for (Camera* c : portraits) EXPECT_TRUE(c->enabled());
    w.object("Hunter/HUD/PausePanel").setActive(false);
    w.frames(1);
    for (Camera* c : portraits) EXPECT_FALSE(c->enabled());
}

TEST(HuntSummary, ShowsTheHuntJustWonAndNoEmptyPanelWithoutOne) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "after a win" : "reached without a hunt");
        World w;
        if (won) recordWin(w.engine().prefs(), "1", HuntFigures{4, 3, 39, 30, 61, 2});
        w.loadShipped("LevelComplete");
        w.frames(2);
        GameObject* panel = nullptr;
        for (auto& o : w.scene().objects())
            if (o->getComponent<HuntSummary>()) panel = o.get();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getComponent<Image>()->enabled(), won);
        GameObject* stars = panel->child("Stars");
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->activeSelf(), won);
        const std::string& text = panel->child("Figures")->getComponent<Text>()->text;
        EXPECT_EQ(text.find("ACCURACY 75%") != std::string::npos, won) << text;
        EXPECT_EQ(text.find("TIME LEFT 30 s") != std::string::npos, won) << text;  // seconds, as the countdown showed them
        if (won) {
            const auto& row = stars->children();
            ASSERT_EQ(row.size(), 3u);
            EXPECT_EQ(row[0]->getComponent<Image>()->color.a, 1.0f);
            EXPECT_EQ(row[1]->getComponent<Image>()->color.a, 1.0f);
            EXPECT_LT(row[2]->getComponent<Image>()->color.a, 0.5f);  // two of three earned
        }
    }
}

TEST(FirstHuntHints, EachLessonWaitsForItsActionOrItsTime) {
    World w;
    w.load(R"({"objects": [
      {"name": "Panel"}, {"name": "Text", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
      {"name": "Player"},
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Reload", "components": [{"class": "FixedButton"}]},
      {"name": "Scope", "components": [{"class": "ScopeFixedButton"}]},
      {"name": "Hints", "components": [{"class": "FirstHuntHints", "panel": "Panel", "text": "Text", "player": "Player",
        "fireButton": "Fire", "reloadButton": "Reload", "scopeButton": "Scope", "stepSeconds": 10, "force": true}]}
    ]})");
    auto& hints = w.get<FirstHuntHints>("Hints");
    w.frames(1);
    EXPECT_EQ(hints.step, 0);
    EXPECT_TRUE(w.object("Panel").activeSelf());
    w.object("Player").transform.setPosition(vec3(0, 0, 5));  // walked
    w.seconds(2);
    EXPECT_EQ(hints.step, 1);
    // Paused: the lesson steps aside for the pause panel and keeps its time for after.
    w.engine().setTimeScale(0);
    w.seconds(12);
    EXPECT_FALSE(w.object("Panel").activeSelf());
    EXPECT_EQ(hints.step, 1);
    w.engine().setTimeScale(1);
    w.frames(1);
    EXPECT_TRUE(w.object("Panel").activeSelf());
    EXPECT_EQ(hints.step, 1);
    w.seconds(10.5f);  // never looked around: the lesson gives way all the same
    EXPECT_EQ(hints.step, 2);
    w.get<ScopeFixedButton>("Scope").Pressed = true;
    w.seconds(2);
    EXPECT_EQ(hints.step, 3);
    w.get<FixedButton>("Fire").Pressed = true;
    w.seconds(2);
    w.get<FixedButton>("Reload").Pressed = true;
    w.seconds(2);
    EXPECT_EQ(hints.step, 5);
    EXPECT_FALSE(w.object("Panel").activeSelf());
}

TEST(FirstHuntHints, OtherLevelsAreNotTaught) {
    World w;
    w.load(R"({"objects": [{"name": "Panel"},
      {"name": "KCO", "components": [{"class": "ScoreScriptLvl6"}]},
      {"name": "Hints", "components": [{"class": "FirstHuntHints", "panel": "Panel"}]}]})");
    w.frames(2);
    EXPECT_FALSE(w.object("Panel").activeSelf());
}

}  // namespace
}  // namespace ws
