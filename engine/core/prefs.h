// The preferences store: 32-bit integers by case-sensitive text key, kept in one file.
//
// Writes are atomic (temporary file, flush, rename): a crash mid-save leaves the previous
// file whole. A damaged or unreadable file is moved aside with one log line and the store
// starts empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace ws {

class Log;

class Prefs {
public:
    explicit Prefs(Log& log) : log_(log) {}

    // Reads `file` (missing is fine: an empty store). Later saves write there.
    void open(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return file_; }

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
    void setInt(std::string_view key, std::int32_t value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes now; false when the file could not be written (logged once until a save succeeds).
    bool save();
    bool dirty() const { return dirty_; }
    // End of frame and exit: writes when something changed since the last save.
    void saveIfDirty() {
        if (dirty_) save();
    }

private:
    Log& log_;
    std::filesystem::path file_;
    std::map<std::string, std::int32_t, std::less<>> values_;
    bool dirty_ = false;
    bool lastSaveFailed_ = false;  // a failing disk is reported once, not every frame
};

}  // namespace ws
