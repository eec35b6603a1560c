/*
 * Turns the command line into an Options value and prints the usage from the same table.
 * parseOptions matches each argument to a row, finds its value and calls the row's apply, which
 * checks the value and stores it. Rules about a single value sit in the rows, while rules about
 * combinations wait until all arguments are read, so the order of options does not affect them.
 * Errors travel as an optional string in which nothing means success, and the first one ends the
 * parse.
 */
#include "app/options.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace ws {

namespace fs = std::filesystem;

namespace {

using Error = std::optional<std::string>;

// stof stops at the first character it cannot use, so the length check refuses trailing text:
// "0.5s" uses 3 of 4 characters. It also accepts "inf" and "nan", which isfinite turns away. Text
// without a number, or one out of range, throws and becomes false.
bool parseFloat(const std::string& text, float& out) {
    try {
        std::size_t used = 0;
        out = std::stof(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Works like parseFloat for whole numbers: "1e3" stops after the 1 and is refused, and "-5" parses
// but fails the sign test.
bool parseCount(const std::string& text, long& out) {
    try {
        std::size_t used = 0;
        out = std::stol(text, &used);
        return used == text.size() && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// A value that must not be empty; `need` says what it takes when it is.
template <class T>
Error nonEmpty(std::optional<T>& field, const std::string& value, const char* need) {
    // Catches both a missing value, which parseOptions passes on as an empty string, and an empty
    // one as in "--scene=".
    if (value.empty()) return std::string(need);
    field = T(value);
    return std::nullopt;
}

// The rows print in this order within their group. The lambdas capture nothing, because apply is a
// plain function pointer, and those that return nullopt or a literal must spell out "-> Error" for
// their type to match it.
const std::vector<OptionRow> kTable = {
    {"check", "",
     "validate every scene, prefab, model and mesh in the content folder and exit; each error names its file and "
     "place; exit 1 when there are errors",
     true, [](Options& o, const std::string&) -> Error {
         o.check = true;
         return std::nullopt;
     }},
    {"sounds", "DIR",
     "render every sound recipe to DIR/<name>.wav (further takes as <name>-2.wav ...) and print each sound's "
     "category, bus and level; exit 1 when a recipe is broken (its log line names file and place)",
     true, [](Options& o, const std::string& v) { return nonEmpty(o.soundsDir, v, "sounds needs a folder to write into"); }},
    {"--help", "", "show this help and exit", false, [](Options& o, const std::string&) -> Error {
         o.help = true;
         return std::nullopt;
     }},
    {"--version", "", "print the version and exit", false, [](Options& o, const std::string&) -> Error {
         o.version = true;
         return std::nullopt;
     }},
    {"--scene", "NAME", "start in scene NAME (default \"Main Menu\", else the first scene of the catalogue that has a file)",
     false, [](Options& o, const std::string& v) { return nonEmpty(o.scene, v, "--scene needs a scene name"); }},
    {"--data-dir", "DIR",
     "where the save, the settings and the log live (default $XDG_DATA_HOME/wildscope, else "
     "~/.local/share/wildscope)",
     false, [](Options& o, const std::string& v) { return nonEmpty(o.dataDir, v, "--data-dir needs a folder"); }},
    {"--content", "DIR",
     "the content folder: scenes, prefabs, models, sounds (default: the installed game's, else the source "
     "tree's content/, else ./content)", false,
     [](Options& o, const std::string& v) { return nonEmpty(o.contentDir, v, "--content needs a folder"); }},
    {"--headless", "",
     "no window and no sound device (sound is mixed in memory through OpenAL Soft's loopback device); frames "
     "advance by a fixed delta",
     false, [](Options& o, const std::string&) -> Error {
         o.headless = true;
         return std::nullopt;
     }},
    {"--dt", "SECONDS", "the fixed frame delta of headless and scripted runs (default 1/60)", false,
     [](Options& o, const std::string& v) -> Error {
         // Parsed into a local first, since parseFloat can write its output even when it returns
         // false; a refused number never reaches the options.
         float dt;
         // From 10,000 frames a second to one: below that a second of play is a million frames.
         if (!parseFloat(v, dt) || !(dt >= 1e-4f) || dt > 1) return "--dt needs a number of seconds from 0.0001 to 1";
         o.dt = dt;
         return std::nullopt;
     }},
    {"--frames", "N", "stop after N frames", false, [](Options& o, const std::string& v) -> Error {
         // Zero is a real limit, stored as a value, and differs from leaving the option out, which
         // sets no limit.
         long n;
         if (!parseCount(v, n)) return "--frames needs a whole number of at least 0";
         o.frames = n;
         return std::nullopt;
     }},
    {"--script", "FILE", "run the driver commands in FILE, or from standard input with \"-\"; headless unless --window is given",
     false, [](Options& o, const std::string& v) { return nonEmpty(o.script, v, "--script needs a file, or - for standard input"); }},
    {"--window", "", "with --script: show every stepped frame in a window", false, [](Options& o, const std::string&) -> Error {
         o.window = true;
         return std::nullopt;
     }},
    {"--window-size", "WxH", "the window's size in pixels (default 1280x720)", false,
     [](Options& o, const std::string& v) -> Error {
         int w = 0, h = 0;
         // Filled only when something follows the height, which makes the conversion count tell
         // good from bad: "800x400" gives 2, "800x400px" gives 3 and "800" gives 1.
         char tail = 0;
         if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 100 || h < 100 || w > 16384 || h > 16384)
             return "--window-size needs WIDTHxHEIGHT in pixels, each from 100 to 16384 (e.g. 800x400)";
         o.windowWidth = w;
         o.windowHeight = h;
         return std::nullopt;
     }},
    {"--screenshot", "FILE", "with --frames, in a window: save the last frame as a PNG", false,
     [](Options& o, const std::string& v) { return nonEmpty(o.screenshot, v, "--screenshot needs a file"); }},
    {"--audio-out", "FILE",
     "with --headless or --script: write the whole run's sound mix to FILE, a 16-bit stereo 44.1 kHz WAV, exactly "
     "as a player would hear it",
     false, [](Options& o, const std::string& v) { return nonEmpty(o.audioOut, v, "--audio-out needs a file name"); }},
    {"--verbose", "", "show the developer log's info and debug lines on standard error too (errors and warnings always show)", false, [](Options& o, const std::string&) -> Error {
         o.verbose = true;
         return std::nullopt;
     }},
};

constexpr std::size_t kNameColumn = 22;
constexpr std::size_t kWidth = 100;

// "  NAME VALUE         help that wraps at the width, continued under the help column".
void appendRow(std::string& out, const OptionRow& row) {
    std::string head = "  " + std::string(row.name);
    if (!row.value.empty()) head += " " + std::string(row.value);
    std::string line = head;
    // A head of 21 characters or more gets a line to itself. One of 20 still shares its line, with
    // two blanks before the help text.
    if (line.size() + 1 >= kNameColumn) {
        out += line + "\n";
        line.clear();
    }
    line.resize(kNameColumn, ' ');
    bool first = true;
    std::string_view help = row.help;
    while (!help.empty()) {
        std::size_t space = help.find(' ');
        std::string_view word = help.substr(0, space);
        // The last word has no space after it. Adding 1 to npos would wrap to 0 and hand back the
        // same text, so the loop would not end.
        help = space == std::string_view::npos ? std::string_view() : help.substr(space + 1);
        // The 1 is the space that joins the word to the line. `first` means that the line has no
        // word yet, so a word too long for the width is still placed and the loop moves on.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(kNameColumn, ' ');
            first = true;
        }
        if (!first) line += ' ';
        line += word;
        first = false;
    }
    out += line + "\n";
}

}  // namespace

const std::vector<OptionRow>& optionTable() { return kTable; }

std::string usageText() {
    // Goes through the table twice, so commands come before options wherever their rows stand.
    std::string out = "usage: wildscope [check | sounds DIR] [options]\n\nPlays wildscope, a first-person hunting game.\n\n";
    for (const OptionRow& row : kTable)
        if (row.command) appendRow(out, row);
    out += "\noptions:\n";
    for (const OptionRow& row : kTable)
        if (!row.command) appendRow(out, row);
    return out;
}

// Values are stored as they are read, so a repeated option keeps its last value, and after an
// error `o` holds whatever came before it.
std::optional<std::string> parseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first "=" only, so "--scene=a=b" gives the value "a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        if (arg == "-h") arg = "--help";
        const OptionRow* row = nullptr;
        // A command word matches only as the first argument; "check" after an option is reported
        // as unknown unless that option took it as its value.
        for (const OptionRow& r : kTable)
            if (r.name == arg && (!r.command || i == 0)) row = &r;
        if (!row) return "unknown option '" + args[i] + "'";
        std::string value;
        if (row->value.empty()) {
            // Tests whether a value was given, not what it is, so "--headless=" is refused too.
            if (inlineValue) return std::string(row->name) + " takes no value";
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size() && !(row->command && args[i + 1].rfind("--", 0) == 0)) {
            // Steps past the value so that the loop does not read it as an option. An option takes
            // whatever follows, even "--scene --headless", but a command leaves a word starting
            // with "--" alone: "sounds --verbose" gets an empty value and its row asks for a
            // folder.
            value = args[++i];
        }
        if (auto error = row->apply(o, value)) return error;
    }
    // Help and version skip the combination rules, though an unknown option or a bad value has
    // already been reported by then.
    if (o.help || o.version) return std::nullopt;
    if (o.headless && o.window) return "--headless and --window exclude each other";
    if (o.window && !o.script) return "--window goes with --script (a plain run is in a window already)";
    if (o.screenshot && !o.frames) return "--screenshot needs --frames";
    // The part in parentheses is the same test by which runGame decides to go headless; the two
    // have to stay in step, as does the one for --audio-out below.
    if (o.screenshot && (o.headless || (o.script && !o.window))) return "--screenshot needs a window; headless runs draw nothing";
    // The optionals are tested for being present, so "--frames 0" counts as given.
    if (o.check && (o.scene || o.script || o.frames || o.screenshot || o.window || o.dt))
        return "check takes only --content and --data-dir";
    if (o.soundsDir && (o.scene || o.script || o.frames || o.screenshot || o.window || o.dt || o.headless || o.audioOut))
        return "sounds takes only --content and --data-dir";
    if (o.audioOut && !(o.headless || (o.script && !o.window)))
        return "--audio-out goes with --headless or --script (a window plays to the sound device)";
    return std::nullopt;
}

}  // namespace ws
