// The log's levels: every line reaches the file (with its level in front) and the sinks; the
// terminal takes what its level lets through.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty text and no error, so a missing file shows up as a
// failed comparison.
std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `write` puts on stderr while it runs.
template <class F>
std::string stderrOf(F write) {
    const fs::path file = fs::temp_directory_path() / ("ws-log-stderr-" + std::to_string(::getpid()));
    // Text buffered earlier must go to the real stderr before descriptor 2 is swapped, or it would
    // land in the captured file.
    std::fflush(stderr);
    // Keeps the real stderr open under another number, so that it can be put back after the
    // capture.
    int saved = ::dup(2);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::close(fd);
    write();
    // Flushed while descriptor 2 still leads to the file; later, the rest would escape to the
    // terminal.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text = slurp(file);
    fs::remove(file);
    return text;
}

void oneOfEach(Log& log) {
    log.error("lost {}", 1);
    log.warning("worked around");
    log.line("happened");
    log.debug("detail");
}

TEST(Log, TheTerminalTakesWhatItsLevelLetsThroughTheFileAndSinksTakeEverything) {
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*setUp)(Log&);
        const char* terminal;
    };
    const Case cases[] = {
        {"silent, as a library starts", [](Log&) {}, ""},
        {"errors and warnings, a plain run", [](Log& l) { l.setTerminalLevel(LogLevel::Warning); },
         "error: lost 1\nwarning: worked around\n"},
        {"everything, --verbose", [](Log& l) { l.setTerminalLevel(LogLevel::Debug); },
         "error: lost 1\nwarning: worked around\nhappened\ndebug: detail\n"},
        {"silenced again", [](Log& l) { l.setTerminalLevel(LogLevel::Debug), l.silenceTerminal(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fs::temp_directory_path() / ("ws-log-" + std::to_string(::getpid())) / "wildscope.log";
        // The whole folder goes, so openFile has to create it again to succeed.
        fs::remove_all(file.parent_path());
        // Declared outside the log's block because the sink writes to it by reference; it has to
        // outlive the log.
        std::vector<std::string> sunk;
        {
            // The inner block destroys the log, and so closes its file, before the file is read
            // below.
            Log log;
            ASSERT_TRUE(log.openFile(file));
            log.addSink([&](std::string_view text) { sunk.emplace_back(text); });
            c.setUp(log);
            // This call also writes the four lines that the checks after it rely on.
            EXPECT_EQ(stderrOf([&] { oneOfEach(log); }), c.terminal);
            EXPECT_EQ(log.lines(), (std::vector<std::string>{"lost 1", "worked around", "happened", "detail"}));
            // Counts the one level exactly: error and warning together would give 2.
            EXPECT_EQ(log.count(LogLevel::Warning), 1);
        }
        EXPECT_EQ(sunk, (std::vector<std::string>{"lost 1", "worked around", "happened", "detail"}));
        EXPECT_EQ(slurp(file), "error: lost 1\nwarning: worked around\nhappened\ndebug: detail\n");
        fs::remove_all(file.parent_path());
    }
    Log log;
    // Folders can't be made under /proc, so opening fails and is reported by the result.
    EXPECT_FALSE(log.openFile("/proc/no/such/folder/wildscope.log"));
}

}  // namespace
}  // namespace ws
