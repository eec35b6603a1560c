// A drawable primitive on an object: the renderer draws every MeshRenderer (instanced by
// mesh), rigs are built from them, and headless runs keep them as plain data.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class MeshRenderer : public Component {
public:
    // "box", "sphere", "capsule", "cylinder", "cone", "plane" (unit size, centred; scale
    // with the transform), "terrain" (the Terrain on this object) or "model:<name>" for a
    // mesh file in content/meshes.
    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;
    bool unlit = false;  // sky domes, muzzle flashes, markers
    static void describe(Describe<MeshRenderer>& d);
};

}  // namespace ws
