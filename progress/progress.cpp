/*
 * Reads each saved integer with its own default and raises the two unlock values by reading,
 * taking the larger and writing back, without calling save.
 */
#include "progress/progress.h"

#include <algorithm>

#include "engine/save/prefs.h"

namespace ws {

std::int32_t levelAt(const Prefs& prefs) { return prefs.getInt(kLevelAtKey, kLevelAtDefault); }
std::int32_t chapterCAt(const Prefs& prefs) { return prefs.getInt(kChapterCKey, kChapterCDefault); }
std::int32_t cash(const Prefs& prefs) { return prefs.getInt(kCashKey, kCashDefault); }

// With 5 stored, a value of 3 writes 5 back.
void unlockLevelAt(Prefs& prefs, std::int32_t value) { prefs.setInt(kLevelAtKey, std::max(levelAt(prefs), value)); }

void unlockChapterC(Prefs& prefs, std::int32_t value) { prefs.setInt(kChapterCKey, std::max(chapterCAt(prefs), value)); }

}  // namespace ws
