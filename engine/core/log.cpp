#include "engine/core/log.h"

#include <system_error>

namespace ws {

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::openFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    file_ = std::fopen(file.c_str(), "a");
    // Without a log file the game still runs; say so where a developer will look.
    if (!file_ && echo_) std::fprintf(stderr, "cannot open log file %s\n", file.c_str());
}

void Log::addSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (echo_) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        // Flushed per line so that a crash keeps everything up to it.
        std::fflush(file_);
    }
    for (auto& sink : sinks_) sink(text);
    lines_.emplace_back(text);
}

}  // namespace ws
