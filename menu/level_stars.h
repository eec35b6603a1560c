// The best stars of each level, shown on its level-select button.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class LevelStars : public Component {
public:
    static void describe(Describe<LevelStars>& d);
    // The level buttons in catalogue order (1 to 15, then C1); each shows its stars on the
    // images under its child "Stars", once the level has been won.
    std::vector<Ref<GameObject>> buttons;
    void start() override;
};

void registerLevelStars(class Registry& registry);

}  // namespace ws
