// The kind of an animal in words, for messages on screen: "stag", "lion".
#pragma once

#include <string>

namespace ws {

class GameObject;

// The animal's model name, or else its object name without trailing digits, in lower case.
std::string speciesOf(const GameObject& animal);
// "STAG" -> "STAGS", "WOLF" -> "WOLVES", "BOAR" -> "BOAR", "FOX" -> "FOXES"; any case in, same case out.
std::string pluralOf(const std::string& species);
// "A LION", "AN ELEPHANT".
std::string withArticle(const std::string& species);
std::string upper(std::string text);
// The game's animals by a number that a saved integer can hold: 0 for none or unknown.
int speciesNumber(const std::string& species);
std::string speciesOfNumber(int number);  // "" for 0 or an unknown number

}  // namespace ws
