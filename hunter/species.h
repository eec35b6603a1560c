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

}  // namespace ws
