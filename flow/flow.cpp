/*
 * Describes the flow module as a name plus a callback that hands the given registry to each
 * feature's own register function.
 */
#include "flow/flow.h"

#include "engine/core/reflect.h"

#include "flow/achievement_notice.h"
#include "flow/bonus_hunt.h"
#include "flow/countdown.h"
#include "flow/free_hunt.h"
#include "flow/hunt_records.h"
#include "flow/hunt.h"
#include "flow/kill_card.h"
#include "flow/kill_counter.h"
#include "flow/outcome.h"
#include "flow/pause.h"
#include "flow/tutorial.h"

namespace ws {

Module flowModule() {
    Module m;
    m.name = "flow";
    // Nothing is registered until this callback runs; it captures nothing, so it outlives this
    // function.
    m.registerClasses = [](Registry& registry) {
        registerKillCounting(registry);
        registerCountdowns(registry);
        registerOutcomeScreens(registry);
        registerPauseMenus(registry);
        registerTutorial(registry);
        // Adds five classes, the briefing card through to KilledBy.
        registerHunt(registry);
        registerBonusObjectives(registry);
        registerFreeHunt(registry);
        registerHuntRecords(registry);
        registerKillCard(registry);
        registerAchievementNotice(registry);
    };
    return m;
}

}  // namespace ws
