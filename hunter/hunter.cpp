/*
 * Gathers the component classes of the hunting game into one module for the engine. Simple
 * components are added to the registry directly, under the name given as a string; the rest come
 * through their own register functions.
 */
#include "hunter/hunter.h"

#include "engine/core/reflect.h"
#include "hunter/accessibility.h"
#include "hunter/boundary.h"
#include "hunter/buttons.h"
#include "hunter/captions.h"
#include "hunter/controls.h"
#include "hunter/foliage.h"
#include "hunter/health.h"
#include "hunter/health_bar.h"
#include "hunter/help.h"
#include "hunter/loadout.h"
#include "hunter/night_vision.h"
#include "hunter/rifle.h"
#include "hunter/shot.h"
#include "hunter/stalk.h"
#include "hunter/vital_zones.h"
#include "hunter/aim_sway.h"

namespace ws {

Module hunterModule() {
    Module m;
    m.name = "hunter";
    // Nothing is registered when hunterModule returns: the work waits in this callback until it is
    // called with a registry.
    m.registerClasses = [](Registry& registry) {
        registry.add<FixedButton>("FixedButton");
        registry.add<ScopeFixedButton>("ScopeFixedButton");
        registry.add<FixedTouchField>("FixedTouchField");
        registry.add<HoldEvents>("HoldEvents");
        registerShots(registry);
        // Health registers itself because EnemyScript needs a row to be constructed and serves
        // under several names.
        registerHealth(registry);
        registry.add<HealthBar>("HealthBar");
        registry.add<Foliage>("Foliage");
        registerRifle(registry);
        registerControls(registry);
        registerNightVisionAndMap(registry);
        registerLoadout(registry);
        registry.add<LevelBoundary>("LevelBoundary");
        registerStalk(registry);
        registerVitalZones(registry);
        registerAimSway(registry);
        registerSoundCaptions(registry);
        registerAccessibility(registry);
        registerHelpScreen(registry);
    };
    return m;
}

}  // namespace ws
