#include "progress/briefings.h"

namespace ws {

namespace {

constexpr Briefing kBriefings[] = {
    {"1", "First Hunt", "", true},
    {"2", "Birch Hills", "Boar and stag scatter at the first shot", false},
    {"3", "Rhino Ridge", "Rhinos hold the ridge - shoot before they charge", false},
    {"4", "Amber Valley", "Zebra herds bolt at the sound of a shot", false},
    {"5", "Misty Pines", "Boar hide in the mist", false},
    {"6", "Lion Plains", "Lions stalk the plains - a roar means one is close", false},
    {"7", "Bear Woods", "Bears roam the woods - a wounded bear charges", false},
    {"8", "The Savanna", "Lions and elephants - both charge when hurt", false},
    {"9", "Wolf Country", "A wolf pack hunts here - listen for the howl", false},
    {"10", "The River", "Crocodiles lie at the water's edge", false},
    {"11", "Golden Savanna", "A lion prowls among the herds", false},
    {"12", "Misty Pinewood", "Two bears roam the pinewood", false},
    {"13", "Crocodile Marsh", "Crocodiles wait in the marsh", false},
    {"14", "Dusk Plains", "Lions hunt at dusk; elephants here only flee", false},
    {"15", "The Last Hunt", "Rhinos and elephants charge; foxes only flee", false},
    {"C1", "Dark Jungle", "Here foxes kill, as rhinos and elephants do", false},
};

}  // namespace

Briefing briefing(std::string_view levelId) {
    for (const Briefing& b : kBriefings)
        if (b.levelId == levelId) return b;
    return {levelId, levelId, "", false};
}

}  // namespace ws
