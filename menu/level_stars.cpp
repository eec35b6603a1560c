/*
 * Shows saved best star counts on the level-select buttons, once, at start. Buttons and catalogue
 * entries are paired by index, so the scene's list order decides whose stars appear; surplus
 * entries on either side are ignored.
 */
#include "menu/level_stars.h"

#include "engine/core/engine.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"

namespace ws {

void LevelStars::describe(Describe<LevelStars>& d) { d.field("buttons", &LevelStars::buttons); }

void LevelStars::start() {
    const auto catalogue = levels();
    for (std::size_t i = 0; i < buttons.size() && i < catalogue.size(); ++i) {
        GameObject* button = buttons[i].get();
        GameObject* stars = button ? button->child("Stars") : nullptr;
        if (!stars) continue;
        const int best = bestStars(engine().prefs(), catalogue[i].id);
        // A count of 0 hides the whole group instead of showing unearned stars.
        stars->setActive(best > 0);
        paintStars(*stars, best);
    }
}

void registerLevelStars(Registry& registry) { registry.add<LevelStars>("LevelStars"); }

}  // namespace ws
