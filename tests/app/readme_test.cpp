// The README's command-line block and driver table are the tables the program prints its usage
// from. WS_WRITE_README=1 writes them into the README instead of comparing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/options.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

const fs::path kReadme = fs::path(WS_CONTENT_DIR).parent_path() / "README.md";

std::string readme() {
    std::ifstream in(kReadme);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where the part that starts with `first` after `heading` ends (before `end`); npos when absent.
struct Span {
    std::size_t from = std::string::npos, to = std::string::npos;
};
Span spanAfter(const std::string& text, const std::string& heading, const std::string& first, const std::string& end) {
    Span s;
    std::size_t h = text.find("\n" + heading + "\n");
    if (h == std::string::npos) return s;
    std::size_t from = text.find(first, h);
    if (from == std::string::npos) return s;
    std::size_t to = text.find(end, from + first.size());
    if (to == std::string::npos) return s;
    return {from + first.size(), to};
}

void checkOrWrite(const std::string& heading, const std::string& first, const std::string& end, const std::string& wanted) {
    std::string text = readme();
    Span s = spanAfter(text, heading, first, end);
    ASSERT_NE(s.from, std::string::npos) << kReadme << " has no " << heading << " section starting with " << first;
    if (const char* write = std::getenv("WS_WRITE_README"); write && std::string(write) == "1") {
        text.replace(s.from, s.to - s.from, wanted);
        std::ofstream(kReadme) << text;
        return;
    }
    EXPECT_EQ(text.substr(s.from, s.to - s.from), wanted)
        << "the README's " << heading << " differs from the program's own; WS_WRITE_README=1 ctest -R Readme writes it";
}

TEST(ReadmeTest, CommandLineBlockIsTheUsage) {
    checkOrWrite("## Command line", "```\n", "```\n", usageText());
}

TEST(ReadmeTest, DriverTableIsTheDriversHelp) {
    std::string table = driverHelpMarkdown();
    table.pop_back();  // the blank line after the table ends it
    checkOrWrite("## The script driver", "\n\n| command", "\n\n", table.substr(std::string("| command").size()));
}

}  // namespace
}  // namespace ws
