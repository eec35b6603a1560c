// The best stars of each level and its bonus stars, shown on its level-select button.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class LevelStars : public Component {
public:
    static void describe(Describe<LevelStars>& d);
    // The level buttons in catalogue order (1 to 15, then C1); once the level has been won,
    // each shows its stars on the images under its child "Stars", and beside them one image
    // under "Bonus" for each of the level's objectives, bright once met.
    std::vector<Ref<GameObject>> buttons;
    void start() override;
};

// Colours the images under `row`, one an objective of the level: met ones bright, the rest
// dim, the others hidden; a lone one stands in the middle of the row.
void paintBonusStars(GameObject& row, const class Prefs& prefs, std::string_view levelId);

void registerLevelStars(class Registry& registry);

}  // namespace ws
