// Handlers of the outcome screens: level complete, unlock on win, time over, game over, and
// the single-scene "proceed" buttons. Every handler that loads a play scene or the main menu
// sets the time scale to 1, so no level or menu starts frozen or in slow motion.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;

struct LvlCompltRow {
    std::string_view name;
    std::string_view level;
    std::string_view nextHandler;  // empty: the screen offers no next level
};

class LvlComplt : public Component {
public:
    explicit LvlComplt(const LvlCompltRow& row);
    static void describe(Describe<LvlComplt>& d, const LvlCompltRow& row);
    void RestartLevel();
    void backToMainMenu();
    void loadNextLevel();

private:
    std::string_view restart_, next_;
};

struct WinLRow {
    std::string_view name;
    std::string_view nextLevel;
    int levelToUnlock;
};

class WinL : public Component {
public:
    explicit WinL(const WinLRow& row) : nextLevel(row.nextLevel), levelToUnlock(row.levelToUnlock) {}
    static void describe(Describe<WinL>& d);
    std::string nextLevel;
    int levelToUnlock;
    void GoNxtLevel();
};

struct TimeOverRow {
    std::string_view name;
    std::string_view restartScene;
};

class TimeOverScrpt : public Component {
public:
    explicit TimeOverScrpt(const TimeOverRow& row) : row_(row) {}
    static void describe(Describe<TimeOverScrpt>& d, const TimeOverRow& row);
    Ref<AudioSource> WesternMusic;
    void RestartLevel();
    void backToMainMenu();

private:
    const TimeOverRow& row_;
};

struct GameOverRow {
    std::string_view name;
    std::string_view restartHandler;
    std::string_view restartScene;
};

class GameOverScript : public Component {
public:
    explicit GameOverScript(const GameOverRow& row) : row_(row) {}
    static void describe(Describe<GameOverScript>& d, const GameOverRow& row);
    void restartLevel();
    void MainMenu();

private:
    const GameOverRow& row_;
};

struct ProceedRow {
    std::string_view name;
    std::string_view handler;
    std::string_view scene;
};

class Proceed : public Component {
public:
    explicit Proceed(const ProceedRow& row) : row_(row) {}
    static void describe(Describe<Proceed>& d, const ProceedRow& row);
    void load();

private:
    const ProceedRow& row_;
};

void registerOutcomeScreens(class Registry& registry);

}  // namespace ws
