/*
 * Feeds the player's records during a hunt: update() notices a new shot by its serial and counts
 * it at once, while played time gathers in unwritten_ and goes out through flushTime(), the last
 * of it from onDestroy().
 */
#include "flow/hunt_records.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "hunter/shot.h"
#include "hunter/species.h"
#include "progress/records.h"

namespace ws {

void HuntRecords::describe(Describe<HuntRecords>& d) { d.field("flushSeconds", &HuntRecords::flushSeconds); }

void HuntRecords::start() { parts_.find(scene()); }

void HuntRecords::update() {
    if (GunHit* gun = parts_.gun.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        const ShotReport& shot = gun->lastShot();
        const GameObject* animal = shot.animal.get();
        // The species goes along only with a kill; a wound or a miss passes an empty string.
        countShot(engine().prefs(), shot.damaged, shot.distance, shot.killed && animal ? speciesOf(*animal) : std::string());
    }
    // Played time is the hunt's own: it stands still while paused.
    unwritten_ += engine().deltaTime();
    if (unwritten_ >= flushSeconds) flushTime();
}

void HuntRecords::flushTime() {
    // The fraction is carried over: 15.25 writes 15 and keeps 0.25.
    const int whole = int(std::floor(unwritten_));
    countSeconds(engine().prefs(), whole);
    unwritten_ -= float(whole);
}

void HuntRecords::onDestroy() { flushTime(); }

void registerHuntRecords(Registry& registry) { registry.add<HuntRecords>("HuntRecords"); }

}  // namespace ws
