/*
 * Takes the player from the menu into the levels and shows which level buttons are open. GotoLevel
 * loads its row's scene behind a progress bar. The lock components read the saved progress once,
 * at start, and switch buttons off; LockCaptions then follows the buttons' state frame by frame.
 * Other components here change or wipe the same prefs, and the locks take that in only when they
 * next start.
 */
#include "menu/level_select.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "progress/progress.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {

// Pairs each component name with the scene it loads. registerLevelSelect registers the table as
// one family on the single GotoLevel class, so another level button needs a row here.
constexpr GotoLevelRow kGotoLevels[] = {
    {"GotoLevel1", "1Level"},   {"GotoLevel2", "2Level"},   {"GotoLevel3", "3Level"},   {"GotoLevel4", "4Level"},
    {"GotoLevel5", "5Level"},   {"GotoLevel6", "6Level"},   {"GotoLevel7", "7Level"},   {"GotoLevel8", "8Level"},
    {"GotoLevel9", "9Level"},   {"GotoLevel10", "10Level"}, {"GotoLevel11", "11Level"}, {"GotoLevel12", "12Level"},
    {"GotoLevel13", "13Level"}, {"GotoLevel14", "14Level"}, {"GotoLevel15", "15Level"}, {"GotoC1", "LevelC1"},
};

constexpr std::int32_t kAllMainLevelsOpen = 16;
constexpr std::string_view kLevel4Scene = "4Level";

}  // namespace

void GotoLevel::describe(Describe<GotoLevel>& d, const GotoLevelRow& row) {
    d.field("loadingScreenObj", &GotoLevel::loadingScreenObj).field("slider", &GotoLevel::slider);
    d.handler("LoadingScreen", &GotoLevel::LoadingScreen);
    d.loads(row.scene);
}

void GotoLevel::LoadingScreen() {
    // One load at a time: a second press while the bar fills would only be refused by the engine.
    if (loading_) return;
    // Set before the sequence starts, so a second press in the same frame is already refused.
    loading_ = true;
    startSequence(LevelLoading());
}

Sequence GotoLevel::LevelLoading() {
    AsyncOp = engine().loadSceneAsync(row_.scene);
    // Held back so that the bar can be filled before the scene changes. A progress of 0.45 shows
    // as 0.45, while 0.9 shows as 1 and releases the scene.
    AsyncOp->setAllowSceneActivation(false);
    while (!AsyncOp->isDone()) {
        const float progress = AsyncOp->progress();
        if (slider) slider->setValue(progress);
        // The engine holds a finished, held-back load at exactly 0.9.
        if (progress == 0.9f) {
            if (slider) slider->setValue(1);
            AsyncOp->setAllowSceneActivation(true);
        }
        // Gives the frame back to the engine; without it the loop would spin inside one frame.
        co_await nextFrame();
    }
}

// Only switches buttons off, never on. A button's place in the list is its level index, so an
// empty entry is skipped but must stay to keep the later ones in step.
void applyLockRule(const std::vector<Ref<Button>>& buttons, int value) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (!levelOpen(int(i), value) && buttons[i]) buttons[i]->interactable = false;
}

void LevelLockScript::describe(Describe<LevelLockScript>& d) { d.field("lvlButtons", &LevelLockScript::lvlButtons); }
void LevelLockScript::start() { applyLockRule(lvlButtons, levelAt(engine().prefs())); }

void CLevelLock::describe(Describe<CLevelLock>& d) { d.field("ClvlButtons", &CLevelLock::ClvlButtons); }
// The same rule, measured against chapter C's own saved progress.
void CLevelLock::start() { applyLockRule(ClvlButtons, chapterCAt(engine().prefs())); }

void UnLockAllLevels::describe(Describe<UnLockAllLevels>& d) {
    d.handler("UnloackAllLevels", &UnLockAllLevels::UnloackAllLevels);
}

void UnLockAllLevels::UnloackAllLevels() {
    unlockLevelAt(engine().prefs(), kAllMainLevelsOpen);
    engine().prefs().save();
}

void UnlockDarkJungle::describe(Describe<UnlockDarkJungle>& d) {
    d.field("levelToUnlock", &UnlockDarkJungle::levelToUnlock);
}
// No press is needed: the component unlocks as soon as it starts.
void UnlockDarkJungle::start() { unlockChapterC(engine().prefs(), levelToUnlock); }

void LockAllLevelsAgain::update() {
    // deleteAll is not limited to levels; the cash and rifles the gun shop reads from prefs go as
    // well.
    if (engine().input().key(Key::Space)) engine().prefs().deleteAll();
}

void UnlockLvl4::describe(Describe<UnlockLvl4>& d) {
    d.handler("LoadLvl4", &UnlockLvl4::LoadLvl4);
    d.loads(kLevel4Scene);
}
void UnlockLvl4::LoadLvl4() { engine().loadScene(kLevel4Scene); }

void LockCaptions::describe(Describe<LockCaptions>& d) {
    d.field("buttons", &LockCaptions::buttons).field("firstWin", &LockCaptions::firstWin).field("caption", &LockCaptions::caption);
}

// Polls the buttons, so it shows a lock whichever script set it. Icon and text are written only
// when they differ from what is wanted.
void LockCaptions::update() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button* button = buttons[i].get();
        if (!button) continue;
        const bool locked = !button->interactable;
        if (GameObject* icon = button->object().findChild("LockIcon"); icon && icon->activeSelf() != locked) icon->setActive(locked);
        GameObject* lock = button->object().findChild("Lock");
        Text* text = lock ? lock->getComponent<Text>() : nullptr;
        if (!text) continue;
        std::string wanted;
        // With firstWin at 1, the fourth button (i = 3) reads "Win level 3". A caption that is set
        // replaces this on every locked button, and an open button's text is emptied.
        if (locked) wanted = !caption.empty() ? caption : fmt::format(N_("Win level {}"), firstWin + int(i) - 1);
        if (text->text != wanted) text->text = wanted;
    }
}

void registerLevelSelect(Registry& registry) {
    registry.add<LockCaptions>("LockCaptions");
    registry.addFamily<GotoLevel, GotoLevelRow>("GotoLevel", kGotoLevels);
    registry.add<LevelLockScript>("LevelLockScript");
    registry.add<CLevelLock>("CLevelLock");
    registry.add<UnLockAllLevels>("UnLockAllLevels");
    registry.add<UnlockDarkJungle>("UnlockDarkJungle");
    registry.add<LockAllLevelsAgain>("LockAllLevelsAgain");
    registry.add<UnlockLvl4>("UnlockLvl4");
}

}  // namespace ws
