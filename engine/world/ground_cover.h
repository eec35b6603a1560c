// GroundCover: the grass, flowers and low plants that stand on a terrain near the eye, and the
// reeds along its waters. It sits beside a Terrain on its object. Nothing of it is an object or
// a collider: the renderer grows it from the ground's own colours (bare rock, sand, snow,
// trails and the water's bed stay bare) within a few tens of metres of the camera, at the
// graphics qualities that draw it, so it never changes what animals and shots meet.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class GroundCover : public Component {
public:
    float density = 1;      // 0 bare .. 1 a meadow, where the ground is grass
    float height = 0.45f;   // metres of a grown tuft
    Color tint{1, 1, 1, 1}; // multiplies the ground's colour for the blades
    std::vector<Color> flowers;  // flower heads' colours; none: no flowers
    float flowerAmount = 0.3f;   // 0..1: how many of the flower spots bloom
    float plants = 0.3f;         // 0..1: low leafy plants among the grass
    float reeds = 1;             // 0..1: reeds where the ground meets a water's edge
    Color reedColor{0.45f, 0.5f, 0.28f, 1};
    static void describe(Describe<GroundCover>& d);
};

}  // namespace ws
