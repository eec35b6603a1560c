// The developer log: plain text lines, each of a level, to a log file, to any extra sink and to
// the terminal (stderr).
//
// Levels: an error is something the player loses (a save that cannot be written), a warning a
// damaged or unusable file the game worked around, info what happened, debug detail for
// developers. The file and the sinks take every line; the terminal takes errors and warnings
// unless told otherwise (`--verbose` adds info and debug).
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

enum class LogLevel { Error, Warning, Info, Debug };

class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Appends lines to `file` from now on (created with its folder when missing); false when
    // it cannot be opened.
    bool openFile(const std::filesystem::path& file);
    // Lines up to `level` reach stderr (Debug: all of them).
    void setTerminalLevel(LogLevel level) {
        terminal_ = level;
        quiet_ = false;
    }
    // None at all (tests, benchmarks, and scripted runs, whose lines go to their output).
    void silenceTerminal() { quiet_ = true; }
    // true: every line reaches stderr, as with --verbose; false: none.
    void setEchoToStderr(bool echo) {
        if (echo) setTerminalLevel(LogLevel::Debug);
        else silenceTerminal();
    }
    // Extra receivers of every line (the script driver prints them as "log: TEXT").
    void addSink(std::function<void(std::string_view)> sink);

    void write(LogLevel level, std::string_view text);
    void line(std::string_view text) { write(LogLevel::Info, text); }

    template <class... A>
    void error(fmt::format_string<A...> f, A&&... args) {
        write(LogLevel::Error, fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    void warning(fmt::format_string<A...> f, A&&... args) {
        write(LogLevel::Warning, fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    void info(fmt::format_string<A...> f, A&&... args) {
        write(LogLevel::Info, fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    void debug(fmt::format_string<A...> f, A&&... args) {
        write(LogLevel::Debug, fmt::format(f, std::forward<A>(args)...));
    }

    // Every line so far, without its level (tests read it).
    const std::vector<std::string>& lines() const { return lines_; }
    // How many lines of each level so far.
    int count(LogLevel level) const { return counts_[int(level)]; }

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    LogLevel terminal_ = LogLevel::Warning;
    bool quiet_ = true;
    std::vector<std::function<void(std::string_view)>> sinks_;
    std::vector<std::string> lines_;
    int counts_[4]{};
};

}  // namespace ws
