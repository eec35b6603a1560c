// The words of each level's briefing card: its name and one line on the danger. What to hunt
// and the clock come from the level itself.
#pragma once

#include <string_view>

namespace ws {

struct Briefing {
    std::string_view levelId;
    std::string_view title;
    std::string_view danger;  // empty: nothing here hunts the hunter
    bool teachesBasics;       // the first level walks a new player through the controls
};

// The level's briefing; a level without a row gets its id as the title and no danger line.
Briefing briefing(std::string_view levelId);

}  // namespace ws
