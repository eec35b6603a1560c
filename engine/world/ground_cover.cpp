/*
 * Ties the component's tuning values to the text keys that reflection knows them by; a new field
 * needs its own entry here to be described like the others.
 */
#include "engine/world/ground_cover.h"

#include "engine/core/reflect.h"

namespace ws {

void GroundCover::describe(Describe<GroundCover>& d) {
    d.field("density", &GroundCover::density)
        .field("height", &GroundCover::height)
        .field("tint", &GroundCover::tint)
        .field("flowers", &GroundCover::flowers)
        .field("flowerAmount", &GroundCover::flowerAmount)
        .field("plants", &GroundCover::plants)
        .field("reeds", &GroundCover::reeds)
        .field("reedColor", &GroundCover::reedColor);
}

}  // namespace ws
