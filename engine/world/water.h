// Water: a level surface over a rectangle centred on its object (at the object's height).
// The renderer draws it with a fresnel blend of its colour and the sky; the navigation mesh
// marks the ground under it as water, which only agents that swim walk through.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class Water : public Component {
public:
    vec2 size{20, 20};                   // x and z extent in metres
    Color color{0.1f, 0.22f, 0.24f, 1};  // looking straight down into it
    Color shallowColor{0.3f, 0.38f, 0.3f, 1};  // where the bed is close under the surface
    static void describe(Describe<Water>& d);

    float level() const { return transform().position().y; }
    // The surface covers world (x, z).
    bool covers(float x, float z) const;
};

}  // namespace ws
