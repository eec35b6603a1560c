#include "engine/core/log.h"

#include <system_error>

namespace ws {

namespace {

// How a line of each level begins in the file and on the terminal; info, the common case, plain.
std::string_view prefixOf(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error: ";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Info: return "";
        case LogLevel::Debug: return "debug: ";
    }
    return "";
}

}  // namespace

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::openFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    file_ = std::fopen(file.c_str(), "a");
    return file_ != nullptr;
}

void Log::addSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    const std::string_view prefix = prefixOf(level);
    if (!quiet_ && level <= terminal_) {
        std::fwrite(prefix.data(), 1, prefix.size(), stderr);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (file_) {
        std::fwrite(prefix.data(), 1, prefix.size(), file_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        // Flushed per line so that a crash keeps everything up to it.
        std::fflush(file_);
    }
    for (auto& sink : sinks_) sink(text);
    lines_.emplace_back(text);
    ++counts_[int(level)];
}

}  // namespace ws
