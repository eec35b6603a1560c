/*
 * Fills in the star rows of the level-select buttons when the scene starts. Button i is paired
 * with catalogue entry i, and that level's saved best result decides whether its rows show at all.
 * The level's own stars are then painted from that result, and its bonus stars from the saved
 * objectives.
 */
#include "menu/level_stars.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "progress/bonus.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"

namespace ws {

void LevelStars::describe(Describe<LevelStars>& d) { d.field("buttons", &LevelStars::buttons); }

void paintBonusStars(GameObject& row, const Prefs& prefs, std::string_view levelId) {
    const std::size_t count = bonusesOf(levelId).size();
    const auto& stars = row.children();
    for (std::size_t i = 0; i < stars.size(); ++i) {
        GameObject* star = stars[i];
        star->setActive(i < count);
        // With 2 bonuses and 3 images, image 2 is hidden above and needs no colour.
        if (i >= count) continue;
        if (auto* image = star->getComponent<Image>())
            // Blue beside the gold of the level's own stars; an unmet one as dim as theirs.
            image->color = bonusEarned(prefs, levelId, int(i)) ? Color(0.45f, 0.85f, 1, 1) : Color(1, 1, 1, 0.22f);
        if (auto* rect = star->getComponent<RectTransform>(); rect && count == 1) rect->position.x = 0;
    }
}

void LevelStars::start() {
    const auto catalogue = levels();
    const Prefs& prefs = engine().prefs();
    // Stops at the shorter list, so a surplus button keeps the look the scene gave it.
    for (std::size_t i = 0; i < buttons.size() && i < catalogue.size(); ++i) {
        GameObject* button = buttons[i].get();
        if (!button) continue;
        const int best = bestStars(prefs, catalogue[i].id);
        if (GameObject* stars = button->child("Stars")) {
            stars->setActive(best > 0);
            paintStars(*stars, best);
        }
        if (GameObject* bonus = button->child("Bonus")) {
            // A level that is won but has no bonuses hides this row.
            bonus->setActive(best > 0 && !bonusesOf(catalogue[i].id).empty());
            paintBonusStars(*bonus, prefs, catalogue[i].id);
        }
    }
}

void registerLevelStars(Registry& registry) { registry.add<LevelStars>("LevelStars"); }

}  // namespace ws
