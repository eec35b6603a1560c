// The hunt around the rules: shot feedback and figures, the briefing's words, the first
// level's lessons and the level-complete summary.
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "engine/render/render.h"
#include "flow/hunt.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "progress/briefings.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A boar without a rig: every hit is a body hit.
constexpr const char* kBoxBoar = R"({"name": "Boar1", "tag": "Enemy", "position": [0, 1, 20],
       "components": [{"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "EnemyScript", "health": 2, "Deadbody": "Carcass"}]})";

// Level 1's flow with a hunter looking along +z at a boar 20 m away (health 2), a rock wall
// off to the side for misses, and the HUD pieces the feedback drives.
std::string range(float startingTime, const std::string& boar = kBoxBoar) {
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
      )" + boar + R"(,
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
    EXPECT_EQ(feedback(w).cleanKills, 0);  // a body hit finished it
    EXPECT_EQ(feedback(w).stars, 1);
    EXPECT_FLOAT_EQ(feedback(w).longestShot, 19.5f);  // to the near face of the boar's box
    // Nothing is written until the level-complete screen is the outcome the level goes to.
    bool found = false;
    lastHunt(w.engine().prefs(), "1", found);
    EXPECT_FALSE(found);
    w.seconds(3.1f);
    ASSERT_EQ(w.sceneName(), "LevelComplete");
    const HuntFigures f = lastHunt(w.engine().prefs(), "1", found);
    ASSERT_TRUE(found);
    EXPECT_EQ(f.shots, 3);
    EXPECT_EQ(f.hits, 2);
    EXPECT_EQ(f.accuracyPercent(), 67);
    EXPECT_EQ(f.longestShot, 20);
    EXPECT_EQ(f.timeLimit, 100);
    EXPECT_GT(f.timeLeft, 90);
    EXPECT_EQ(f.cleanKills, 0);
    EXPECT_EQ(f.stars, 1);  // plenty of time, but a miss, a wound and no clean kill
    // The stars wait for the unlock: both are kept when a button of the screen is pressed.
    EXPECT_EQ(bestStars(w.engine().prefs(), "1"), 0);
    EXPECT_FALSE(w.engine().prefs().hasKey("levelAt"));
    w.get<Button>("UI/Menu").click();
    EXPECT_EQ(bestStars(w.engine().prefs(), "1"), 1);
    EXPECT_EQ(w.engine().prefs().getInt("levelAt", 0), 3);
}

// With the shipped boar's vital zones: a lung shot is a clean kill; a body hit before it is a
// wounding shot that costs a star, though every shot hit.
TEST(HuntFeedback, ALungShotIsACleanKillAndAWoundBeforeItCosts) {
    struct Case {
        const char* what;
        bool woundFirst;
        int hits, stars;
    };
    for (const Case c : {Case{"one lung shot", false, 1, 3}, Case{"a body hit, then the lungs", true, 2, 2}}) {
        SCOPED_TRACE(c.what);
        World w;
        w.load(range(100, R"({"prefab": "animal_boar", "name": "Boar1", "tag": "Enemy", "position": [0, 0, 12], "rotation": [0, 90, 0],
             "overrides": {"": {"EnemyScript": {"health": 3, "Deadbody": "/Carcass"}}}})"));
        w.frames(2);
        Model& boar = w.get<Model>("Boar1");
        if (c.woundFirst) {
            w.object("Cam").transform.lookAt(boar.part("body")->transform.transformPoint(vec3(0, 0.05f, -0.35f)));
            shoot(w);
        }
        w.object("Cam").transform.lookAt(boar.part("body")->transform.transformPoint(vec3(0, 0.2f, 0.12f)));
        shoot(w);
        w.frames(2);
        ASSERT_TRUE(feedback(w).won);
        EXPECT_EQ(feedback(w).hits, c.hits);
        EXPECT_EQ(feedback(w).cleanKills, 1);
        EXPECT_EQ(feedback(w).stars, c.stars);
    }
}

// Only the outcome that claims the level first counts: a win whose screen loses to a
// predator's game over (the last kill landing in the attack's slow motion) or to leaving from
// the pause during the wait leaves no stars and no figures behind.
TEST(HuntFeedback, AWinThatDoesNotClaimTheOutcomeRecordsNothing) {
    struct Case {
        const char* what;
        float timeScale;
        const char* claimedBy;
    };
    for (const Case c : {Case{"killed in the attack's slow motion", 0.2f, "GameOverL6"}, Case{"left from the pause", 1, "Main Menu"}}) {
        SCOPED_TRACE(c.what);
        World w;
        w.load(range(100));
        w.frames(2);
        shoot(w);
        w.engine().setTimeScale(c.timeScale);
        w.get<FixedButton>("HUD/Fire").Pressed = true;
        for (int i = 0; i < 1200 && !feedback(w).won; ++i) w.frames(1);
        w.get<FixedButton>("HUD/Fire").Pressed = false;
        ASSERT_TRUE(feedback(w).won);
        w.seconds(1);
        w.engine().loadScene(c.claimedBy);
        w.engine().setTimeScale(1);
        w.seconds(4);
        EXPECT_EQ(w.sceneName(), c.claimedBy);
        bool found = true;
        lastHunt(w.engine().prefs(), "1", found);
        EXPECT_FALSE(found);
        EXPECT_FALSE(w.engine().prefs().hasKey(starsKey("1")));
    }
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

nlohmann::json sceneFile(std::string_view name) {
    std::ifstream file(std::string(WS_CONTENT_DIR) + "/scenes/" + std::string(name) + ".json");
    return nlohmann::json::parse(file);
}

// The words around a hunt say what the player will meet: a briefing warns when an animal
// plays another part than where the player met it last (the elephant that fled on 14 charges
// on 15), a time-over screen says the clock ran out and claims no nightfall over the daylight
// behind it, and the menu names every kind chapter C hunts.
TEST(HuntWords, SayWhatThePlayerMeets) {
    std::map<std::string, std::string> lastPart;  // species: "charges" or "flees"
    for (const LevelInfo& info : levels()) {
        SCOPED_TRACE(std::string(info.playScene));
        const nlohmann::json level = sceneFile(info.playScene);
        std::map<std::string, std::string> parts;
        for (const auto& o : level["objects"]) {
            if (o.value("name", "") != "Animals") continue;
            for (const auto& animal : o["children"]) {
                std::string species = animal.value("prefab", "");
                if (species.rfind("animal_", 0) != 0) continue;
                species = species.substr(7);
                for (const auto& add : animal.value("add", nlohmann::json::array()))
                    for (const auto& c : add.value("components", nlohmann::json::array())) {
                        const std::string cls = c.value("class", "");
                        if (cls.rfind("FollowScript", 0) == 0) parts[species] = "charges";
                        else if (cls == "EnemyFlee" && !parts.count(species)) parts[species] = "flees";
                    }
            }
        }
        const std::string danger(briefing(info.id).danger);
        for (const auto& [species, part] : parts) {
            if (lastPart.count(species) && lastPart[species] != part)
                EXPECT_NE(danger.find(species), std::string::npos) << "the " << species << " " << part << " here, unlike before: \"" << danger << "\"";
            lastPart[species] = part;
        }
        const std::string timeOver = sceneFile(info.timeOver)["objects"].dump();
        EXPECT_NE(timeOver.find(std::string(briefing(info.id).title)), std::string::npos);
        for (const char* night : {"Night", "night", "light is gone", "sun has set", "Dawn"}) EXPECT_EQ(timeOver.find(night), std::string::npos) << night;
    }
    const std::string menu = sceneFile("Main Menu").dump();
    const std::size_t about = menu.find("Bonus hunt: ");
    ASSERT_NE(about, std::string::npos);
    const std::string caption = menu.substr(about, menu.find('"', about) - about);
    for (const char* kind : {"foxes", "rhinos", "elephants"}) EXPECT_NE(caption.find(kind), std::string::npos) << caption;
}

// The screen says why the hunt earned its stars: a line for each thing it was judged on, with
// the stars that line earned. A hunt saved before clean kills were counted has no line for them.
TEST(HuntSummary, ShowsTheHuntJustWonWhyItsStarsAndNoEmptyPanelWithoutOne) {
    struct Case {
        const char* what;
        bool won;
        int cleanKills;
    };
    for (const Case c : {Case{"after a win", true, 2}, Case{"after a win saved by an older game", true, -1},
                         Case{"reached without a hunt", false, 0}}) {
        SCOPED_TRACE(c.what);
        World w;
        if (c.won) recordHunt(w.engine().prefs(), "1", HuntFigures{4, 3, 39, 30, 61, 2, c.cleanKills});
        w.loadShipped("LevelComplete");
        w.frames(2);
        GameObject* panel = nullptr;
        for (auto& o : w.scene().objects())
            if (o->getComponent<HuntSummary>()) panel = o.get();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getComponent<Image>()->enabled(), c.won);
        GameObject* stars = panel->child("Stars");
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->activeSelf(), c.won);
        // The alpha of each star of a row: earned ones are solid.
        const auto earned = [](GameObject& row) {
            int n = 0;
            for (GameObject* star : row.children()) n += star->getComponent<Image>()->color.a == 1.0f;
            return n;
        };
        const auto line = [&](const char* name) -> GameObject& { return *panel->child(name); };
        EXPECT_EQ(line("Time").activeSelf(), c.won);
        EXPECT_EQ(line("Clean").activeSelf(), c.won && c.cleanKills >= 0);
        EXPECT_EQ(line("Figures").getComponent<Text>()->text, c.won ? "LONGEST SHOT 39 m" : "");
        if (!c.won) continue;
        EXPECT_EQ(earned(*stars), 2);
        EXPECT_EQ(line("Time").getComponent<Text>()->text, "TIME LEFT 30 s OF 61 s");  // seconds, as the countdown showed them
        EXPECT_EQ(earned(*line("Time").child("Grade")), 3);
        EXPECT_EQ(line("Accuracy").getComponent<Text>()->text, "ACCURACY 75%  (3 OF 4 SHOTS)");
        EXPECT_EQ(earned(*line("Accuracy").child("Grade")), 3);
        if (c.cleanKills >= 0) {
            EXPECT_EQ(line("Clean").getComponent<Text>()->text, "CLEAN KILLS 2 OF 3 HITS");
            EXPECT_EQ(earned(*line("Clean").child("Grade")), 2);  // one hit in three only wounded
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

// The lessons speak of what the player holds and name the keys bound now: no W A S D on a
// phone, no dragging with the mouse captured, and a Reload moved to G is G.
TEST(FirstHuntHints, NameTheDeviceInUseAndTheBoundKeys) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    auto& hints = w.get<FirstHuntHints>("Hunter/HUD");
    const Text& text = w.get<Text>("Hunter/HUD/Lesson/Text");
    Input& in = w.engine().input();
    auto at = [&](int step) {
        hints.step = step;
        w.frames(1);
        return text.text;
    };
    EXPECT_NE(at(0).find("W A S D"), std::string::npos);
    EXPECT_NE(at(4).find("(R)"), std::string::npos);
    std::string said = w.engine().actions().rebindKey(w.engine().actions().find("Reload"), Key::G);
    w.engine().settings().bindingsChanged();
    EXPECT_NE(at(4).find("(G)"), std::string::npos) << text.text;
    in.setPointerCaptured(true);
    EXPECT_EQ(at(1), "LOOK: move the mouse");
    EXPECT_NE(at(2).find("right button"), std::string::npos);
    in.setPointerCaptured(false);
    in.setPadButton(PadButton::X, true);
    w.frames(1);
    in.setPadButton(PadButton::X, false);
    EXPECT_EQ(at(4), "RELOAD: press pad X when the rounds run out");
    in.pointerDown(3, vec2(900, 300));  // a finger on the look panel
    w.frames(1);
    EXPECT_EQ(at(0).find("W A S D"), std::string::npos) << text.text;
    EXPECT_NE(at(0).find("stick"), std::string::npos);
    in.pointerUp(3, vec2(900, 300));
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
