// Hands the level's wind to the hunter's rifle, whose bullet it carries sideways at long range
// (hunter/shot.h). A level without a wind shoots in still air.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;

class BulletDrift : public Component {
public:
    static void describe(Describe<BulletDrift>& d);
    void start() override;
};

void registerBulletDrift(Registry& registry);

}  // namespace ws
