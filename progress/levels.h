// The level catalogue: every play scene with its kill target and outcome scenes, in one
// table that the level-flow components read. A new level is a new row.
#pragma once

#include <span>
#include <string_view>

namespace ws {

struct LevelInfo {
    std::string_view id;             // "1" .. "15", "C1"
    std::string_view playScene;      // "1Level", "LevelC1"
    int killTarget;
    std::string_view levelComplete;  // "LevelComplete", "LevelCompleteL2" ...
    std::string_view timeOver;       // "TimeOver", "TimeOverL2" ...
    std::string_view gameOver;       // empty for levels without predators
    int unlockValue;                 // "levelAt" written on a win; 0 when a win writes nothing
    std::string_view nextScene;      // offered by the level-complete screen; empty for none
};

inline constexpr std::string_view kMainMenuScene = "Main Menu";

std::span<const LevelInfo> levels();
// The row of a level id; throws std::out_of_range for an id the table lacks (a programming error).
const LevelInfo& level(std::string_view id);

}  // namespace ws
