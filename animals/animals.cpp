#include "animals/animals.h"

#include "animals/predator.h"
#include "animals/prey.h"
#include "animals/roaming.h"
#include "animals/swimming.h"
#include "animals/threats.h"
#include "animals/triggers.h"
#include "animals/wildlife.h"

namespace ws {

void registerAnimalComponents(Registry& registry) {
    registerPredators(registry);
    registerPrey(registry);
    registerRoaming(registry);
    registerSwimming(registry);
    registerTriggers(registry);
    registerThreats(registry);
    registerWildlife(registry);
}

}  // namespace ws
