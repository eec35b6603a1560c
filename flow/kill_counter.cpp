/*
 * Counts carcasses towards a level's target and ends the level when it is met. A ScoreCount adds
 * one kill to the counter on "KCO" as it starts; the ScoreScript there checks its total each
 * frame, and LvlComplte() claims the win, freezes the clocks and loads the level-complete scene
 * after a wait. Two tables give the registered names their level, counter and time-scale rule, so
 * one class serves each family.
 */
#include "flow/kill_counter.h"

#include <string>

#include "engine/core/engine.h"
#include "flow/countdown.h"
#include "flow/hunt_outcome.h"
#include "progress/levels.h"

namespace ws {

namespace {

// The second column is the key handed to level(), which supplies the kill target and the scene to
// load. The last row has no background sounds, so describe() leaves that field out for it.
constexpr ScoreScriptRow kScoreScripts[] = {
    {"ScoreScriptLvl1", "1", true},   {"ScoreScriptLvl2", "2", true},   {"ScoreScriptLvl3", "3", true},
    {"ScoreScriptLvl4", "4", true},   {"ScoreScriptLvl5", "5", true},   {"ScoreScriptLvl6", "6", true},
    {"ScoreScriptLvl7", "7", true},   {"ScoreScriptLvl8", "8", true},   {"ScoreScriptLvl9", "9", true},
    {"ScoreScriptLvl10", "10", true}, {"ScoreScriptLvl11", "11", true}, {"ScoreScriptLvl12", "12", true},
    {"ScoreScriptLvl13", "13", true}, {"ScoreScriptLvl14", "14", true}, {"ScoreScriptLvl15", "15", true},
    {"ScoreScriptLC1", "C1", false},
};

// The counter column has to name a row of kScoreScripts, because start() looks the component up by
// it and casts without a check. Two names may share a counter, as both level 6 rows do. Components
// keep a reference to their row, so the rows must outlive them.
constexpr ScoreCountRow kScoreCounts[] = {
    {"ScoreCountLvl1", "ScoreScriptLvl1", TimeScaleRule::Unchanged},
    {"ScoreCount", "ScoreScriptLvl2", TimeScaleRule::Unchanged},
    {"ScoreCountLvl3", "ScoreScriptLvl3", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl4", "ScoreScriptLvl4", TimeScaleRule::Unchanged},
    {"ScoreCountLvl5", "ScoreScriptLvl5", TimeScaleRule::Unchanged},
    {"ScoreCountLvl6", "ScoreScriptLvl6", TimeScaleRule::Unchanged},
    {"ScoreCountL6", "ScoreScriptLvl6", TimeScaleRule::Unchanged},
    {"ScoreCountLvl7", "ScoreScriptLvl7", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl8", "ScoreScriptLvl8", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl9", "ScoreScriptLvl9", TimeScaleRule::AtOnce},
    {"ScoreCountLvl10", "ScoreScriptLvl10", TimeScaleRule::Unchanged},
    // Later levels carry predators: a kill during an attack ends the slow motion.
    {"ScoreCountLvl11", "ScoreScriptLvl11", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl12", "ScoreScriptLvl12", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl13", "ScoreScriptLvl13", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl14", "ScoreScriptLvl14", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLvl15", "ScoreScriptLvl15", TimeScaleRule::AfterOneSecond},
    {"ScoreCountLC1", "ScoreScriptLC1", TimeScaleRule::AfterOneSecond},
};

}  // namespace

ScoreScript::ScoreScript(const ScoreScriptRow& row) : level_(level(row.level)), hasBgSounds_(row.hasBgSounds) {}

void ScoreScript::describe(Describe<ScoreScript>& d, const ScoreScriptRow& row) {
    d.field("counterText", &ScoreScript::counterText).field("kills", &ScoreScript::kills);
    if (row.hasBgSounds) d.field("bgSounds", &ScoreScript::bgSounds);
    d.handler("AddKill", &ScoreScript::AddKill);
    d.loads(level(row.level).levelComplete);
}

int ScoreScript::killTarget() const { return level_.killTarget; }
std::string_view ScoreScript::levelCompleteScene() const { return level_.levelComplete; }

void ScoreScript::update() {
    ShowKills();
    startSequence(LvlComplte());
}

void ScoreScript::ShowKills() {
    if (counterText) counterText->text = std::to_string(kills);
}

Sequence ScoreScript::LvlComplte() {
    // At or past the target wins: two carcasses counted in one frame must not cost the level.
    if (kills < level_.killTarget) co_return;
    // A predator's touch that came first has decided the level.
    if (!claimHuntOutcome(scene(), HuntOutcome::Won)) co_return;
    if (hasBgSounds_ && bgSounds) bgSounds->setActive(false);
    // A won level is not lost to the clock during the wait.
    if (!countdownsStopped_) {
        // Sequences begun on later frames get this far too, since a hunt already Won passes the
        // claim; the flag leaves the freezing to the first of them.
        countdownsStopped_ = true;
        for (Countdown* timer : scene().allComponentsOf<Countdown>()) timer->freeze();
    }
    // This is scaled time: at a time scale of 0.5 it lasts six real seconds.
    co_await wait(3);
    engine().loadScene(level_.levelComplete);
}

void ScoreCount::describe(Describe<ScoreCount>& d) {
    d.field("ScoreCounted", &ScoreCount::ScoreCounted).field("maxKill", &ScoreCount::maxKill);
}

void ScoreCount::start() {
    GameObject* kco = scene().find("KCO");
    Component* counter = kco ? kco->getComponentNamed(row_.counter) : nullptr;
    if (!counter) {
        log(std::string(row_.name) + ": no active object \"KCO\" with a " + std::string(row_.counter) +
            "; the kill is not counted");
        return;
    }
    ScoreCounted = static_cast<ScoreScript*>(counter);
    // Only the total is raised here; the win is noticed by the counter's own update().
    ScoreCounted->kills += 1;
    // AtOnce restores normal speed right here, AfterOneSecond lets slow motion run on for one
    // scaled second, and Unchanged leaves the scale as it is.
    if (row_.timeScale == TimeScaleRule::AtOnce) engine().setTimeScale(1);
    else if (row_.timeScale == TimeScaleRule::AfterOneSecond) startSequence(TimeScalenrml());
}

Sequence ScoreCount::TimeScalenrml() {
    co_await wait(1);
    engine().setTimeScale(1);
}

void registerKillCounting(Registry& registry) {
    registry.addFamily<ScoreScript, ScoreScriptRow>("ScoreScript", kScoreScripts);
    registry.addFamily<ScoreCount, ScoreCountRow>("ScoreCount", kScoreCounts);
}

}  // namespace ws
