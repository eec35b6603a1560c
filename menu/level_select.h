// Level select: the level buttons' loading sequence behind a loading bar, the two lock
// components that close the buttons of levels not yet open, and small progress actions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class AsyncLoad;
class Registry;

struct GotoLevelRow {
    std::string_view name;
    std::string_view scene;
};

// A level button's loader: loads the level in the background, shows the progress on the
// bar and lets the engine switch once the load holds at 0.9.
class GotoLevel : public Component {
public:
    explicit GotoLevel(const GotoLevelRow& row) : row_(row) {}
    static void describe(Describe<GotoLevel>& d, const GotoLevelRow& row);

    Ref<GameObject> loadingScreenObj;  // shown by the scene's own button bindings
    Ref<Slider> slider;

    void LoadingScreen();

    const std::shared_ptr<AsyncLoad>& asyncOp() const { return AsyncOp; }
    std::string_view sceneToLoad() const { return row_.scene; }

private:
    Sequence LevelLoading();
    const GotoLevelRow& row_;
    std::shared_ptr<AsyncLoad> AsyncOp;
    bool loading_ = false;
};

// Closes the main-campaign buttons that "levelAt" has not opened, once per menu load.
class LevelLockScript : public Component {
public:
    std::vector<Ref<Button>> lvlButtons;
    static void describe(Describe<LevelLockScript>& d);
    void start() override;
};

// The same for chapter C, from "CurrentL".
class CLevelLock : public Component {
public:
    std::vector<Ref<Button>> ClvlButtons;
    static void describe(Describe<CLevelLock>& d);
    void start() override;
};

// Makes button i non-interactable when i + 2 > value; never opens a button.
void applyLockRule(const std::vector<Ref<Button>>& buttons, int value);

// Opens the whole main campaign and writes the store to disk at once.
class UnLockAllLevels : public Component {
public:
    static void describe(Describe<UnLockAllLevels>& d);
    void UnloackAllLevels();
};

// Opens chapter C up to `levelToUnlock` when its scene starts.
class UnlockDarkJungle : public Component {
public:
    int levelToUnlock = 11;
    static void describe(Describe<UnlockDarkJungle>& d);
    void start() override;
};

// Developer key: holding Space wipes every saved value, every frame it is held.
class LockAllLevelsAgain : public Component {
public:
    void update() override;
};

// Jumps straight into level 4, without a loading bar.
class UnlockLvl4 : public Component {
public:
    static void describe(Describe<UnlockLvl4>& d);
    void LoadLvl4();
};

// Says on each closed level button what opens it: button i of `buttons` opens by winning
// `firstWin` + i - 1 (level 1 of the campaign is always open), or `caption` when set.
// A closed button also shows its "LockIcon" picture.
class LockCaptions : public Component {
public:
    std::vector<Ref<Button>> buttons;
    int firstWin = 0;
    std::string caption;
    static void describe(Describe<LockCaptions>& d);
    void update() override;
};

void registerLevelSelect(Registry& registry);

}  // namespace ws
