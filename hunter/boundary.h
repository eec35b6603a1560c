// The edge of a level: a closed line of (x, z) corners that the hunter and the animals stay
// inside. The level dresses the line as part of the place (a fence, a row of rocks, a thicket
// beyond it); this component is what stops them there: a hunter who walks or jumps past it is
// set back just inside (so he slides along it), an animal that does is warped back, and the
// hunter is never left under the ground.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class NavMeshAgent;
class Terrain;

class LevelBoundary : public Component {
public:
    std::vector<vec2> edge;  // corners in order, x and z; the last joins the first
    float margin = 0.6f;     // how far inside the line a body's centre is set back
    static void describe(Describe<LevelBoundary>& d);

    void start() override;
    void lateUpdate() override;

    bool contains(vec2 p) const;
    // `p` itself when it lies inside with the margin to spare, else the nearest point `margin`
    // inside the line.
    vec2 keepInside(vec2 p) const;
    // Metres from `p` to the nearest point of the line.
    float distanceToEdge(vec2 p) const;

private:
    void keepHunter();
    void keepAnimals();
    Ref<GameObject> hunter_;
    Ref<Terrain> terrain_;
    std::vector<Ref<NavMeshAgent>> agents_;
};

}  // namespace ws
