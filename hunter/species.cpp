/*
 * Puts an animal's kind into words for messages and into a number for saving. speciesOf yields a
 * lower-case name, the form speciesNumber looks up in its table, while pluralOf and withArticle
 * build display text from such a name. The functions share no state beyond that constant table.
 */
#include "hunter/species.h"

#include <cctype>

#include "engine/anim/animation.h"
#include "engine/core/object.h"

namespace ws {

std::string upper(std::string text) {
    // The cast matters: toupper is undefined for negative char values other than EOF.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Digits are stripped only from an object name, not from a model name: "Stag12" gives "stag". A
// name that ends up empty becomes "animal".
std::string speciesOf(const GameObject& animal) {
    std::string name;
    if (auto* model = animal.getComponent<Model>()) name = model->model;
    if (name.empty()) {
        name = animal.name;
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    }
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name.empty() ? "animal" : name;
}

std::string pluralOf(const std::string& species) {
    const std::string u = upper(species);
    // The first letter decides the case of the ending: "fox" gives "foxes", "FOX" gives "FOXES".
    const bool lower = !species.empty() && std::islower(static_cast<unsigned char>(species[0]));
    auto keepCase = [&](std::string s) {
        if (lower)
            for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Hunters say "boar" and "elk" for many; the rest take the usual endings.
    if (u == "BOAR" || u == "ELK" || u == "DEER") return species;
    if (u == "WOLF") return keepCase("WOLVES");
    if (u.ends_with("X") || u.ends_with("S") || u.ends_with("CH") || u.ends_with("SH")) return species + keepCase("ES");
    return species + keepCase("S");
}

namespace {
// The position is the saved number, so add new animals at the end; reordering would change what
// existing numbers mean. Slot 0 is kept for none.
constexpr const char* kSpecies[] = {"", "boar", "stag", "zebra", "lion", "bear", "elephant", "wolf", "croc", "rhino", "fox"};
}

int speciesNumber(const std::string& species) {
    // Matches exact lower-case names and starts at 1, so an empty name falls through to 0.
    for (int i = 1; i < int(std::size(kSpecies)); ++i)
        if (species == kSpecies[i]) return i;
    return 0;
}

std::string speciesOfNumber(int number) { return number > 0 && number < int(std::size(kSpecies)) ? kSpecies[number] : ""; }

std::string withArticle(const std::string& species) {
    // The article goes by the first letter, not the sound. The 'x' avoids reading from an empty
    // name and leads to "A ".
    const char first = char(std::toupper(static_cast<unsigned char>(species.empty() ? 'x' : species[0])));
    const bool vowel = first == 'A' || first == 'E' || first == 'I' || first == 'O' || first == 'U';
    return std::string(vowel ? "AN " : "A ") + upper(species);
}

}  // namespace ws
