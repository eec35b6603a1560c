// The preferences store: 32-bit integers by case-sensitive text key, kept in one file.
//
// Writes are atomic (a temporary file of this process, fsync, rename): a crash mid-save, or a
// second game saving into the same folder, leaves a whole file. A bad value costs only its own
// key: the other keys keep their values, each bad key is logged once, and the damaged
// original is kept aside under a name with the time. A file that is unreadable as a whole is
// moved aside the same way and the store starts empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace ws {

class Log;
class BackgroundFileWriter;

class Prefs {
public:
    explicit Prefs(Log& log);
    ~Prefs();  // what is being written in the background reaches the disk first

    // Reads `file` (missing is fine: an empty store). Later saves write there.
    void open(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return file_; }

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
    // A key that is not valid UTF-8 is refused with one log line.
    void setInt(std::string_view key, std::int32_t value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes now; false when the file could not be written (logged once until a save succeeds).
    bool save();
    bool dirty() const { return dirty_; }
    // Reads but never writes, moves or repairs the file: another game holds the data folder, or
    // it cannot be written. Values still change for this run.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // End of frame and exit: writes when something changed since the last save; in the
    // background when writeInBackground() is on.
    void saveIfDirty();
    // The game's frames hand their saves to a worker, so that a frame never waits for the
    // disk (the played time and every shot are saved during play); save() still writes at
    // once. A write that fails is logged once and tried again at the next frame's end.
    void writeInBackground(bool on);
    // Waits until what was handed to the worker is on disk.
    void finishWrites();

private:
    void serialize(std::string& out) const;
    void noteBackgroundOutcome();

    Log& log_;
    std::filesystem::path file_;
    std::map<std::string, std::int32_t, std::less<>> values_;
    bool dirty_ = false;
    bool readOnly_ = false;
    bool lastSaveFailed_ = false;  // a failing disk is reported once, not every frame
    std::set<std::string, std::less<>> refusedKeys_;  // reported once each
    std::unique_ptr<BackgroundFileWriter> writer_;
    std::string text_;  // the background save's buffer, kept so that saves do not allocate
};

}  // namespace ws
