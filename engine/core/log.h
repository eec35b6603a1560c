// The developer log: plain text lines to a log file, to any extra sink and, when asked
// (--verbose), to stderr.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace ws {

class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Appends lines to `file` from now on (created with its folder when missing).
    void openFile(const std::filesystem::path& file);
    void setEchoToStderr(bool echo) { echo_ = echo; }
    // Extra receivers of every line (the script driver prints them as "log: TEXT").
    void addSink(std::function<void(std::string_view)> sink);

    void line(std::string_view text);
    template <class... A>
    void info(fmt::format_string<A...> f, A&&... args) {
        line(fmt::format(f, std::forward<A>(args)...));
    }

    // Every line so far (tests read it).
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool echo_ = false;
    std::vector<std::function<void(std::string_view)>> sinks_;
    std::vector<std::string> lines_;
};

}  // namespace ws
