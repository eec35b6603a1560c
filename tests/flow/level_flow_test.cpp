// Kill counting, completion timing, the countdown, the tutorial and the time-scale restores.
#include <gtest/gtest.h>

#include "engine/physics/colliders.h"
#include "flow/countdown.h"
#include "flow/hunt_outcome.h"
#include "flow/kill_counter.h"
#include "flow/tutorial.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A level's flow objects: kill counter with label and background sounds, countdown with label
// and panel, and a carcass template carrying the kill registration.
std::string levelScene(std::string_view counter, std::string_view registration, std::string_view timer,
                       float startingTime) {
    // The carcass template is inactive, so its registration counts nothing until kill() makes a
    // copy of it. ScoreScriptLC1 is given no bgSounds key; that optional fragment carries its own
    // leading comma, so the JSON parses with it or without it.
    return R"({"objects": [
      {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
        {"name": "Kills", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
        {"name": "TimerPanel", "components": [{"class": "RectTransform"}, {"class": "Image", "color": [0, 0, 0, 0.5]}],
         "children": [{"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text"}]}]}]},
      {"name": "BGSounds"},
      {"name": "KCO", "components": [{"class": ")" + std::string(counter) + R"(", "counterText": "HUD/Kills")" +
           (counter == "ScoreScriptLC1" ? "" : R"(, "bgSounds": "BGSounds")") + R"(}]},
      {"name": "Clock", "components": [{"class": ")" + std::string(timer) + R"(", "startingTime": )" +
           std::to_string(startingTime) + R"(, "TimerTXT": "HUD/TimerPanel/Label", "TimerPanel": "HUD/TimerPanel"}]},
      {"name": "Carcass", "active": false, "components": [{"class": ")" + std::string(registration) + R"("}]}
    ]})";
}

// Copies the template and leaves it in place, so every call adds one more kill. The count changes
// only when a frame has run, which is why callers step the world before they read the label.
void kill(World& w) { w.scene().instantiate(w.object("Carcass"), vec3(0), quat(1, 0, 0, 0)); }

Text& label(World& w, std::string_view path) { return w.get<Text>(path); }

TEST(KillCounter, ShowsKillsAndCompletesThreeScaledSecondsAfterTheTarget) {
    struct Case {
        const char* what;
        float timeScale;
        float pauseSeconds;  // a pause (time scale 0) of this length one second into the wait
        float realSecondsToLoad;
    };
    // The wait is three scaled seconds, and the last column is that wait in real time: 3 / 1 = 3
    // s; 1 s run, 2 s paused and the remaining 2 s make 5 s; 3 / 0.2 = 15 s.
    const Case cases[] = {
        {"normal speed", 1, 0, 3},
        {"paused for 2 s during the wait", 1, 2, 5},
        {"slow motion stretches the wait", 0.2f, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.load(levelScene("ScoreScriptLvl1", "ScoreCountLvl1", "TimerLvl1", 300));
        w.engine().setTimeScale(c.timeScale);
        w.frames(2);
        EXPECT_EQ(label(w, "HUD/Kills").text, "0");
        kill(w);
        w.frames(1);  // the carcass starts and counts; the counter sees 1 in this frame
        EXPECT_EQ(label(w, "HUD/Kills").text, "1");
        EXPECT_FALSE(w.object("BGSounds").activeSelf());
        // Taken on the unscaled clock after the frame in which the counter saw the kill, because
        // the wait starts there and the scaled clock would hide the pause and the slow motion.
        double seen = w.engine().unscaledTime();
        if (c.pauseSeconds > 0) {
            w.seconds(1);
            w.engine().setTimeScale(0);
            w.seconds(c.pauseSeconds);
            w.engine().setTimeScale(1);
        }
        while (w.engine().requestedScene().empty() && w.engine().unscaledTime() < seen + 60) w.frames(1);
        // The loop above gives up after 60 real seconds, so a load that never comes fails here on
        // an empty name instead of hanging the test.
        EXPECT_EQ(w.engine().requestedScene(), "LevelComplete");
        EXPECT_NEAR(w.engine().unscaledTime() - seen, c.realSecondsToLoad, 2 * World::kFrame);
    }
}

TEST(KillCounter, TwoKillsInOneFramePastTheTargetStillWin) {
    World w;
    w.load(levelScene("ScoreScriptLvl2", "ScoreCount", "TimerLvl2", 300));
    w.frames(1);
    kill(w);
    w.frames(1);
    EXPECT_EQ(label(w, "HUD/Kills").text, "1");
    // Both copies exist before the next frame, so the count goes from 1 straight to 3. A counter
    // that waited to see exactly 2 would miss the win.
    kill(w);
    kill(w);
    w.frames(1);
    EXPECT_EQ(label(w, "HUD/Kills").text, "3");
    w.seconds(3.1f);
    EXPECT_EQ(w.sceneName(), "LevelCompleteL2");
}

// A predator's touch that came first decides the level: reaching the target then wins nothing.
TEST(KillCounter, ALevelAlreadyLostIsNotWon) {
    World w;
    w.load(levelScene("ScoreScriptLvl2", "ScoreCount", "TimerLvl2", 300));
    w.frames(1);
    // The claim has to come before the kills, since the first claim on the scene decides the
    // level. It is asserted because the checks below prove nothing if the loss was not taken.
    ASSERT_TRUE(claimHuntOutcome(w.scene(), HuntOutcome::Lost));
    kill(w);
    kill(w);
    // Longer than the three-second wait of a win, so a completion wrongly started would show by
    // now, either as a changed scene or as a request still pending.
    w.seconds(4);
    EXPECT_EQ(w.sceneName(), "Fixture");
    EXPECT_TRUE(w.engine().requestedScene().empty());
}

TEST(KillCounter, MissingKcoIsLoggedAndNotCounted) {
    World w;
    // This carcass is active from the start, so its registration runs in the first frame without
    // kill(), in a scene that has no KCO object to count on.
    w.load(R"({"objects": [{"name": "Carcass", "components": [{"class": "ScoreCountLvl1"}]}]})");
    w.frames(1);
    EXPECT_TRUE(w.logged("KCO"));
}

TEST(KillRegistration, RestoresTheTimeScaleAsItsLevelSays) {
    struct Case {
        const char* counter;
        const char* registration;
        const char* timer;
        float atOnce;        // time scale right after the kill
        float afterOneSecond;  // after one more scaled second
    };
    // Each row starts in slow motion at 0.2. Level 1 leaves it alone, levels 3 and LC1 restore
    // normal speed one scaled second after the kill, and level 9 restores it at once.
    const Case cases[] = {
        {"ScoreScriptLvl1", "ScoreCountLvl1", "TimerLvl1", 0.2f, 0.2f},
        {"ScoreScriptLvl3", "ScoreCountLvl3", "TimerLvl3", 0.2f, 1},
        {"ScoreScriptLvl9", "ScoreCountLvl9", "TimerLvl9", 1, 1},
        {"ScoreScriptLC1", "ScoreCountLC1", "TimerLC1", 0.2f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registration);
        World w;
        w.load(levelScene(c.counter, c.registration, c.timer, 300));
        w.engine().setTimeScale(0.2f);
        w.frames(1);
        kill(w);
        w.frames(1);
        EXPECT_FLOAT_EQ(w.engine().timeScale(), c.atOnce);
        // 5.1 real seconds at 0.2 are 1.02 scaled seconds: just past the delayed restore, yet well
        // short of the three scaled seconds after which level 1's single kill would load the next
        // scene.
        w.seconds(5.1f);  // one scaled second at 0.2
        EXPECT_FLOAT_EQ(w.engine().timeScale(), c.afterOneSecond);
    }
}

TEST(Countdown, LabelRoundsHalvesAwayFromZeroAndExpiryLoadsTheTimeOverScene) {
    World w;
    w.load(levelScene("ScoreScriptLvl4", "ScoreCountLvl4", "TimerLvl4", 20));
    w.frames(1);
    // The timer is fetched by its class name and used through the Countdown base, which lets the
    // steps below set currentTime directly instead of playing out the seconds.
    auto& timer = static_cast<Countdown&>(w.get("Clock", "TimerLvl4"));
    auto shown = [&] { return label(w, "HUD/TimerPanel/Label").text; };
    auto red = [&] { return w.get<Image>("HUD/TimerPanel").color == Color(1, 0, 0, 1); };
    EXPECT_EQ(shown(), "20");
    // Quarter-second frames keep the arithmetic exact.
    struct Step {
        float before;
        const char* label;
        bool red;
    };
    // Each step takes 0.25 s off before the label is read. 16.75 leaves 16.5, which must show 17,
    // where rounding to even would give 16. 15.5 leaves 15.25, shown as 15 but not yet red; 15.25
    // leaves exactly 15, which is red. So the colour follows the time itself, not the rounded
    // label.
    const Step steps[] = {{16.75f, "17", false}, {15.5f, "15", false}, {15.25f, "15", true}, {0.65f, "0", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.before);
        timer.currentTime = s.before;
        w.engine().step(0.25f);
        EXPECT_EQ(shown(), s.label);
        EXPECT_EQ(red(), s.red);
    }
    EXPECT_TRUE(w.engine().requestedScene().empty());  // 0.4 s left still runs
    // The last table step left 0.4 s, so this frame leaves 0.15 s and the next one goes to -0.1 s.
    // The label written from that negative value must still read 0, without a minus sign.
    w.engine().step(0.25f);
    EXPECT_TRUE(w.engine().requestedScene().empty());
    w.engine().step(0.25f);  // crosses zero: label first, then the clamp and the load
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(w.engine().requestedScene(), "TimeOverL4");
    EXPECT_FLOAT_EQ(timer.currentTime, 0);
    // Expiry only requests the scene; the change itself takes place when another frame runs.
    w.frames(1);
    EXPECT_EQ(w.sceneName(), "TimeOverL4");
}

TEST(Countdown, ShortLimitIsRedFromTheFirstFrameAndPauseHoldsIt) {
    World w;
    // Ten seconds is already under the 15 s mark at which the panel turns red.
    w.load(levelScene("ScoreScriptLvl1", "ScoreCountLvl1", "TimerLvl1", 10));
    w.frames(1);
    EXPECT_EQ(w.get<Image>("HUD/TimerPanel").color, Color(1, 0, 0, 1));
    w.engine().setTimeScale(0);
    std::string shown = label(w, "HUD/TimerPanel/Label").text;
    // Twice the whole limit in real time, so a countdown running on the unscaled clock would have
    // expired here.
    w.seconds(20);
    EXPECT_EQ(label(w, "HUD/TimerPanel/Label").text, shown);
    EXPECT_TRUE(w.engine().requestedScene().empty());
}

TEST(Countdown, StandsStillOnceTheLevelIsWon) {
    World w;
    // The 2 s limit is shorter than the three-second wait after the win. If the countdown kept
    // running, it would reach zero and ask for the time-over scene before the level completes.
    w.load(levelScene("ScoreScriptLvl1", "ScoreCountLvl1", "TimerLvl1", 2));
    w.frames(1);
    kill(w);
    w.frames(1);
    std::string shown = label(w, "HUD/TimerPanel/Label").text;
    // Stops just short of the three-second wait; the further 0.2 s below carries it past the end
    // and through the load.
    w.seconds(2.9f);
    EXPECT_EQ(label(w, "HUD/TimerPanel/Label").text, shown);
    EXPECT_TRUE(w.engine().requestedScene().empty());
    w.seconds(0.2f);
    EXPECT_EQ(w.sceneName(), "LevelComplete");
}

TEST(Tutorial, TwoContactsTenSecondsApartRunOverlappingHintSequences) {
    World w;
    w.load(R"({"objects": [
      {"name": "Tutorial", "components": [{"class": "TutorialScript", "ZoomArrow": "Hints/ZoomArrow",
        "ZoomSliderArrow": "Hints/ZoomSliderArrow", "Fire": "Hints/Fire", "Reload": "Hints/Reload",
        "AmmoCount": "Hints/AmmoCount", "HandSlide": "Hints/HandSlide"}]},
      {"name": "Marker", "tag": "Box1", "components": [{"class": "BoxCollider"}]},
      {"name": "Rock", "components": [{"class": "BoxCollider"}]},
      {"name": "Hints", "children": [
        {"name": "ZoomArrow", "active": false}, {"name": "ZoomSliderArrow", "active": false},
        {"name": "Fire", "active": false}, {"name": "Reload", "active": false},
        {"name": "AmmoCount", "active": false}, {"name": "HandSlide", "active": false}]}
    ]})");
    w.frames(1);
    auto& tutorial = w.get<TutorialScript>("Tutorial");
    auto on = [&](const char* hint) { return w.object(std::string("Hints/") + hint).activeSelf(); };
    // The contacts are reported by calling the handler directly, so nothing has to move or
    // overlap. The rock lacks the Box1 tag and must start no hints.
    tutorial.onTriggerEnter(w.get<BoxCollider>("Rock"));
    EXPECT_FALSE(on("ZoomArrow"));
    tutorial.onTriggerEnter(w.get<BoxCollider>("Marker"));
    EXPECT_TRUE(on("ZoomArrow"));
    // The extra 0.05 s puts the check just after the change at 6 s rather than on it.
    w.seconds(6.05f);
    EXPECT_TRUE(on("ZoomSliderArrow"));
    EXPECT_FALSE(on("ZoomArrow"));
    w.seconds(4);  // 10 s after the first contact
    // Starts a second sequence while the first is still running. Both switch the same hint
    // objects, so a hint's state is whatever the latest step of either one left. This contact
    // falls at 10.05 s, so at 31.1 s on the test's clock the second sequence is 21.05 s in.
    tutorial.onTriggerEnter(w.get<BoxCollider>("Marker"));
    EXPECT_TRUE(on("ZoomArrow"));  // the second sequence shows it again
    w.seconds(1.05f);              // 11 s: first sequence's step 3
    EXPECT_TRUE(on("Fire"));
    EXPECT_TRUE(on("HandSlide"));
    w.seconds(20);  // 31.1 s: the first sequence has ended, the second is at its step 5
    EXPECT_TRUE(on("AmmoCount"));
    w.seconds(10);  // 41.1 s: 31.1 s after the second contact
    // By now both sequences have run out, so neither is left to show the hint again.
    EXPECT_FALSE(on("AmmoCount"));
}

TEST(NormaTimeScaleLvl10, RestoresNormalSpeedOneScaledSecondAfterStart) {
    World w;
    // Set before the load, so the component starts in slow motion and its one second is stretched
    // to five real ones.
    w.engine().setTimeScale(0.2f);
    w.load(R"({"objects": [{"name": "Slowmo", "components": [{"class": "NormaTimeScaleLvl10"}]}]})");
    // 4.9 real seconds at 0.2 are 0.98 scaled seconds, just too early; the 0.2 s added below makes
    // 1.02, just past the restore.
    w.seconds(4.9f);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0.2f);
    w.seconds(0.2f);
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
}

}  // namespace
}  // namespace ws
