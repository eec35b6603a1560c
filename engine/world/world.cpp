/*
 * Describes the world module to the engine, pairing each component type with the class name that
 * scene data uses, such as "Scatter".
 */
#include "engine/world/world.h"

#include "engine/core/reflect.h"
#include "engine/world/ground_cover.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/quality_detail.h"
#include "engine/world/scatter.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"

namespace ws {

Module worldModule() {
    Module m;
    m.name = "world";
    // Nothing is registered until this callback is run; it captures nothing, so it can outlive
    // this function.
    m.registerClasses = [](Registry& registry) {
        registry.add<Terrain>("Terrain");
        registry.add<MeshRenderer>("MeshRenderer");
        registry.add<GroundSnap>("GroundSnap");
        registry.add<Scatter>("Scatter");
        registry.add<Water>("Water");
        registry.add<GroundCover>("GroundCover");
        registry.add<QualityDetail>("QualityDetail");
    };
    return m;
}

}  // namespace ws
