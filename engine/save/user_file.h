// What the player's own files share: how big they may be, and how a damaged one is kept aside
// (never deleted) so that nothing is lost to a bad read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ws {

// Preferences, settings and the profile are a few kilobytes; a deeply nested value of a
// hundred thousand levels still fits.
inline constexpr std::size_t kMaxUserFileBytes = 4u << 20;

// `prefs.json.damaged-20261224-045600`, with a counter when that name is taken.
std::filesystem::path damagedName(const std::filesystem::path& file);

// Renames `file` to its damagedName; the new name, or empty with `error` saying why not.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error);

}  // namespace ws
