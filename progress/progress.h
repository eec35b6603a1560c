// Saved progress: three integers in the preferences store.
//
// "levelAt" opens main-campaign level-select button i when i + 2 <= value (default 2: level 1
// only); "CurrentL" does the same for chapter C (default 1: none); "prefcash" is the balance.
#pragma once

#include <cstdint>
#include <string_view>

namespace ws {

class Prefs;

inline constexpr std::string_view kLevelAtKey = "levelAt";
inline constexpr std::string_view kChapterCKey = "CurrentL";
inline constexpr std::string_view kCashKey = "prefcash";
inline constexpr std::int32_t kLevelAtDefault = 2;
inline constexpr std::int32_t kChapterCDefault = 1;
inline constexpr std::int32_t kCashDefault = 0;

std::int32_t levelAt(const Prefs& prefs);
std::int32_t chapterCAt(const Prefs& prefs);
std::int32_t cash(const Prefs& prefs);

// The lock rule: the button at zero-based index i is open when i + 2 <= value.
inline bool levelOpen(int buttonIndex, std::int32_t unlockValue) { return buttonIndex + 2 <= unlockValue; }

// Unlocks only ever open levels: the stored value becomes the larger of it and `value`, so
// replaying an early level never closes later ones.
void unlockLevelAt(Prefs& prefs, std::int32_t value);
void unlockChapterC(Prefs& prefs, std::int32_t value);

}  // namespace ws
