#include "progress/hunt_record.h"

#include <algorithm>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "progress/levels.h"

namespace ws {

namespace {

constexpr std::string_view kLastLevel = "hunt.level";
constexpr std::string_view kLastShots = "hunt.shots";
constexpr std::string_view kLastHits = "hunt.hits";
constexpr std::string_view kLastLongest = "hunt.longest";
constexpr std::string_view kLastTimeLeft = "hunt.timeLeft";
constexpr std::string_view kLastTimeLimit = "hunt.timeLimit";
constexpr std::string_view kLastStars = "hunt.stars";
constexpr std::string_view kLastClean = "hunt.clean";

// Levels are stored by their place in the catalogue, so the key holds an integer.
int catalogueIndex(std::string_view levelId) {
    int i = 0;
    for (const LevelInfo& l : levels()) {
        if (l.id == levelId) return i;
        ++i;
    }
    return -1;
}

}  // namespace

namespace {

// 3 when part / whole reaches top, 2 when it reaches middle (both given as n / d), else 1.
int grade(long part, long whole, int topN, int topD, int middleN, int middleD) {
    if (part * topD >= whole * topN) return 3;
    if (part * middleD >= whole * middleN) return 2;
    return 1;
}

}  // namespace

int StarGrades::stars() const { return std::min({time, accuracy, clean}); }

StarGrades gradesFor(const HuntFigures& f) {
    StarGrades g;
    g.time = f.timeLimit > 0 ? grade(f.timeLeft, f.timeLimit, 2, 5, 1, 4) : 3;
    g.accuracy = f.shots > 0 ? grade(f.hits, f.shots, 3, 4, 1, 2) : 1;
    // Nothing hit wounded nothing; a hunt saved before clean kills were counted is not judged on them.
    g.clean = f.hits > 0 && f.cleanKills >= 0 ? grade(f.cleanKills, f.hits, 3, 4, 1, 2) : 3;
    return g;
}

int starsFor(const HuntFigures& f) { return gradesFor(f).stars(); }

std::string starsKey(std::string_view levelId) { return "stars." + std::string(levelId); }

int bestStars(const Prefs& prefs, std::string_view levelId) {
    return std::clamp(int(prefs.getInt(starsKey(levelId), 0)), 0, 3);
}

void recordHunt(Prefs& prefs, std::string_view levelId, const HuntFigures& f) {
    prefs.setInt(kLastLevel, catalogueIndex(levelId));
    prefs.setInt(kLastShots, f.shots);
    prefs.setInt(kLastHits, f.hits);
    prefs.setInt(kLastLongest, f.longestShot);
    prefs.setInt(kLastTimeLeft, f.timeLeft);
    prefs.setInt(kLastTimeLimit, f.timeLimit);
    prefs.setInt(kLastStars, f.stars);
    prefs.setInt(kLastClean, f.cleanKills);
}

void keepBestStars(Prefs& prefs, std::string_view levelId, int stars) {
    if (stars > bestStars(prefs, levelId)) prefs.setInt(starsKey(levelId), std::clamp(stars, 1, 3));
}

HuntFigures lastHunt(const Prefs& prefs, std::string_view levelId, bool& found) {
    HuntFigures f;
    found = prefs.hasKey(kLastLevel) && prefs.getInt(kLastLevel, -1) == catalogueIndex(levelId);
    if (!found) return f;
    f.shots = std::max(0, int(prefs.getInt(kLastShots, 0)));
    f.hits = std::clamp(int(prefs.getInt(kLastHits, 0)), 0, f.shots);
    f.longestShot = std::max(0, int(prefs.getInt(kLastLongest, 0)));
    f.timeLeft = std::max(0, int(prefs.getInt(kLastTimeLeft, 0)));
    f.timeLimit = std::max(0, int(prefs.getInt(kLastTimeLimit, 0)));
    f.stars = std::clamp(int(prefs.getInt(kLastStars, 1)), 1, 3);
    const int clean = int(prefs.getInt(kLastClean, -1));  // absent in a save from before clean kills
    f.cleanKills = clean < 0 ? -1 : std::min(clean, f.hits);
    return f;
}

void paintStars(GameObject& row, int stars) {
    // Counts images, not children: a child without an Image uses up no star.
    int i = 0;
    for (GameObject* star : row.children())
        if (auto* image = star->getComponent<Image>())
            image->color = i++ < stars ? Color(1, 0.82f, 0.25f, 1) : Color(1, 1, 1, 0.22f);  // an unearned one reads on dark and light panels
}

}  // namespace ws
