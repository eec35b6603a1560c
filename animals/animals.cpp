/*
 * Hands the engine one module that gathers the registration of this folder's component classes.
 */
#include "animals/animals.h"
#include "animals/blood_trail.h"
#include "animals/eyeshine.h"
#include "animals/footing.h"

#include "engine/core/reflect.h"

#include "animals/predator.h"
#include "animals/prey.h"
#include "animals/roaming.h"
#include "animals/swimming.h"
#include "animals/threats.h"
#include "animals/triggers.h"
#include "animals/voices.h"
#include "animals/wildlife.h"
#include "animals/wind_drift.h"

namespace ws {

Module animalsModule() {
    Module m;
    m.name = "animals";
    // Building the module registers nothing: the twelve calls run when this function is invoked
    // with a registry. It captures nothing, so it stays valid after animalsModule has returned.
    m.registerClasses = [](Registry& registry) {
        registerPredators(registry);
        registerPrey(registry);
        registerRoaming(registry);
        registerSwimming(registry);
        registerTriggers(registry);
        registerThreats(registry);
        registerAnimalSounds(registry);
        registerFooting(registry);
        registerWildlife(registry);
        registerBulletDrift(registry);
        registerEyeShine(registry);
        registerBloodTrail(registry);
    };
    return m;
}

}  // namespace ws
