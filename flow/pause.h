// The pause menu of a level: shows the panel, freezes the game and silences the level's
// sounds; resume undoes it; restart, main menu and (levels 2 to 5) next level leave.
#pragma once

#include <vector>

#include <array>
#include <initializer_list>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;

// Every sound field a pause member may have; each member describes its own subset.
enum class PauseSound {
    RhinoChase, RhinoAttackd, PlayerScream, LionChase, LionChase1, LionAttackd, ElephantChase,
    ElephantAttack, ElephantChase2, WolfChase1, WolfChase2, WolfChase3, Wolfattackd, crocChase2,
    crocChase3, crocAttackd, PredatorChase, PredatorAttack, Count
};

struct PauseRow {
    std::string_view name;
    std::string_view level;
    std::string_view background;  // "Sounds", "BGSounds" or empty
    bool hasFleeSound;
    std::initializer_list<PauseSound> fields;  // declaration order
    std::initializer_list<PauseSound> stops;   // order Pause stops them
    std::initializer_list<PauseSound> resumes; // chase sounds Resume plays
    std::string_view nextHandler;              // levels 2 to 5
    std::string_view nextScene;
};

class PauseScript : public Component {
public:
    explicit PauseScript(const PauseRow& row);
    static void describe(Describe<PauseScript>& d, const PauseRow& row);

    Ref<GameObject> pauseMenu;
    Ref<GameObject> background;  // described as "Sounds" or "BGSounds"
    Ref<GameObject> fleeSound;
    std::array<Ref<AudioSource>, std::size_t(PauseSound::Count)> sounds;

    void Pause();
    void Resume();
    void backToMainMenu();
    void RestartLevel();
    void loadNextLevel();

private:
    const PauseRow& row_;
    std::string_view playScene_;
};

// The pause action (Escape, Start) toggles the pause panel: the first press lets go of the
// captured mouse and presses the pause button, the second presses the panel's resume button
// and captures the mouse again if it was captured before.
class PauseKey : public Component {
public:
    static void describe(Describe<PauseKey>& d);
    std::string action = "Pause";
    std::string backAction = "MenuBack";  // while paused, goes back as the pause action does
    Ref<Button> pauseButton;
    Ref<Button> resumeButton;
    Ref<GameObject> pausePanel;
    Ref<GameObject> overlay;  // a panel over the pause panel (settings) that the action closes first
    std::vector<Ref<GameObject>> overlays;  // more of them (help, a page of the settings), the first open one first
    void update() override;

private:
    ActionId action_ = kNoAction, back_ = kNoAction;
    std::string actionSeen_, backSeen_;
    bool recapture_ = false;
};

void registerPauseMenus(class Registry& registry);

}  // namespace ws
