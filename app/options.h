// The command line. Every option is one row of a table that parses it and prints the usage
// (`wildscope --help`); the README's command block is that usage, checked by a test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

struct Options {
    bool check = false;
    std::optional<std::filesystem::path> soundsDir;
    std::optional<std::filesystem::path> audioOut;
    bool help = false;
    bool version = false;
    std::optional<std::string> scene;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> contentDir;
    bool headless = false;
    bool window = false;
    int windowWidth = 1280, windowHeight = 720;
    std::optional<float> dt;
    std::optional<long> frames;
    std::optional<std::string> script;
    std::optional<std::filesystem::path> screenshot;
    bool verbose = false;
};

// One row of the table: a command word that only stands first ("check", "sounds DIR") or an
// option ("--scene NAME"). `apply` takes the value (empty for a switch) and returns what is
// wrong with it, or nothing.
struct OptionRow {
    std::string_view name;
    std::string_view value;  // what it takes ("NAME"); empty for a switch
    std::string_view help;
    bool command = false;
    std::optional<std::string> (*apply)(Options& o, const std::string& value) = nullptr;
};

const std::vector<OptionRow>& optionTable();

// The usage as `--help` prints it, from the table.
std::string usageText();

// Parses argv into `o`. On a wrong argument returns the message to print before the usage
// (the run then ends with 2).
std::optional<std::string> parseOptions(const std::vector<std::string>& args, Options& o);

}  // namespace ws
