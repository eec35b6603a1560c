#include "progress/briefings.h"

namespace ws {

namespace {

constexpr Briefing kBriefings[] = {
    {"1", "First Hunt", "", true},
    {"2", "Birch Hills", "Boar and stag scatter at the first shot", false},
    {"3", "Rhino Ridge", "Rhinos hold the canyon - shoot before a charge", false},
    {"4", "Amber Valley", "Zebra herds bolt at the sound of a shot", false},
    {"5", "Misty Moor", "Boar hide in the mist of the moor", false},
    {"6", "Lion Plains", "Lions stalk the plains - a roar means one is close", false},
    {"7", "Autumn Woods", "Bears roam the aspens - a wounded bear charges", false},
    {"8", "Salt Pan", "Lions and elephants - both charge when hurt", false},
    {"9", "Wolf Country", "Wolves hunt the snowy valley - listen for the howl", false},
    {"10", "The River", "Crocodiles lie at the water's edge", false},
    {"11", "Crater Highlands", "A lion prowls among the herds of the highlands", false},
    {"12", "Burnt Pinewood", "Two bears roam the burnt pinewood", false},
    {"13", "Crocodile Marsh", "Crocodiles wait in the marsh", false},
    {"14", "Dry Riverbed", "Three lions hunt the dry riverbed at dusk", false},
    {"15", "The Last Hunt", "Rhinos and elephants guard the plain", false},
    {"C1", "Dark Jungle", "Foxes, rhinos, elephants - the jungle fights back", false},
};

}  // namespace

Briefing briefing(std::string_view levelId) {
    for (const Briefing& b : kBriefings)
        if (b.levelId == levelId) return b;
    return {levelId, levelId, "", false};
}

}  // namespace ws
