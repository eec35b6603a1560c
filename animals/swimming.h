// Swimming: a crocodile in water rides with its back, eyes and nostrils just above the
// surface, as crocodiles do, instead of walking the bed out of sight. Its navigation still
// follows the bed; only where it is drawn and hit is lifted.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class FloatInWater : public Component {
public:
    static void describe(Describe<FloatInWater>& d);
    float draft = 0.3f;  // how far under the surface its origin (the feet) hangs
    void lateUpdate() override;
};

void registerSwimming(class Registry& registry);

}  // namespace ws
