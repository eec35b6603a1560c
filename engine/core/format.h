// Number formats the game shows and logs.
#pragma once

#include <string>

namespace ws {

// Shortest text that reads back as the same float: "14", "-0.5", "0" (never "-0").
std::string formatFloat(float value);
// The numeric format "0": nearest whole number, halves away from zero ("3" for 2.5, "-3" for -2.5).
std::string formatWhole(float value);

}  // namespace ws
