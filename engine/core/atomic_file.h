// Whole-file writes that a crash or a second process can never leave half done.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ws {

// Writes `data` to a temporary file beside `file` whose name is unique to this process and
// call, flushes it to disk, renames it over `file` and flushes the folder. Readers see the old
// file or the new one, never a part of either. Creates missing folders. On failure returns
// false, leaves `file` as it was, removes the temporary file and says why in `error`.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view data, std::string& error);

}  // namespace ws
