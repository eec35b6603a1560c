/*
 * Backs the outcome screens' buttons: each button handler either requests a scene at normal speed
 * or records an unlocked level. Constant tables hold one row per screen variant, and
 * registerOutcomeScreens registers one component class per table, so variants differ by data and
 * not by code. A class's describe publishes its handlers under the names its screens use and lists
 * the scenes those handlers can request. Scene names come straight from the row, except in
 * LvlComplt, which looks them up through level().
 */
#include "flow/outcome.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "progress/levels.h"
#include "progress/progress.h"

namespace ws {

namespace {

// The second column is a key for level(), not a scene name. The third is the handler name under
// which the row's screen reaches loadNextLevel, so "LoadLevel2" on the level 1 screen and
// "LoadLevel3" on the level 2 screen run the same method.
constexpr LvlCompltRow kLvlComplt[] = {
    {"LevelComplteScrptLvl1", "1", "LoadLevel2"}, {"LvlCompltL2", "2", "LoadLevel3"},
    {"LvlCompltL3", "3", "LoadLevel4"},           {"LvlCompltL4", "4", "LoadLevel5"},
    {"LvlCompltL5", "5", "LoadLevel6"},           {"LvlCompltL6", "6", "LoadLevel7"},
    {"LvlCompltL7", "7", "LoadLevel8"},           {"LvlCompltL8", "8", "LoadLevel9"},
    {"LvlCompltL9", "9", "LoadLevel10"},          {"LvlCompltL10", "10", "LoadLevel11"},
    {"LvlCompltL11", "11", "LoadLevel12"},        {"LvlCompltL12", "12", "LoadLevel13"},
    {"LvlCompltL13", "13", "LoadLevel14"},        {"LvlCompltL14", "14", "LoadLevel15"},
    {"LvlCompltL15", "15", ""},
};

// The number is the finished level plus two in every row: level 1 gives 3 and level 15 gives 17.
// Levels 3 and 5 appear under two names, and both rows of a pair must carry the same values.
constexpr WinLRow kWinL[] = {
    {"ToNextSceneOnWinLvl1", "2Level", 3}, {"WinL2", "3Level", 4},   {"WinL3", "4Level", 5},
    {"ToNextSceneOnWinLvl3", "4Level", 5}, {"WinL4", "5Level", 6},   {"WinL5", "6Level", 7},
    {"ToNextSceneOnWinLvl5", "6Level", 7}, {"WinL6", "7Level", 8},   {"WinL7", "8Level", 9},
    {"WinL8", "9Level", 10},               {"WinL9", "10Level", 11}, {"WinL10", "11Level", 12},
    {"WinL11", "12Level", 13},             {"WinL12", "13Level", 14}, {"WinL13", "14Level", 15},
    {"WinL14", "15Level", 16},             {"WinL15", "Main Menu", 17},
};

// TimeOverScrpt keeps a reference to its row, not a copy, so rows must outlive the components; the
// same holds for the game-over and proceed tables.
constexpr TimeOverRow kTimeOver[] = {
    {"TimeOverScrptLvl1", "1Level"}, {"TimeOverL2", "2Level"},   {"TimeOverL3", "3Level"},
    {"TimeOverL4", "4Level"},        {"TimeOverL5", "5Level"},   {"TimeOverL6", "6Level"},
    {"TimeOverL7", "7Level"},        {"TimeOverL8", "8Level"},   {"TimeOverL9", "9Level"},
    {"TimeOverL10", "10Level"},      {"TimeOverL11", "11Level"}, {"TimeOverL12", "12Level"},
    {"TimeOverL13", "13Level"},      {"TimeOverL14", "14Level"}, {"TimeOverL15", "15Level"},
    {"TimeOverLC1", "LevelC1"},
};

// The restart handler's name varies per row here, unlike the time-over screens, which all use
// "RestartLevel".
constexpr GameOverRow kGameOver[] = {
    {"GameOverScriptLvl3", "RestartLevel3", "3Level"},    {"GameOverScriptLvl6", "RestartLevel6", "6Level"},
    {"GameOverScriptLvl7", "RestartLevel7", "7Level"},    {"GameOverScriptLvl8", "RestartLevel8", "8Level"},
    {"GameOverScriptLvl9", "RestartLevel9", "9Level"},    {"GameOverScriptLvl10", "RestartLevel10", "10Level"},
    {"GameOverScriptLvl11", "RestartLevel11", "11Level"}, {"GameOverScriptLvl12", "RestartLevel12", "12Level"},
    {"GameOverScriptLvl13", "RestartLevel13", "13Level"}, {"GameOverScriptLvl14", "RestartLevel14", "14Level"},
    {"GameOverScriptLvl15", "RestartLevel15", "15Level"}, {"GameOverLC1", "RestartLevelC1", "LevelC1"},
};

constexpr ProceedRow kProceed[] = {
    {"ProceedLvl7", "LoadLvl7", "7Level"},
    {"ProceedLvl8", "LoadLvl8", "8Level"},
    {"ProceedLvl9", "LoadLvl9", "9Level"},
    {"ProceedLvl10", "LoadLvl10", "10Level"},
};

// Requests the load, then runs the new scene at normal speed.
void loadAtNormalSpeed(Engine& engine, std::string_view scene) {
    engine.loadScene(scene);
    // The time scale is set on the engine, not on a scene, and PauseScript::Pause sets it to 0.
    // Setting it here means no handler depends on what the scale was when its button was pressed.
    engine.setTimeScale(1);
}

}  // namespace

// Both members are string views, so the level data they point into must outlive the component.
LvlComplt::LvlComplt(const LvlCompltRow& row) : restart_(level(row.level).playScene), next_(level(row.level).nextScene) {}

void LvlComplt::describe(Describe<LvlComplt>& d, const LvlCompltRow& row) {
    const LevelInfo& l = level(row.level);
    d.handler("RestartLevel", &LvlComplt::RestartLevel).handler("backToMainMenu", &LvlComplt::backToMainMenu);
    d.loads(l.playScene).loads(kMainMenuScene);
    // Without a next handler the row publishes neither the handler nor the next scene, so the two
    // stay in step.
    if (!row.nextHandler.empty()) {
        d.handler(std::string(row.nextHandler), &LvlComplt::loadNextLevel);
        d.loads(l.nextScene);
    }
}

void LvlComplt::RestartLevel() { loadAtNormalSpeed(engine(), restart_); }
void LvlComplt::backToMainMenu() { loadAtNormalSpeed(engine(), kMainMenuScene); }
void LvlComplt::loadNextLevel() {
    // With no next scene the call does nothing at all: the time scale keeps its value too.
    if (!next_.empty()) loadAtNormalSpeed(engine(), next_);
}

void WinL::describe(Describe<WinL>& d) {
    d.field("nextLevel", &WinL::nextLevel).field("levelToUnlock", &WinL::levelToUnlock);
    d.handler("GoNxtLevel", &WinL::GoNxtLevel);
}

// Despite its name this requests no scene and leaves the time scale alone; it only passes
// levelToUnlock on with the stored preferences.
void WinL::GoNxtLevel() { unlockLevelAt(engine().prefs(), levelToUnlock); }

void TimeOverScrpt::describe(Describe<TimeOverScrpt>& d, const TimeOverRow& row) {
    d.field("WesternMusic", &TimeOverScrpt::WesternMusic);
    d.handler("RestartLevel", &TimeOverScrpt::RestartLevel).handler("backToMainMenu", &TimeOverScrpt::backToMainMenu);
    d.loads(row.restartScene).loads(kMainMenuScene);
}

void TimeOverScrpt::RestartLevel() { loadAtNormalSpeed(engine(), row_.restartScene); }
void TimeOverScrpt::backToMainMenu() { loadAtNormalSpeed(engine(), kMainMenuScene); }

void GameOverScript::describe(Describe<GameOverScript>& d, const GameOverRow& row) {
    // One method serves all rows, published for example as "RestartLevel3" on level 3's screen and
    // "RestartLevelC1" on level C1's.
    d.handler(std::string(row.restartHandler), &GameOverScript::restartLevel).handler("MainMenu", &GameOverScript::MainMenu);
    d.loads(row.restartScene).loads(kMainMenuScene);
}

void GameOverScript::restartLevel() { loadAtNormalSpeed(engine(), row_.restartScene); }
void GameOverScript::MainMenu() { loadAtNormalSpeed(engine(), kMainMenuScene); }

void Proceed::describe(Describe<Proceed>& d, const ProceedRow& row) {
    d.handler(std::string(row.handler), &Proceed::load);
    d.loads(row.scene);
}

void Proceed::load() { loadAtNormalSpeed(engine(), row_.scene); }

void registerOutcomeScreens(Registry& registry) {
    registry.addFamily<LvlComplt, LvlCompltRow>("LvlComplt", kLvlComplt);
    registry.addFamily<WinL, WinLRow>("WinL", kWinL);
    registry.addFamily<TimeOverScrpt, TimeOverRow>("TimeOverScrpt", kTimeOver);
    registry.addFamily<GameOverScript, GameOverRow>("GameOverScript", kGameOver);
    registry.addFamily<Proceed, ProceedRow>("Proceed", kProceed);
}

}  // namespace ws
