// JSON content files (models, animators, sound recipes) read with a nesting limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ws {

// How deeply arrays and objects may nest in a content file. Every reader of the tree recurses,
// so a deeper file is an error naming its line rather than a stack overflow.
constexpr std::size_t kMaxContentDepth = 256;

// "nested deeper than 256 levels at line L, column C", or empty when the text nests less.
// Strings and // or /* */ comments are skipped; the syntax itself is left to the parser.
std::string contentNestingProblem(std::string_view text);

// Parses `text` (comments allowed) into `out`; false with a message that names the line and
// column in `error`.
bool parseContentJson(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace ws
