/*
 * Finds the card text for a level by walking a compile-time table from the top and returning a
 * copy of the row whose id matches whole, so "1" never picks up "10". An id without a row gets a
 * card made on the spot from the id itself, so callers have no failure to handle.
 */
#include "progress/briefings.h"

#include "engine/ui/catalogue.h"

namespace ws {

namespace {

constexpr Briefing kBriefings[] = {
    {"1", N_("First Hunt"), "", true},
    {"2", N_("Birch Hills"), N_("Boar and stag scatter at the first shot"), false},
    {"3", N_("Rhino Ridge"), N_("Rhinos hold the canyon - shoot before a charge"), false},
    {"4", N_("Amber Valley"), N_("Zebra herds bolt at the sound of a shot"), false},
    {"5", N_("Misty Moor"), N_("Boar hide in the mist of the moor"), false},
    {"6", N_("Lion Plains"), N_("Lions stalk the plains - a roar means one is close"), false},
    {"7", N_("Autumn Woods"), N_("Bears roam the aspens - wounded, they charge"), false},
    {"8", N_("Salt Pan"), N_("Lions and elephants - both charge when hurt"), false},
    {"9", N_("Wolf Country"), N_("Wolves hunt the snowy valley - hear the howl"), false},
    {"10", N_("The River"), N_("Crocodiles lie at the water's edge"), false},
    {"11", N_("Crater Highlands"), N_("A lion prowls among the herds of the highlands"), false},
    {"12", N_("Burnt Pinewood"), N_("Two bears roam the burnt pinewood"), false},
    {"13", N_("Crocodile Marsh"), N_("Crocodiles wait in the marsh"), false},
    {"14", N_("Dry Riverbed"), N_("Lions hunt at dusk; elephants here only flee"), false},
    {"15", N_("The Last Hunt"), N_("Rhinos and elephants charge; foxes only flee"), false},
    {"C1", N_("Dark Jungle"), N_("Here foxes kill, as rhinos and elephants do"), false},
};

}  // namespace

Briefing briefing(std::string_view levelId) {
    for (const Briefing& b : kBriefings)
        if (b.levelId == levelId) return b;
    // Both views here point at the caller's characters, so this card must not outlive the string
    // behind levelId; cards from the table have no such limit.
    return {levelId, levelId, "", false};
}

}  // namespace ws
