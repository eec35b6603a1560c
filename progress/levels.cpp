/*
 * Keeps the campaign as one constant table and gives it out whole, in row order, or one row at a
 * time by id. The span and the references point into static storage, so a caller may keep them for
 * the whole run.
 */
#include "progress/levels.h"

#include <stdexcept>
#include <string>

namespace ws {

namespace {

// Levels 1 to 10 and C1 as the game has always shipped them; 11 to 15 continue the campaign
// with rising targets, each with its own outcome scenes.
constexpr LevelInfo kLevels[] = {
    {"1", "1Level", 1, "LevelComplete", "TimeOver", "", 3, "2Level"},
    {"2", "2Level", 2, "LevelCompleteL2", "TimeOverL2", "", 4, "3Level"},
    {"3", "3Level", 1, "LevelCompleteL3", "TimeOverL3", "GameOverL3", 5, "4Level"},
    {"4", "4Level", 2, "LevelCompleteL4", "TimeOverL4", "", 6, "5Level"},
    {"5", "5Level", 3, "LevelCompleteL5", "TimeOverL5", "", 7, "6Level"},
    {"6", "6Level", 2, "LevelCompleteL6", "TimeOverL6", "GameOverL6", 8, "7Level"},
    {"7", "7Level", 2, "LevelCompleteL7", "TimeOverL7", "GameOverL7", 9, "8Level"},
    {"8", "8Level", 3, "LevelCompleteL8", "TimeOverL8", "GameOverL8", 10, "9Level"},
    {"9", "9Level", 3, "LevelCompleteL9", "TimeOverL9", "GameOverL9", 11, "10Level"},
    {"10", "10Level", 2, "LevelCompleteL10", "TimeOverL10", "GameOverL10", 12, "LevelC1"},
    {"11", "11Level", 3, "LevelCompleteL11", "TimeOverL11", "GameOverL11", 13, "12Level"},
    {"12", "12Level", 3, "LevelCompleteL12", "TimeOverL12", "GameOverL12", 14, "13Level"},
    {"13", "13Level", 4, "LevelCompleteL13", "TimeOverL13", "GameOverL13", 15, "14Level"},
    {"14", "14Level", 4, "LevelCompleteL14", "TimeOverL14", "GameOverL14", 16, "15Level"},
    {"15", "15Level", 5, "LevelCompleteL15", "TimeOverL15", "GameOverL15", 17, ""},
    {"C1", "LevelC1", 7, "LevelCompleteLC1", "TimeOverLC1", "GameOverLC1", 0, ""},
};

}  // namespace

// The row order is also saved data: hunt_record.cpp stores a level as its position here. "1" is 0
// and "C1" is 15; a new row ahead of C1 would move it to 16, while an older save still says 15 and
// would then name the new level.
std::span<const LevelInfo> levels() { return kLevels; }

const LevelInfo& level(std::string_view id) {
    for (const LevelInfo& l : kLevels)
        if (l.id == id) return l;
    throw std::out_of_range("no level '" + std::string(id) + "' in the catalogue");
}

}  // namespace ws
