// A file written atomically off the game thread. A save made during play (the played time, a
// shot counted in the records) waits for the disk's flushes, which take from a millisecond to a
// tenth of a second on a busy disk: long enough to drop frames. The game thread hands the text
// over and goes on; a worker writes it (writeFileAtomically), and a newer text handed over before
// the worker started replaces the older one, so the file always ends up with the last.
//
// Handing over swaps buffers rather than copying them, so once both have grown to the file's
// size a save allocates nothing on the game thread. A platform without threads (the browser)
// writes while the text is handed over.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace ws {

class BackgroundFileWriter {
public:
    explicit BackgroundFileWriter(std::filesystem::path file);
    ~BackgroundFileWriter();  // writes what is still waiting, then ends the worker
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Takes `text` to be written; `text` comes back as an earlier buffer, contents unspecified.
    void write(std::string& text);
    // Waits until every text handed over is written or has failed.
    void finish();
    // Whether a write has ended since the last call; `ok` tells how the latest one ended and
    // `error` why it failed. Each text is the whole file, so a failure followed by a success
    // lost nothing.
    bool takeOutcome(bool& ok, std::string& error);

private:
    void run();

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::string waiting_;   // handed over, not yet taken by the worker
    std::string writing_;   // the worker's
    std::string failure_;
    bool hasWaiting_ = false;
    bool busy_ = false;
    bool ended_ = false;  // a write ended since takeOutcome last looked
    bool lastOk_ = true;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace ws
