// The kill counter on "KCO" and the kill registration on each carcass.
//
// The counter shows its kills every frame and starts a completion sequence each frame; a
// sequence that finds the target reached switches the background sounds off, stops the
// level's countdown and loads the level-complete scene 3 scaled seconds later.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
struct LevelInfo;

struct ScoreScriptRow {
    std::string_view name;
    std::string_view level;
    bool hasBgSounds;
};

class ScoreScript : public Component {
public:
    explicit ScoreScript(const ScoreScriptRow& row);
    static void describe(Describe<ScoreScript>& d, const ScoreScriptRow& row);

    Ref<Text> counterText;
    int kills = 0;
    Ref<GameObject> bgSounds;

    void update() override;
    void ShowKills();
    void AddKill() { kills += 1; }
    Sequence LvlComplte();

    int killTarget() const;
    const LevelInfo& levelInfo() const { return level_; }
    std::string_view levelCompleteScene() const;

private:
    const LevelInfo& level_;
    bool hasBgSounds_;
    bool countdownsStopped_ = false;
};

enum class TimeScaleRule { Unchanged, AfterOneSecond, AtOnce };

struct ScoreCountRow {
    std::string_view name;
    std::string_view counter;  // the ScoreScript member it adds to
    TimeScaleRule timeScale;
};

class ScoreCount : public Component {
public:
    explicit ScoreCount(const ScoreCountRow& row) : row_(row) {}
    static void describe(Describe<ScoreCount>& d);

    Ref<ScoreScript> ScoreCounted;
    int maxKill = 1;

    void start() override;
    Sequence TimeScalenrml();

private:
    const ScoreCountRow& row_;
};

void registerKillCounting(class Registry& registry);

}  // namespace ws
