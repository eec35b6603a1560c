// Outcome screens, unlocks and the pause menu: every family member's scene names and effects.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "progress/levels.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Calls `handler` of a fresh component of class `member` in an empty scene.
void call(World& w, std::string_view member, std::string_view handler) {
    // ASSERT_NE returns from this helper alone, so after an unknown member or handler the calling
    // test runs on to its own expectations.
    const ClassInfo* info = w.engine().registry().find(member);
    ASSERT_NE(info, nullptr) << member;
    const HandlerInfo* h = info->handler(handler);
    ASSERT_NE(h, nullptr) << member << "." << handler;
    GameObject& o = w.scene().createObject(std::string(member));
    Component& c = o.addComponent(*info);
    // The component lives through one frame before its handler is invoked. No frame follows the
    // call, so callers read the requested scene and the time scale just as the handler left them.
    w.frames(1);
    h->invoke(c, 0);
}

// A level that ends with the mouse captured leaves it free: on the outcome screen, the menu
// and the loading screen a click is a click, and a level captures it only when clicked.
TEST(OutcomeScreens, EveryScreenAfterALevelHasThePointerFree) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    for (const char* next : {"TimeOver", "1Level", "LevelComplete", "Main Menu", "GameOverL6"}) {
        SCOPED_TRACE(next);
        // Captured again on each pass, because the pass before ended with the pointer free;
        // without this only the first load would test the release.
        w.engine().input().setPointerCaptured(true);
        w.engine().loadScene(next);
        w.frames(2);
        EXPECT_EQ(w.sceneName(), next);
        EXPECT_FALSE(w.engine().input().pointerCaptured());
    }
}

TEST(OutcomeScreens, EveryHandlerLoadsItsSceneAtNormalSpeed) {
    struct Case {
        const char* member;
        const char* handler;
        const char* scene;
    };
    // The target is not always the number in the handler's name: LoadLevel11 of LvlCompltL10 must
    // request LevelC1.
    std::vector<Case> cases = {
        {"LevelComplteScrptLvl1", "RestartLevel", "1Level"},   {"LevelComplteScrptLvl1", "LoadLevel2", "2Level"},
        {"LevelComplteScrptLvl1", "backToMainMenu", "Main Menu"}, {"LvlCompltL3", "LoadLevel4", "4Level"},
        {"LvlCompltL10", "LoadLevel11", "LevelC1"},              {"LvlCompltL10", "RestartLevel", "10Level"},
        {"LvlCompltL14", "LoadLevel15", "15Level"},              {"LvlCompltL15", "backToMainMenu", "Main Menu"},
        {"TimeOverScrptLvl1", "RestartLevel", "1Level"},        {"TimeOverL7", "RestartLevel", "7Level"},
        {"TimeOverL15", "RestartLevel", "15Level"},             {"TimeOverLC1", "RestartLevel", "LevelC1"},
        {"TimeOverL2", "backToMainMenu", "Main Menu"},          {"GameOverScriptLvl3", "RestartLevel3", "3Level"},
        {"GameOverScriptLvl7", "RestartLevel7", "7Level"},      {"GameOverScriptLvl7", "MainMenu", "Main Menu"},
        {"GameOverScriptLvl13", "RestartLevel13", "13Level"},   {"GameOverLC1", "RestartLevelC1", "LevelC1"},
        {"ProceedLvl7", "LoadLvl7", "7Level"},                  {"ProceedLvl10", "LoadLvl10", "10Level"},
        {"PausescriptLvl2", "LoadLevel3", "3Level"},            {"PausescriptLvl5", "LoadLevel6", "6Level"},
        {"PausescriptLvl8", "RestartLevel", "8Level"},          {"PausescriptLC1", "backToMainMenu", "Main Menu"},
    };
    // Every level-complete member of levels 2 to 15 restarts its own level.
    static std::vector<std::string> names;
    // Levels 1 and C1 are left out because no LvlCompltL name is built for them; level 1 has its
    // RestartLevel case in the table above.
    for (const LevelInfo& l : levels())
        if (l.id != "C1" && l.id != "1") names.push_back("LvlCompltL" + std::string(l.id));
    // This loop starts only when names is full, since a growing vector could move its strings and
    // leave the stored c_str() pointers dangling. The index is shifted by one for the skipped
    // level 1: names[0], LvlCompltL2, takes levels()[1]. A skipped entry between the numbered
    // levels would shift every later pair, so C1 has to come after them in levels(). The scene is
    // kept as a C string, so playScene must end in a null character.
    for (std::size_t i = 0; i < names.size(); ++i)
        cases.push_back({names[i].c_str(), "RestartLevel", levels()[i + 1].playScene.data()});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "." + c.handler);
        World w;
        w.load(R"({"objects": []})");
        // Starting from slowed time makes the last check mean something: a handler that left the
        // time scale alone would still show 0.2.
        w.engine().setTimeScale(0.2f);
        call(w, c.member, c.handler);
        EXPECT_EQ(w.engine().requestedScene(), c.scene);
        EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
    }
}

TEST(OutcomeScreens, LevelFifteenOffersNoNextLevel) {
    World w;
    const ClassInfo* info = w.engine().registry().find("LvlCompltL15");
    ASSERT_NE(info, nullptr);
    // rfind from position 0 can match only at the start of the name, so npos means that it does
    // not begin with LoadLevel; backToMainMenu passes, LoadLevel16 would not.
    for (const HandlerInfo& h : info->handlers) EXPECT_EQ(h.name.rfind("LoadLevel", 0), std::string::npos) << h.name;
}

// The stored number is one above the highest open level, as the last check reads it: 10 keeps
// levels 1 to 9 open. Winning level 2 therefore stores 4, which opens level 3.
TEST(Unlocks, WinningStoresLevelPlusTwoAndNeverLowersProgress) {
    struct Case {
        const char* member;
        int unlock;
    };
    const Case cases[] = {
        {"ToNextSceneOnWinLvl1", 3}, {"WinL2", 4},  {"WinL3", 5},  {"ToNextSceneOnWinLvl3", 5},
        {"WinL4", 6},                {"WinL5", 7},  {"ToNextSceneOnWinLvl5", 7}, {"WinL6", 8},
        {"WinL7", 9},                {"WinL8", 10}, {"WinL9", 11}, {"WinL10", 12}, {"WinL11", 13},
        {"WinL14", 16},              {"WinL15", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        World w;
        w.load(R"({"objects": []})");
        // Each case has a World of its own, so an unlock stored by the case before cannot count
        // here.
        EXPECT_EQ(levelAt(w.engine().prefs()), 2);
        call(w, c.member, "GoNxtLevel");
        // The fallback of 2 equals no expected unlock, the smallest being 3, so a handler that
        // stored nothing fails here.
        EXPECT_EQ(w.engine().prefs().getInt("levelAt", 2), c.unlock);
        // Winning only records progress; moving on to another scene is not this handler's work.
        EXPECT_TRUE(w.engine().requestedScene().empty());
        // The second call adds another object with a new component, while the stored progress
        // stays. For WinL2 the value must remain 4, so it comes from the level and is not added to
        // what was stored.
        call(w, c.member, "GoNxtLevel");  // again: same value
        EXPECT_EQ(w.engine().prefs().getInt("levelAt", 2), c.unlock);
    }
    World w;
    w.load(R"({"objects": []})");
    w.engine().prefs().setInt("levelAt", 10);
    // On its own WinL2 would store 4, which is below the 10 already there, so the handler has to
    // leave the store as it is.
    call(w, "WinL2", "GoNxtLevel");
    EXPECT_EQ(w.engine().prefs().getInt("levelAt", 2), 10);  // levels 1 to 9 stay open
}

TEST(PauseMenu, PauseSilencesAndFreezesResumeRestartsOnlyTheChaseSounds) {
    World w;
    w.load(R"({"objects": [
      {"name": "PausePanel", "active": false},
      {"name": "BGSounds"}, {"name": "Flee"},
      {"name": "Chase", "components": [{"class": "AudioSource", "clip": "lion_roar", "loop": true}]},
      {"name": "Chase1", "components": [{"class": "AudioSource", "clip": "lion_roar", "loop": true}]},
      {"name": "Attack", "components": [{"class": "AudioSource", "clip": "lion_roar", "loop": true}]},
      {"name": "Scream", "components": [{"class": "AudioSource", "clip": "lion_roar", "loop": true}]},
      {"name": "Pause", "components": [{"class": "PausescriptLvl7", "pauseMenu": "PausePanel", "BGSounds": "BGSounds",
        "fleeSound": "Flee", "LionChaseSound": "Chase", "LionChaseSound1": "Chase1",
        "LionAttackdSound": "Attack", "PlayerScreamSound": "Scream"}]}
    ]})");
    w.frames(1);
    const char* sources[] = {"Chase", "Chase1", "Attack", "Scream"};
    // All four sources must be playing before the pause, or the silence checked after it would
    // prove nothing.
    for (const char* s : sources) w.get<AudioSource>(s).play();
    // A value other than 1 tells two behaviours apart: Resume has to set normal speed, not bring
    // back the 0.2 from before the pause.
    w.engine().setTimeScale(0.2f);
    Component& pause = w.get("Pause", "PausescriptLvl7");
    // The looked-up handler is used without a null check, so h must name one that the class
    // describes.
    auto invoke = [&](const char* h) { pause.classInfo().handler(h)->invoke(pause, 0); };
    invoke("Pause");
    EXPECT_TRUE(w.object("PausePanel").activeSelf());
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0);
    // BGSounds and Flee are bare objects without an AudioSource here, so their silence shows as
    // being inactive; the other four stay active objects and are checked by isPlaying.
    EXPECT_FALSE(w.object("BGSounds").activeSelf());
    EXPECT_FALSE(w.object("Flee").activeSelf());
    for (const char* s : sources) EXPECT_FALSE(w.get<AudioSource>(s).isPlaying()) << s;
    invoke("Resume");
    EXPECT_FALSE(w.object("PausePanel").activeSelf());
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
    EXPECT_TRUE(w.object("BGSounds").activeSelf());
    EXPECT_TRUE(w.object("Flee").activeSelf());
    EXPECT_TRUE(w.get<AudioSource>("Chase").isPlaying());
    EXPECT_TRUE(w.get<AudioSource>("Chase1").isPlaying());
    // Attack and Scream were playing before the pause too, so Resume must choose by field and not
    // restart whatever had been stopped.
    EXPECT_FALSE(w.get<AudioSource>("Attack").isPlaying());
    EXPECT_FALSE(w.get<AudioSource>("Scream").isPlaying());
}

TEST(PauseMenu, EachMemberDescribesExactlyItsOwnFields) {
    World w;
    struct Case {
        const char* member;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"PauseScriptLvl1", {"pauseMenu", "Sounds", "fleeSound"}},
        {"PausescriptLvl8", {"pauseMenu", "BGSounds", "LionChaseSound", "LionAttackdSound", "PlayerScreamSound",
                             "ElephantChaseSound", "ElephantAttackSound"}},
        {"PausescriptLC1", {"pauseMenu", "RhinoChaseSound", "RhinoAttackdSound", "ElephantChaseSound",
                            "ElephantChaseSound2", "PlayerScreamSound"}},
    };
    for (const Case& c : cases) {
        const ClassInfo* info = w.engine().registry().find(c.member);
        ASSERT_NE(info, nullptr) << c.member;
        // The counts must agree before the loop, which uses an index of the expected list on
        // info->fields. Equal counts also rule out an extra field, and comparing by position makes
        // the order of the fields part of the check.
        ASSERT_EQ(info->fields.size(), c.fields.size()) << c.member;
        for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(info->fields[i].name, c.fields[i]) << c.member;
    }
}

}  // namespace
}  // namespace ws
