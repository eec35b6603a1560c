#include "engine/core/format.h"

#include <cmath>

#include <fmt/format.h>

namespace ws {

// fmt's "{}" is already the shortest round-trip form, prints "14" for 14.0f and keeps to
// plain digits from 1e-4 up to 1e16; only the sign of zero needs care.
std::string formatFloat(float value) {
    if (value == 0) return "0";  // also -0: a player never wants to read "-0"
    return fmt::format("{}", value);
}

std::string formatWhole(float value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    double whole = std::round(double(value));  // halves away from zero
    if (whole == 0) return "0";
    return fmt::format("{:.0f}", whole);
}

}  // namespace ws
