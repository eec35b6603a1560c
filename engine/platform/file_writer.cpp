/*
 * Saves texts to one file on a worker thread, or directly inside write under Emscripten. At most
 * one text waits while another is being written. The mutex guards the flags and texts that write,
 * finish, takeOutcome and run share.
 */
#include "engine/platform/file_writer.h"

#include <utility>

#include "engine/platform/platform.h"

namespace ws {

namespace {
#ifdef __EMSCRIPTEN__
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

BackgroundFileWriter::BackgroundFileWriter(std::filesystem::path file) : file_(std::move(file)) {
    if (kThreads) worker_ = std::thread([this] { run(); });
}

BackgroundFileWriter::~BackgroundFileWriter() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void BackgroundFileWriter::write(std::string& text) {
    if (!kThreads) {
        ended_ = true;
        lastOk_ = writeFileAtomically(file_, text, failure_);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Swapping avoids a copy, and the caller's string comes back with the previous buffer. A
        // text still waiting is replaced and never written.
        waiting_.swap(text);
        hasWaiting_ = true;
    }
    wake_.notify_one();
}

void BackgroundFileWriter::finish() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !hasWaiting_ && !busy_; });
}

bool BackgroundFileWriter::takeOutcome(bool& ok, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!ended_) return false;
    ended_ = false;
    ok = lastOk_;
    if (!ok) error = failure_;
    return true;
}

void BackgroundFileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return hasWaiting_ || stop_; });
        // A text that is waiting when stop_ is set is still written first, so destruction does not
        // lose it.
        if (!hasWaiting_) return;  // stopping, and nothing left to write
        writing_.swap(waiting_);
        hasWaiting_ = false;
        busy_ = true;
        // The lock is released during the slow disk write, so write and takeOutcome need not wait
        // for it.
        lock.unlock();
        std::string error;
        const bool ok = writeFileAtomically(file_, writing_, error);
        lock.lock();
        busy_ = false;
        ended_ = true;
        lastOk_ = ok;
        if (!ok) failure_ = std::move(error);
        if (!hasWaiting_) done_.notify_all();
    }
}

}  // namespace ws
