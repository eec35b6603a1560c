// Level select: the lock rule over button lists, the progress actions, and the loading
// sequence that holds the switch until the load reports exactly 0.9.
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/setup.h"
#include "engine/ui/ui.h"
#include "menu/level_select.h"
#include "engine/save/prefs.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A menu with `mainCount` main-campaign and `chapterCount` chapter-C buttons under the two locks.
std::string lockedMenu(int mainCount, int chapterCount, std::string objects = "") {
    // Each generated object ends in a comma because the Locks object closes the array. Extra text
    // passed in objects lands before the buttons and must therefore end in a comma as well.
    std::string mainRefs, chapterRefs;
    for (int i = 0; i < mainCount; ++i) {
        objects += fmt::format(R"({{"name": "L{}", "components": [{{"class": "Button"}}]}},)", i + 1);
        // The separator goes before every reference but the first, so two buttons give "L1", "L2"
        // and a count of zero leaves the lock's list empty.
        mainRefs += fmt::format(R"({}"L{}")", i ? ", " : "", i + 1);
    }
    for (int i = 0; i < chapterCount; ++i) {
        objects += fmt::format(R"({{"name": "C{}", "components": [{{"class": "Button"}}]}},)", i + 1);
        chapterRefs += fmt::format(R"({}"C{}")", i ? ", " : "", i + 1);
    }
    // Doubled braces are literal JSON braces to fmt; the single pairs take the objects, the main
    // references and the chapter references, in that order.
    return fmt::format(R"({{"objects": [{}
      {{"name": "Locks", "components": [
        {{"class": "LevelLockScript", "lvlButtons": [{}]}},
        {{"class": "CLevelLock", "ClvlButtons": [{}]}}]}}]}})",
                       objects, mainRefs, chapterRefs);
}

// Counts the interactable buttons named prefix1 to prefixN and checks that they are the first
// ones. At each open button the running count must equal its index: with buttons 1 and 3 open, the
// count is 1 when i is 2, and the check fails.
int openCount(World& w, const char* prefix, int count) {
    int open = 0;
    for (int i = 0; i < count; ++i) {
        bool interactable = w.get<Button>(fmt::format("{}{}", prefix, i + 1)).interactable;
        // Open buttons form a prefix of the list.
        if (interactable) {
            EXPECT_EQ(open, i) << prefix << i + 1 << " is open after a closed one";
        }
        open += interactable;
    }
    return open;
}

// A stored value v opens v - 1 buttons, held between zero and the length of the list: levelAt 5
// opens 4, -7 opens none, and CurrentL 40 opens all 12 chapter buttons. The main campaign also
// stops at 15, so levelAt 16 or 900 never opens more, even with 20 buttons.
TEST(LevelLock, StoredValuesOpenTheFirstValueMinusOneButtons) {
    struct Case {
        const char* key;  // nullptr: first launch
        int value;
        int mainButtons;
        int openMain, openChapter;
    };
    // With nothing stored, one main button and no chapter button are open. The CurrentL rows
    // expect that same single main button, since they leave levelAt unset: the two keys work
    // independently.
    const Case cases[] = {
        {nullptr, 0, 15, 1, 0},    {"levelAt", 5, 15, 4, 0},   {"levelAt", 16, 15, 15, 0},
        {"levelAt", 1, 15, 0, 0},  {"levelAt", 0, 15, 0, 0},   {"levelAt", -7, 15, 0, 0},
        {"levelAt", 900, 15, 15, 0}, {"levelAt", 16, 20, 15, 0}, {"CurrentL", 11, 15, 1, 10},
        {"CurrentL", 40, 15, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}, {} buttons", c.key ? c.key : "nothing stored", c.value, c.mainButtons));
        // A new world for each case keeps one case's stored key from reaching the next. The value
        // is stored before the load because the locks act on the menu as it loads, not on one
        // already open.
        World w;
        if (c.key) w.engine().prefs().setInt(c.key, c.value);
        w.load(lockedMenu(c.mainButtons, 12));
        w.frames(1);
        EXPECT_EQ(openCount(w, "L", c.mainButtons), c.openMain);
        EXPECT_EQ(openCount(w, "C", 12), c.openChapter);
    }
}

// levelAt 16 is high enough to open both buttons, so L2 can only be closed because the scene said
// so. The null entry and the empty chapter list must not stop the frames from running.
TEST(LevelLock, NeverOpensAButtonTheSceneClosedAndSkipsEmptyLists) {
    World w;
    w.engine().prefs().setInt("levelAt", 16);
    w.load(R"({"objects": [
      {"name": "L1", "components": [{"class": "Button"}]},
      {"name": "L2", "components": [{"class": "Button", "interactable": false}]},
      {"name": "Locks", "components": [{"class": "LevelLockScript", "lvlButtons": ["L1", "L2", null]},
                                       {"class": "CLevelLock", "ClvlButtons": []}]}]})");
    w.frames(2);
    EXPECT_TRUE(w.get<Button>("L1").interactable);
    EXPECT_FALSE(w.get<Button>("L2").interactable);
}

// levelAt 6 opens levels 1 to 5. CurrentL is not stored, which is why the first chapter button
// stays closed.
TEST(LevelLock, ShippedMenuWiresEveryButtonToItsLockAndLoader) {
    World w;
    w.engine().prefs().setInt("levelAt", 6);
    w.loadShipped("Main Menu");
    w.frames(1);
    for (int n = 1; n <= 15; ++n) {
        auto& button = w.get<Button>(fmt::format("Canvas/LevelSelect/Level{}", n));
        EXPECT_EQ(button.interactable, n <= 5) << n;
        // An assertion that ends the test, because the next line reads the first binding and an
        // empty list has none.
        ASSERT_FALSE(button.onClick.empty());
        EXPECT_EQ(button.onClick[0].call, fmt::format("GotoLevel{}.LoadingScreen", n));
    }
    EXPECT_FALSE(w.get<Button>("Canvas/ChapterC/C1").interactable);
    auto& loader = w.get<GotoLevel>("Loaders");
    EXPECT_EQ(loader.sceneToLoad(), "1Level");
    EXPECT_EQ(loader.slider.get(), &w.get<Slider>("Canvas/Loading/Bar"));
}

// A won level's button shows its best stars and, beside them, a star for each of its bonus
// objectives, bright once met; a damaged entry reads as not met, and a level not won shows none.
TEST(LevelStars, AWonLevelShowsItsStarsAndOneBonusStarAnObjective) {
    // Keys are stars.<level> for the best stars and bonus.<level>.<objective> for an objective,
    // where the value 1 means met. All are stored before the menu loads.
    World w;
    Prefs& prefs = w.engine().prefs();
    prefs.setInt("levelAt", 8);
    prefs.setInt("stars.1", 2);
    prefs.setInt("bonus.1.1", 1);  // level 1 has one objective
    prefs.setInt("stars.4", 3);
    prefs.setInt("bonus.4.1", 7);  // damaged
    prefs.setInt("bonus.4.2", 1);
    prefs.setInt("bonus.3.1", 1);  // met in no won hunt of level 3: no stars to stand beside
    w.loadShipped("Main Menu");
    w.frames(2);
    // An unmet objective still shows its star, as white at 0.22 opacity; only stars beyond the
    // level's number of objectives are switched off.
    const Color met(0.45f, 0.85f, 1, 1), open(1, 1, 1, 0.22f);
    auto star = [&](const char* level, const char* row, int n) -> GameObject& {
        return w.object(fmt::format("Canvas/LevelSelect/{}/{}/Star{}", level, row, n));
    };
    auto colour = [&](const char* level, int n) { return star(level, "Bonus", n).getComponent<Image>()->color; };

    EXPECT_TRUE(w.object("Canvas/LevelSelect/Level1/Bonus").activeSelf());
    EXPECT_TRUE(star("Level1", "Bonus", 1).activeSelf());
    EXPECT_FALSE(star("Level1", "Bonus", 2).activeSelf());
    EXPECT_EQ(colour("Level1", 1), met);
    EXPECT_EQ(star("Level1", "Bonus", 1).getComponent<RectTransform>()->position.x, 0) << "a lone star in the middle of its row";
    EXPECT_EQ(star("Level1", "Stars", 2).getComponent<Image>()->color, Color(1, 0.82f, 0.25f, 1));

    // The stored 7 is not read as "anything but zero is met": the first star stays dim while the
    // second, stored as 1, is bright.
    EXPECT_EQ(colour("Level4", 1), open);
    EXPECT_EQ(colour("Level4", 2), met);
    EXPECT_FALSE(w.object("Canvas/LevelSelect/Level3/Stars").activeSelf());
    EXPECT_FALSE(w.object("Canvas/LevelSelect/Level3/Bonus").activeSelf());
    EXPECT_FALSE(w.object("Canvas/ChapterC/C1/Bonus").activeSelf());
}

TEST(ProgressActions, UnlocksApplyAtTheNextMenuLoadAndNeverLower) {
    World w;
    const std::string menu = lockedMenu(15, 12);
    const std::string withActions = lockedMenu(
        15, 12, R"({"name": "Actions", "components": [{"class": "UnLockAllLevels"}, {"class": "UnlockDarkJungle"}]},)");
    // 12 is above the 11 that UnlockDarkJungle stores by default, so a load that overwrote it
    // would close a chapter button. Kept at 12, it opens 11 of them further down.
    w.engine().prefs().setInt("CurrentL", 12);
    w.load(withActions);
    w.frames(1);
    EXPECT_EQ(w.engine().prefs().getInt("CurrentL"), 12);  // the default 11 does not close button 11
    EXPECT_EQ(openCount(w, "L", 15), 1);
    Component& all = w.get("Actions", "UnLockAllLevels");
    all.classInfo().handler("UnloackAllLevels")->invoke(all, 0);
    // On disk at once, before any end of frame.
    Prefs fromDisk(w.engine().log());
    fromDisk.open(w.engine().prefs().file());
    EXPECT_EQ(fromDisk.getInt("levelAt"), 16);
    w.frames(1);
    EXPECT_EQ(openCount(w, "L", 15), 1);  // the open menu keeps its buttons
    w.load(menu);
    w.frames(1);
    EXPECT_EQ(openCount(w, "L", 15), 15);
    EXPECT_EQ(openCount(w, "C", 12), 11);

    // With nothing stored, loading the scene with the actions is enough to set the chapter value
    // to 11; no handler is called.
    World fresh;
    fresh.load(withActions);
    fresh.frames(1);
    EXPECT_EQ(chapterCAt(fresh.engine().prefs()), 11);
}

// Three frames without the key come first, to show that the component's presence alone wipes
// nothing.
TEST(ProgressActions, HoldingSpaceWipesEveryKeyEachFrameItIsHeld) {
    World w;
    Prefs& prefs = w.engine().prefs();
    prefs.setInt("levelAt", 9);
    prefs.setInt("CurrentL", 11);
    prefs.setInt("prefcash", 4000);
    w.load(R"({"objects": [{"name": "Dev", "components": [{"class": "LockAllLevelsAgain"}]},
      {"name": "Wallet", "components": [{"class": "CashManager"}]}]})");
    w.frames(3);
    EXPECT_EQ(levelAt(prefs), 9);
    w.engine().input().setKey(Key::Space, true);
    w.frames(1);
    EXPECT_FALSE(prefs.hasKey("levelAt") || prefs.hasKey("CurrentL") || prefs.hasKey("prefcash"));
    // A wallet that was already open writes its balance back, and the held key wipes it again.
    auto& wallet = w.get("Wallet", "CashManager");
    // The wallet keeps its balance in memory: it read 4000 at load, so spending 2000 stores 2000
    // although the key itself was already wiped.
    wallet.classInfo().handler("Spend2000")->invoke(wallet, 0);
    EXPECT_EQ(prefs.getInt("prefcash"), 2000);
    w.frames(1);
    EXPECT_FALSE(prefs.hasKey("prefcash") || prefs.hasKey("levelAt"));
    w.engine().input().setKey(Key::Space, false);
    w.frames(1);
    // Stored after a frame with the key up, so the value surviving the next frame shows that the
    // wiping ended with the release.
    prefs.setInt("levelAt", 4);
    w.frames(1);
    EXPECT_EQ(levelAt(prefs), 4);
}

// An engine whose content holds small play scenes under the names the menu loads.
struct LoaderWorld {
    std::filesystem::path root;
    std::unique_ptr<Engine> engine;

    LoaderWorld() {
        static int counter = 0;
        // The process id separates test programs running side by side, and the counter separates
        // worlds within one process, so none deletes or reads another's content.
        root = std::filesystem::temp_directory_path() / fmt::format("wildscope-menu-{}-{}", ::getpid(), counter++);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "content/scenes");
        // The catalog names Main Menu, but no scene file is written for it: the tests load that
        // scene from text under the same name.
        std::ofstream(root / "content/scenes/catalog.json") << R"(["Main Menu", "3Level", "4Level"])";
        for (const char* name : {"3Level", "4Level"})
            std::ofstream(root / "content/scenes" / fmt::format("{}.json", name)) << R"({"objects": [
              {"name": "Ground", "components": [{"class": "Terrain", "resolution": 65}, {"class": "TerrainCollider"}]},
              {"name": "Rock", "position": [3, 0, 3], "components": [{"class": "BoxCollider"}]}]})";
        EngineConfig config;
        config.contentDir = root / "content";
        config.dataDir = root / "data";
        engine = makeEngine(config, false);
        engine->log().setEchoToStderr(false);
    }
    ~LoaderWorld() {
        // The engine goes first, since its content and data folders lie under the root being
        // deleted. The error code overload keeps a failed removal from throwing out of the
        // destructor.
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

TEST(ProgressActions, LevelFourButtonLoadsAtOnceWithoutABar) {
    LoaderWorld lw;
    Engine& e = *lw.engine;
    ASSERT_TRUE(e.loadSceneFromText("Main Menu", R"({"objects": [{"name": "Cheat", "components": [{"class": "UnlockLvl4"}]}]})"));
    e.step(World::kFrame);
    Component& c = *e.scene()->find("Cheat")->getComponentNamed("UnlockLvl4");
    c.classInfo().handler("LoadLvl4")->invoke(c, 0);
    // The handler only records the request; the scene changes in the next step. The level is
    // reached without storing any progress, so levelAt stays absent.
    EXPECT_EQ(e.requestedScene(), "4Level");
    e.step(World::kFrame);
    EXPECT_EQ(e.scene()->name(), "4Level");
    EXPECT_FALSE(e.prefs().hasKey("levelAt"));
}

TEST(GotoLevel, EveryMemberLoadsItsOwnLevel) {
    World w;
    const char* expected[][2] = {{"GotoLevel1", "1Level"},   {"GotoLevel9", "9Level"},   {"GotoLevel10", "10Level"},
                                 {"GotoLevel11", "11Level"}, {"GotoLevel15", "15Level"}, {"GotoC1", "LevelC1"}};
    for (auto& [member, scene] : expected) {
        const ClassInfo* info = w.engine().registry().find(member);
        ASSERT_NE(info, nullptr) << member;
        EXPECT_EQ(info->family, "GotoLevel");
        ASSERT_EQ(info->sceneNames.size(), 1u);
        EXPECT_EQ(info->sceneNames[0], scene);
        ASSERT_NE(info->handler("LoadingScreen"), nullptr);
    }
}

// The bar shows the load's progress until that is exactly 0.9; then the loader fills the bar to 1
// and allows the switch, which ends the loop by changing the current scene.
TEST(GotoLevel, BarFollowsTheLoadAndTheSwitchWaitsForExactlyNineTenths) {
    LoaderWorld lw;
    Engine& e = *lw.engine;
    ASSERT_TRUE(e.loadSceneFromText("Main Menu", R"({"objects": [
      {"name": "Loading", "active": false},
      {"name": "Bar", "components": [{"class": "Slider"}]},
      {"name": "Level3", "components": [{"class": "GotoLevel3", "loadingScreenObj": "Loading", "slider": "Bar"}]}]})"));
    e.step(World::kFrame);
    auto& loader = *e.scene()->find("Level3")->getComponent<GotoLevel>();
    auto& bar = *e.scene()->find("Bar")->getComponent<Slider>();
    EXPECT_EQ(loader.asyncOp(), nullptr);

    loader.classInfo().handler("LoadingScreen")->invoke(loader, 0);
    // Held separately because the loader belongs to the menu scene, while the operation is still
    // read after the switch to 3Level.
    auto load = loader.asyncOp();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->sceneName(), "3Level");
    loader.LoadingScreen();  // a second press while loading starts nothing new
    EXPECT_EQ(loader.asyncOp(), load);

    bool sawFull = false;
    // The worker builds the level in real time; the headless frames would outrun it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loader and bar are references into the menu scene, so the loop touches them only while
    // that scene is still the current one.
    while (e.scene()->name() == "Main Menu" && std::chrono::steady_clock::now() < deadline) {
        if (bar.value == 1) {
            sawFull = true;
            EXPECT_EQ(load->progress(), 0.9f);
            EXPECT_TRUE(load->allowSceneActivation());
        } else {
            EXPECT_LE(bar.value, 0.9f);
            EXPECT_FALSE(load->allowSceneActivation()) << "allowed at a progress of " << bar.value;
        }
        EXPECT_FALSE(e.scene()->findByPath("Loading")->activeSelf());  // the panel is the scene's business
        e.step(World::kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without this, a switch that came before the bar was ever full would go unnoticed, as the
    // checks for a full bar would simply not have run.
    EXPECT_TRUE(sawFull);
    EXPECT_EQ(e.scene()->name(), "3Level");
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(load->progress(), 1.0f);
}

}  // namespace
}  // namespace ws
