/*
 * Drives the pause menu of each level from a table whose rows name the sounds, scenes and handlers
 * that the level uses. A PauseScript keeps a reference to its row and reads it when a handler
 * runs. PauseKey polls the input actions on every update and clicks the pause or resume button
 * instead of calling PauseScript itself. The two share no fields: whether the pause panel is
 * active tells the key which button comes next. Pause sets the engine's time scale to 0, so every
 * way out of the menu has to set it back to 1.
 */
#include "flow/pause.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "progress/levels.h"

namespace ws {

namespace {

using S = PauseSound;

// Gives the field name under which describe exposes a sound slot. The spelling has to match the
// scene data's field names, odd capitals included. Count is the array size and not a sound, so it
// falls through to the empty name. The switch has no default, which lets a compiler warn when a
// new sound lacks a case.
const char* fieldName(S s) {
    switch (s) {
        case S::RhinoChase: return "RhinoChaseSound";
        case S::RhinoAttackd: return "RhinoAttackdSound";
        case S::PlayerScream: return "PlayerScreamSound";
        case S::LionChase: return "LionChaseSound";
        case S::LionChase1: return "LionChaseSound1";
        case S::LionAttackd: return "LionAttackdSound";
        case S::ElephantChase: return "ElephantChaseSound";
        case S::ElephantAttack: return "ElephantAttackSound";
        case S::ElephantChase2: return "ElephantChaseSound2";
        case S::WolfChase1: return "WolfChaseSound1";
        case S::WolfChase2: return "WolfChaseSound2";
        case S::WolfChase3: return "WolfChaseSound3";
        case S::Wolfattackd: return "WolfattackdSound";
        case S::crocChase2: return "crocChaseSound2";
        case S::crocChase3: return "crocChaseSound3";
        case S::crocAttackd: return "crocAttackdSound";
        case S::PredatorChase: return "PredatorChaseSound";
        case S::PredatorAttack: return "PredatorAttackSound";
        case S::Count: break;
    }
    return "";
}

// Columns follow PauseRow: name, level, background field, flee sound, described sounds, sounds to
// stop, sounds to play on resume, next handler, next scene. A sound in the stop or resume list
// also needs to be in the described list, or its slot gets no field to fill it. Instances hold
// references into this table, so it must live as long as they do.
const PauseRow kPauseRows[] = {
    {"PauseScriptLvl1", "1", "Sounds", true, {}, {}, {}, "", ""},
    {"PausescriptLvl2", "2", "Sounds", true, {}, {}, {}, "LoadLevel3", "3Level"},
    {"PausescriptLvl3", "3", "BGSounds", true,
     {S::RhinoChase, S::RhinoAttackd, S::PlayerScream},
     {S::RhinoChase, S::RhinoAttackd, S::PlayerScream},
     {S::RhinoChase}, "LoadLevel4", "4Level"},
    {"PausescriptLvl4", "4", "Sounds", true, {}, {}, {}, "LoadLevel5", "5Level"},
    {"PausescriptLvl5", "5", "BGSounds", true, {}, {}, {}, "LoadLevel6", "6Level"},
    {"PausescriptLvl6", "6", "BGSounds", true,
     {S::LionChase, S::LionAttackd, S::PlayerScream},
     {S::LionChase, S::LionAttackd, S::PlayerScream},
     {S::LionChase}, "", ""},
    {"PausescriptLvl7", "7", "BGSounds", true,
     {S::LionChase, S::LionChase1, S::LionAttackd, S::PlayerScream},
     {S::LionChase, S::LionChase1, S::LionAttackd, S::PlayerScream},
     {S::LionChase, S::LionChase1}, "", ""},
    {"PausescriptLvl8", "8", "BGSounds", false,
     {S::LionChase, S::LionAttackd, S::PlayerScream, S::ElephantChase, S::ElephantAttack},
     {S::LionChase, S::ElephantChase, S::LionAttackd, S::ElephantAttack, S::PlayerScream},
     {S::LionChase, S::ElephantChase}, "", ""},
    {"PausescriptLvl9", "9", "BGSounds", false,
     {S::WolfChase1, S::WolfChase2, S::WolfChase3, S::Wolfattackd, S::PlayerScream},
     {S::WolfChase1, S::WolfChase2, S::WolfChase3, S::Wolfattackd, S::PlayerScream},
     {S::WolfChase1, S::WolfChase2, S::WolfChase3}, "", ""},
    {"PausescriptLvl10", "10", "BGSounds", true,
     {S::crocChase2, S::crocChase3, S::crocAttackd, S::PlayerScream},
     {S::crocChase2, S::crocChase3, S::crocAttackd, S::PlayerScream},
     {}, "", ""},
    // Levels 11 to 15 share one predator's chase and attack sounds.
    {"PausescriptLvl11", "11", "BGSounds", true,
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase}, "", ""},
    {"PausescriptLvl12", "12", "BGSounds", true,
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase}, "", ""},
    {"PausescriptLvl13", "13", "BGSounds", true,
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase}, "", ""},
    {"PausescriptLvl14", "14", "BGSounds", true,
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase}, "", ""},
    {"PausescriptLvl15", "15", "BGSounds", true,
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase, S::PredatorAttack, S::PlayerScream},
     {S::PredatorChase}, "", ""},
    {"PausescriptLC1", "C1", "", false,
     {S::RhinoChase, S::RhinoAttackd, S::ElephantChase, S::ElephantChase2, S::PlayerScream},
     {S::RhinoChase, S::RhinoAttackd, S::ElephantChase, S::ElephantChase2, S::PlayerScream},
     {S::RhinoChase, S::ElephantChase, S::ElephantChase2}, "", ""},
};

}  // namespace

// The play scene is looked up once from the level key, so RestartLevel needs no further lookup.
PauseScript::PauseScript(const PauseRow& row) : row_(row), playScene_(level(row.level).playScene) {}

// The fields offered depend on the row, so one class serves levels with different sets. Members
// the row leaves out stay unset, which is why the handlers test each reference before using it.
void PauseScript::describe(Describe<PauseScript>& d, const PauseRow& row) {
    d.field("pauseMenu", &PauseScript::pauseMenu);
    if (!row.background.empty()) d.field(std::string(row.background), &PauseScript::background);
    if (row.hasFleeSound) d.field("fleeSound", &PauseScript::fleeSound);
    // The enum value is the slot index. For level 3 this binds RhinoChaseSound to slot 0,
    // RhinoAttackdSound to 1 and PlayerScreamSound to 2, the same slots that Pause and Resume
    // index later.
    for (PauseSound s : row.fields) d.arrayItem(fieldName(s), &PauseScript::sounds, std::size_t(s));
    d.handler("Pause", &PauseScript::Pause)
        .handler("Resume", &PauseScript::Resume)
        .handler("backToMainMenu", &PauseScript::backToMainMenu)
        .handler("RestartLevel", &PauseScript::RestartLevel);
    d.loads(kMainMenuScene).loads(level(row.level).playScene);
    // The one method loadNextLevel appears under the row's own handler name: level 2 exposes it as
    // LoadLevel3 and loads 3Level. Rows with an empty name expose no such handler, so their empty
    // nextScene is not reached through one.
    if (!row.nextHandler.empty()) {
        d.handler(std::string(row.nextHandler), &PauseScript::loadNextLevel);
        d.loads(row.nextScene);
    }
}

void PauseScript::Pause() {
    if (pauseMenu) pauseMenu->setActive(true);
    engine().setTimeScale(0);
    if (background) background->setActive(false);
    if (fleeSound) fleeSound->setActive(false);
    // Stops follow the row's own order, which may differ from the field order, as on level 8.
    for (PauseSound s : row_.stops)
        if (auto& src = sounds[std::size_t(s)]) src->stop();
}

void PauseScript::Resume() {
    // Plays the resumes list, not everything Pause stopped. On level 6 the lion's chase plays
    // again, while the attack and the scream stay silent.
    for (PauseSound s : row_.resumes)
        if (auto& src = sounds[std::size_t(s)]) src->play();
    if (pauseMenu) pauseMenu->setActive(false);
    engine().setTimeScale(1);
    if (background) background->setActive(true);
    if (fleeSound) fleeSound->setActive(true);
}

void PauseScript::backToMainMenu() {
    engine().loadScene(kMainMenuScene);
    // Pause left the scale at 0, and it is set on the engine rather than on a scene, so it is
    // restored here by hand.
    engine().setTimeScale(1);
}

void PauseScript::RestartLevel() {
    engine().loadScene(playScene_);
    engine().setTimeScale(1);
    if (background) background->setActive(true);
}

void PauseScript::loadNextLevel() {
    // Leaves paused or not, the next level always starts at normal speed.
    engine().loadScene(row_.nextScene);
    engine().setTimeScale(1);
}

void PauseKey::describe(Describe<PauseKey>& d) {
    d.field("action", &PauseKey::action)
        .field("backAction", &PauseKey::backAction)
        .field("pauseButton", &PauseKey::pauseButton)
        .field("resumeButton", &PauseKey::resumeButton)
        .field("pausePanel", &PauseKey::pausePanel)
        .field("overlay", &PauseKey::overlay)
        .field("overlays", &PauseKey::overlays);
}

// Handles at most one step per update, from the topmost layer down: an open overlay closes first,
// then the pause panel resumes, and with neither open the game pauses. With a help page open over
// the paused game, the first press closes the page and the second resumes.
void PauseKey::update() {
    // The action id is looked up again only when the name changes, so the name can be edited at
    // run time without a search on every update.
    if (action != actionSeen_) {
        actionSeen_ = action;
        action_ = engine().actions().find(action);
    }
    if (backAction != backSeen_) {
        backSeen_ = backAction;
        back_ = engine().actions().find(backAction);
    }
    Input& input = engine().input();
    const ActionMap& actions = engine().actions();
    // Read from the panel itself rather than from a flag, so a pause started by clicking the
    // button on screen counts too. The back action is accepted only in this state.
    const bool paused = pausePanel && pausePanel->activeInHierarchy();
    // One step back per frame, though Escape is both actions.
    if (!actions.pressed(input, action_) && !(paused && actions.pressed(input, back_))) return;
    for (Ref<GameObject>& o : overlays)
        if (o && o->activeInHierarchy()) {
            o->setActive(false);
            return;
        }
    if (overlay && overlay->activeSelf()) {
        overlay->setActive(false);
        return;
    }
    if (paused) {
        if (resumeButton) resumeButton->click();
        // The pointer is captured again only if it was captured when this key opened the menu. The
        // flag is then cleared so that it cannot carry over to a later resume.
        if (recapture_) input.setPointerCaptured(true);
        recapture_ = false;
        return;
    }
    // The capture state has to be read before the next line releases the pointer, or it would
    // always be recorded as free.
    recapture_ = input.pointerCaptured();
    input.setPointerCaptured(false);
    if (pauseButton) pauseButton->click();
}

void registerPauseMenus(Registry& registry) {
    registry.add<PauseKey>("PauseKey");
    // Registers the PauseScript family with the whole table, so a new level's menu needs a new row
    // and no new class.
    registry.addFamily<PauseScript, PauseRow>("PauseScript", std::span<const PauseRow>(kPauseRows));
}

}  // namespace ws
