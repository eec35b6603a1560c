/*
 * Copies the wind, direction times speed, into each GunHit once, at start; a wind that changes
 * later, or a GunHit added later, is not picked up here.
 */
#include "animals/wind_drift.h"

#include "animals/wildlife.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "hunter/shot.h"

namespace ws {

void BulletDrift::describe(Describe<BulletDrift>&) {}

void BulletDrift::start() {
    const Wind* wind = Wind::of(scene());
    const vec3 blowing = wind ? wind->blowing() * wind->strength : vec3(0);
    for (GunHit* gun : scene().allComponentsOf<GunHit>()) gun->wind = blowing;
}

void registerBulletDrift(Registry& registry) { registry.add<BulletDrift>("BulletDrift"); }

}  // namespace ws
