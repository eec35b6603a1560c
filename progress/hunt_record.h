// What a hunt leaves behind beside the three progress keys: the figures of the last won hunt,
// for the level-complete screen, and the best stars per level, which never go down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ws {

class GameObject;
class Prefs;

struct HuntFigures {
    int shots = 0;
    int hits = 0;
    int longestShot = 0;  // whole metres, the longest shot that hit an animal
    int timeLeft = 0;     // whole seconds
    int timeLimit = 0;
    int stars = 0;
    // Hits that killed in a vital zone (head, heart, lungs); every other hit wounded or only
    // finished a wounded animal. -1 for a hunt saved before they were counted.
    int cleanKills = -1;

    int accuracyPercent() const { return shots > 0 ? (hits * 100 + shots / 2) / shots : 0; }
};

// What each thing a hunt is judged on earns, 1 to 3 stars; the hunt earns the lowest:
// - the clock: 3 with 40% of it left, 2 with a quarter (3 when the level has no clock);
// - accuracy: 3 with three shots in four on target, 2 with half;
// - clean kills: 3 when three hits in four killed in a vital zone, 2 with half, so every
//   wounding shot (a body or leg hit that leaves the animal alive) costs as a miss does.
struct StarGrades {
    int time = 1;
    int accuracy = 1;
    int clean = 1;
    int stars() const;
};
StarGrades gradesFor(const HuntFigures& figures);
int starsFor(const HuntFigures& figures);

// The species number (speciesNumber) of the predator whose touch ended the last hunt, for the
// game-over screen's line; 0 when none did.
inline constexpr std::string_view kKilledByKey = "hunt.killedBy";

// "stars.6", "stars.C1": the best stars won in a level; 0 when never won.
std::string starsKey(std::string_view levelId);
int bestStars(const Prefs& prefs, std::string_view levelId);

// Stores the figures as the last won hunt, for the level-complete screen to show.
void recordHunt(Prefs& prefs, std::string_view levelId, const HuntFigures& figures);
// Raises the level's best stars to `stars` when they are more; a replay never lowers them.
void keepBestStars(Prefs& prefs, std::string_view levelId, int stars);
// The last won hunt; `found` is false when none was stored or it was of another level.
HuntFigures lastHunt(const Prefs& prefs, std::string_view levelId, bool& found);


// Colours the images under `row`, in order: the first `stars` gold, the rest dim.
void paintStars(GameObject& row, int stars);

}  // namespace ws
