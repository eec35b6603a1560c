/*
 * Runs a level's clock: each frame takes off the frame's time, writes what is left and, at zero,
 * loads the scene its row names. One class serves every level, because the table pairs each
 * registered name with a time-over scene. Once frozen, update returns before touching anything, so
 * a stopped clock can no longer end the level.
 */
#include "flow/countdown.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"

namespace ws {

namespace {

constexpr TimerRow kTimers[] = {
    {"TimerLvl1", "TimeOver"},     {"TimerLvl2", "TimeOverL2"},   {"TimerLvl3", "TimeOverL3"},
    {"TimerLvl4", "TimeOverL4"},   {"TimerLvl5", "TimeOverL5"},   {"TimerLvl6", "TimeOverL6"},
    {"TimerLvl7", "TimeOverL7"},   {"TimerLvl8", "TimeOverL8"},   {"TimerLvl9", "TimeOverL9"},
    {"TimerLvl10", "TimeOverL10"}, {"TimerLvl11", "TimeOverL11"}, {"TimerLvl12", "TimeOverL12"},
    {"TimerLvl13", "TimeOverL13"}, {"TimerLvl14", "TimeOverL14"}, {"TimerLvl15", "TimeOverL15"},
    {"TimerLC1", "TimeOverLC1"},
};

constexpr float kWarningSeconds = 15;

}  // namespace

void Countdown::describe(Describe<Countdown>& d, const TimerRow& row) {
    d.field("currentTime", &Countdown::currentTime)
        .field("startingTime", &Countdown::startingTime)
        .field("TimerTXT", &Countdown::TimerTXT)
        .field("TimerPanel", &Countdown::TimerPanel);
    d.loads(row.timeOverScene);
}

void Countdown::update() {
    if (frozen_) return;
    currentTime -= deltaTime();
    if (TimerTXT) TimerTXT->text = formatWhole(currentTime);
    if (currentTime <= 0) {
        currentTime = 0;
        engine().loadScene(row_.timeOverScene);
    }
    // Exactly 15 s already counts as the warning, and the colour is set again on each running
    // frame from then on.
    if (currentTime <= kWarningSeconds && TimerPanel) TimerPanel->color = Color(1, 0, 0, 1);
}

void registerCountdowns(Registry& registry) { registry.addFamily<Countdown, TimerRow>("Timer", kTimers); }

}  // namespace ws
