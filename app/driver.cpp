/*
 * Runs a text script against a live engine, one command a line: it feeds input, steps frames,
 * reads and writes described fields, and checks values. A line is split into words, the first word
 * picks a handler, and that handler resolves its object and class before it acts. Errors travel as
 * exceptions up to the read loop, which prints the script's line and ends the run, while a failed
 * expectation is only remembered for the exit code. Input commands such as "down" and "key" step
 * no frame themselves, so a script must step frames for the game to react.
 */
#include "app/driver.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <istream>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/core/field_traits.h"
#include "engine/core/format.h"
#include "engine/save/settings.h"
#include "engine/ui/ui.h"
#include "engine/physics/colliders.h"

namespace ws {

namespace {
// A day of play at 60 frames a second.
constexpr long kMaxSteppedFrames = 60L * 60 * 60 * 24;
}  // namespace

namespace {

// A command that cannot run: the driver reports it with the script's line and stops.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operator counts only as a word of its own: "a == b" has one, while "a==b" is a single word
// and has none.
constexpr std::string_view kOperators[] = {"==", "!=", "<=", ">=", "<", ">"};

bool isOperator(std::string_view word) {
    for (auto op : kOperators)
        if (word == op) return true;
    return false;
}

// Blanks and tabs go from both ends, but a carriage return only from the back, where a script
// saved with Windows line ends leaves one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The whole text must be a number ("3", "-0.5", "1e3"); nothing else counts.
bool parseNumber(std::string_view text, double& out) {
    // The copy gives strtod the terminating zero that a string_view does not promise.
    std::string s(trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so "3x" leaves the end pointer before the
    // x and is refused. Words such as "inf" and "nan" do parse here; numberArgument turns them
    // away.
    return end == s.c_str() + s.size();
}

// "1,2,3" as numbers; false when any part is not one.
bool parseNumberList(std::string_view text, std::vector<double>& out) {
    // One plain number is a list of one. An empty part fails, so "1,,2" and "1," are not lists; on
    // failure the output still holds the parts read before the bad one.
    out.clear();
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        double v;
        if (!parseNumber(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from), v))
            return false;
        out.push_back(v);
        if (comma == std::string_view::npos) return true;
        from = comma + 1;
    }
}

double numberArgument(std::string_view text, std::string_view what) {
    double v;
    // The finite check matters because parseNumber accepts "inf" and "nan", which would otherwise
    // reach the casts and comparisons of the callers.
    if (!parseNumber(text, v) || !std::isfinite(v))
        throw CommandError(fmt::format("expected a number for {}, got '{}'", what, text));
    return v;
}

// A number that a float holds (finite, within its range).
float floatArgument(std::string_view text, std::string_view what) {
    double v = numberArgument(text, what);
    // Checked while still a double, since converting a double outside the range of float is
    // undefined.
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        throw CommandError(fmt::format("{} does not fit a float, got '{}'", what, text));
    return float(v);
}

long wholeArgument(std::string_view text, std::string_view what, long min) {
    double v = numberArgument(text, what);
    // All three tests run on the double, before the cast. The upper limit is the largest 32-bit
    // signed value, so the result fits where long has only 32 bits. With a minimum of 1, "2.5",
    // "0" and "3000000000" are each refused.
    if (v != std::floor(v) || v < double(min) || v > 2147483647.0)
        throw CommandError(fmt::format("expected a whole number of at least {} for {}, got '{}'", min, what, text));
    return long(v);
}

std::string formatVec3(vec3 v) { return formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z); }

// Scripts name a family by its stem (`*EnemyScript` finds an EnemyScriptLvl5 too).
bool componentCarries(const GameObject& object, std::string_view className) {
    return object.getComponentOfFamily(className) != nullptr;
}

// The object itself when it carries a Camera, else its first descendant that does.
GameObject* firstCamera(GameObject& object) {
    if (componentCarries(object, "Camera")) return &object;
    // Depth first in child order: a camera deep under the first child wins over one directly on
    // the second child.
    for (GameObject* child : object.children())
        if (GameObject* found = firstCamera(*child)) return found;
    return nullptr;
}

// Where to aim at an object: the centre of its colliders' bounds, else its position.
vec3 aimPoint(GameObject& object) {
    vec3 lo{0}, hi{0};
    // The midpoint of the two corners: bounds from (0,0,0) to (2,4,2) give (1,2,1). An object
    // whose pivot is at its feet is thus aimed at in the body.
    return colliderBounds(object, lo, hi) ? (lo + hi) * 0.5f : object.transform.position();
}

// Equality is exact, with no tolerance. The last return stands for ">=", so the operator must be
// one that isOperator accepts.
bool compareNumbers(double got, std::string_view op, double want) {
    if (op == "==") return got == want;
    if (op == "!=") return got != want;
    if (op == "<") return got < want;
    if (op == "<=") return got <= want;
    if (op == ">") return got > want;
    return got >= want;
}

}  // namespace

// One script line after splitting. The words and starts lists run in parallel, and the words have
// already lost their quotes while the line keeps them, so starts[i] points at the opening quote of
// a quoted word.
struct ScriptDriver::Command {
    std::string line;
    std::vector<std::string> words;
    std::vector<std::size_t> starts;  // where each word begins in `line`

    // Everything from word `i` to the end of the line (one quoted word loses its quotes).
    std::string rest(std::size_t i) const {
        if (i >= words.size()) return {};
        // Cut from the original line rather than joined from the words, so the blanks between
        // words survive as typed. With "a  b" unquoted at the end, the two blanks stay; with
        // several words, any quotes stay too.
        std::string_view tail = trim(std::string_view(line).substr(starts[i]));
        // A single last word comes back without its quotes, which is also how a script passes an
        // empty value: "" is a word of length zero.
        if (i + 1 == words.size()) return words[i];
        return std::string(tail);
    }
};

// Shared with the log sink, which the engine's log keeps after the driver is gone.
struct ScriptDriver::Output {
    // Guards both the pointer and the writes through it, so that a log line and a printed line do
    // not mix and the stream cannot be detached in the middle of a write.
    std::mutex mutex;
    std::ostream* out = nullptr;
};

namespace {

// Words split at blanks; "double quotes" keep blanks inside a word. A '#' that begins a
// word starts a comment, so colours written "#rrggbb" go in quotes.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<std::size_t>& starts,
                std::size_t& end, std::string& error) {
    // For the line: key down F # run, this gives the words key, down and F with starts 0, 4 and 9,
    // and an end of 11, the place of the comment sign.
    std::size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word would begin, so "a#b" remains one word.
        if (ch == '#') break;
        starts.push_back(i);
        std::string word;
        if (ch == '"') {
            // There is no escape for a quote inside a quoted word. The word ends at the closing
            // quote even when no blank follows, so text directly after it begins a new word.
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "unclosed quote";
                return false;
            }
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    // The end may lie behind trailing blanks; rest() trims them.
    end = i;
    return true;
}

}  // namespace

ScriptDriver::ScriptDriver(Engine& engine, std::ostream& out, DriverHost host)
    : engine_(engine), host_(std::move(host)), output_(std::make_shared<Output>()) {
    output_->out = &out;
    // The sink holds its own share of the output and not the driver, so a log line that arrives
    // after the driver is destroyed finds a valid object with a null stream and writes nothing.
    engine_.log().addSink([output = output_](std::string_view text) {
        std::lock_guard lock(output->mutex);
        if (output->out) *output->out << "log: " << text << '\n';
    });
}

ScriptDriver::~ScriptDriver() {
    // Taking the lock waits for a log line being written. Once the pointer is null, the caller may
    // destroy the stream, although the log still holds the sink.
    std::lock_guard lock(output_->mutex);
    output_->out = nullptr;
}

void ScriptDriver::print(const std::string& line) {
    std::lock_guard lock(output_->mutex);
    // After the output has been detached, printing does nothing.
    if (output_->out) *output_->out << line << '\n';
}

// Returns 0 when the script ran and every expectation held, 1 when it ran but an expectation
// failed, and 2 when the script could not be read or a command could not run. A 2 ends the run at
// that line, whatever had failed before.
int ScriptDriver::run(std::istream& script, std::string_view scriptName) {
    failed_ = false;
    auto flush = [this] {
        std::lock_guard lock(output_->mutex);
        if (output_->out) output_->out->flush();
    };
    if (!script) {
        print(fmt::format("{}: cannot read the script", scriptName));
        flush();
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        // Counts blank and comment lines too, so the number in a message matches what an editor
        // shows.
        ++number;
        Command command;
        std::string error;
        std::size_t end = 0;
        if (!splitWords(line, command.words, command.starts, end, error)) {
            print(fmt::format("{}:{}: {}", scriptName, number, error));
            flush();
            return 2;
        }
        // Past this point there is at least one word, which execute() relies on when it reads the
        // first.
        if (command.words.empty()) continue;
        // Without a trailing comment, so that rest() never includes it.
        command.line = line.substr(0, end);
        try {
            // Anything derived from std::exception ends the run here, including errors thrown by
            // the engine during a step. A failed "expect" does not throw, so later lines still
            // run.
            execute(command);
        } catch (const std::exception& e) {
            print(fmt::format("{}:{}: {}", scriptName, number, e.what()));
            flush();
            return 2;
        }
        // Flushed after each command, so that a program reading the output can follow along and
        // the lines already printed survive a crash in a later command.
        flush();
        // The game asked to quit (an Exit handler, a closed window): the run ends here, as at
        // the end of the script, and nothing more is read or printed.
        if (engine_.quitRequested()) {
            std::lock_guard lock(output_->mutex);
            output_->out = nullptr;
            return failed_ ? 1 : 0;
        }
    }
    // getline also stops at a normal end of file; only bad() tells a read error from that. The
    // line that failed was never counted, hence the plus one.
    if (script.bad()) {
        print(fmt::format("{}:{}: cannot read the script", scriptName, number + 1));
        flush();
        return 2;
    }
    return failed_ ? 1 : 0;
}

namespace {

// The driver's reference, one row per form or group of forms: `help` prints it and the
// README's table is this table (a test holds the two together).
std::vector<DriverCommandHelp> makeHelp() {
    // The list of keys is taken from Settings, so a key added there appears in the help without a
    // change here.
    std::string settingKeys;
    for (std::string_view key : Settings::keys()) settingKeys += fmt::format("{}`{}`", settingKeys.empty() ? "" : ", ", key);
    return {
        {{"load SCENE"}, "switches to the scene now"},
        {{"frames N"}, "steps N frames of the fixed delta"},
        {{"seconds S"}, "steps frames until S seconds of unscaled time have passed"},
        {{"down WIDGET [POINTER]", "up WIDGET [POINTER]"}, "a finger (default 0) goes down or up at the widget's centre"},
        {{"click WIDGET"}, "the mouse presses at the centre, one frame, releases, one frame"},
        {{"drag WIDGET DX DY FRAMES"}, "a finger goes down at the centre, moves DX, DY pixels over FRAMES frames, lifts"},
        {{"key down KEY", "key up KEY"}, "holds or releases a key: Space, F, R, LeftShift, W, A, S, D, Up, Escape, ..."},
        {{"button down Jump", "button up Jump"}, "holds or releases a named input button"},
        {{"pad down BUTTON", "pad up BUTTON"},
         "holds or releases a game-pad button: A, B, X, Y, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight, "
         "LeftShoulder, ..."},
        {{"mouse capture on", "mouse capture off"}, "captures the mouse for mouse look, or lets it go"},
        {{"mouse move DX DY"}, "captured: relative motion of DX, DY pixels (DY up); free: moves the pointer"},
        {{"mouse down left|right", "mouse up left|right"}, "a mouse button; free, the left one is the mouse pointer on the controls"},
        {{"mouse wheel N"}, "N notches of the wheel (up positive)"},
        {{"call OBJECT CLASS.HANDLER [NUMBER]"}, "calls a described handler"},
        {{"set OBJECT CLASS.FIELD VALUE"}, "sets a described field (`3`, `true`, `1,2,3`, `HUD/Label`, text)"},
        {{"set pref KEY VALUE", "set timescale VALUE"}, "writes a saved integer, the global time scale"},
        {{"set setting KEY VALUE"},
         "changes a setting (`audio.master 0.5`, `look.invertY true`, `video.quality low`), applied at once"},
        {{"get OBJECT CLASS.FIELD"}, "prints `OBJECT CLASS.FIELD = VALUE`"},
        {{"get scene", "get timescale", "get time"}, "the running scene, the time scale, the game clock"},
        {{"get pref KEY"}, "a saved integer, or `absent`"},
        {{"get setting KEY"}, "a setting: " + settingKeys},
        {{"get active OBJECT"}, "whether the object is active in the hierarchy"},
        {{"get text WIDGET"}, "the Text on the widget or on its first child that has one"},
        {{"get interactable WIDGET"}, "whether its Button or Slider takes the player's input"},
        {{"get position OBJECT"}, "its world position `x,y,z`"},
        {{"get rotation OBJECT"},
         "the world Euler angles in degrees `x,y,z` of its camera (or of itself), pitch positive looking down as "
         "`face` takes it"},
        {{"get rect WIDGET"}, "where the widget is on the screen: `minX,minY,maxX,maxY` in pixels from the bottom-left"},
        {{"get textsize WIDGET"},
         "the height the letters of its Text (or its first child's) are drawn at, in points (CSS pixels in a browser), "
         "at least, where a larger text size finds no room"},
        {{"get focus"}, "the control the keyboard and pad focus is on, or `none`"},
        {{"get visible WIDGET"}, "whether it is active and not stepped aside for the captured mouse"},
        {{"get count CLASS"}, "the live components of that class (or family member) in the scene"},
        {{"get stats [FIGURE]"},
         "what the last rendered frame drew: `draws=N triangles=N instances=N culled=N` (draw calls, triangles, mesh "
         "instances, of the ground cover only the clumps that grow, and the meshes, terrain patches and shadows left "
         "out of the cameras' views); one figure alone "
         "with `draws`, `triangles`, `instances` or `culled`; all zero headless"},
        {{"get sight [OBJECT]"},
         "what a player could make out of it from the screen's camera: `seen METRES`, `out of view`, `too far "
         "METRES` (the fog, or the dark without night vision) or `hidden` (a ray meets something else first, or "
         "leaves, grass and reeds cover it); with no object, `range METRES`, how far the eye reaches now"},
        {{"get objects CLASS"}, "the paths of the live objects that carry CLASS, separated by blanks, or `none`"},
        {{"expect QUERY OP VALUE"},
         "any `get` query, `==` `!=` `<` `<=` `>` `>=`; prints `PASS ...` or `FAIL ... (got VALUE)`; numbers compare "
         "as numbers"},
        {{"teleport OBJECT X Y Z"},
         "moves the object; Y may be `ground` or `ground+H`: the terrain's surface there (H above it)"},
        {{"face OBJECT YAW PITCH"}, "turns the object's yaw and its camera's pitch (positive looks down)"},
        {{"aim OBJECT TARGET"}, "turns them so the camera looks at the centre of TARGET's colliders (or its position)"},
        {{"screenshot FILE"}, "saves the window's last frame (with `--window` only)"},
        {{"help [COMMAND]"}, "prints these commands, or those of one command word, and what they do"},
    };
}

std::string withoutBackticks(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch != '`') out += ch;
    return out;
}

// `text` wrapped at 100 columns, each line indented by `indent` blanks.
std::string wrapped(std::string_view text, std::size_t indent) {
    // The width includes the indent. A line of 95 characters still takes a word of 4, since 95 + 1
    // + 4 is 100, but a word of 5 goes to the next line.
    constexpr std::size_t kWidth = 100;
    std::string out, line(indent, ' ');
    bool empty = true;
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // The test for an empty line lets a word longer than the width stand on a line of its own
        // instead of producing blank lines before it.
        if (!empty && line.size() + 1 + word.size() > kWidth) {
            out += line + '\n';
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    return out + line + '\n';
}

}  // namespace

const std::vector<DriverCommandHelp>& driverCommandHelp() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<DriverCommandHelp> rows = makeHelp();
    return rows;
}

// An empty verb gives the whole reference and an unknown one gives an empty string, which the help
// command reports as an error.
std::string driverHelpText(std::string_view verb) {
    std::string out;
    for (const DriverCommandHelp& row : driverCommandHelp()) {
        bool shown = verb.empty();
        // The added blank makes the verb match as a whole first word: "down" finds "down WIDGET
        // [POINTER]" but not "mouse down left|right". One matching form shows its whole row, so
        // "help down" prints the "up" form as well.
        for (const std::string& form : row.forms)
            if (form == verb || form.rfind(std::string(verb) + " ", 0) == 0) shown = true;
        if (!shown) continue;
        for (const std::string& form : row.forms) out += form + '\n';
        out += wrapped(withoutBackticks(row.help), 4);
    }
    return out;
}

std::string driverHelpMarkdown() {
    auto cell = [](std::string_view text) {
        std::string out;
        // A bare vertical bar would end the table cell, so "left|right" is written with a
        // backslash before the bar, inside the backticks of a form too.
        for (char ch : text) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
        return out;
    };
    std::string out = "| command | what it does |\n| --- | --- |\n";
    for (const DriverCommandHelp& row : driverCommandHelp()) {
        std::string forms;
        for (const std::string& form : row.forms) forms += (forms.empty() ? "`" : ", `") + cell(form) + "`";
        out += "| " + forms + " | " + cell(row.help) + " |\n";
    }
    return out;
}

void ScriptDriver::execute(const Command& c) {
    using Run = void (ScriptDriver::*)(const Command&);
    // Several verbs share a handler, which looks at the first word again to tell them apart. A new
    // command needs a row here and one in makeHelp, or "help" will not know it.
    static constexpr std::pair<std::string_view, Run> kVerbs[] = {
        {"load", &ScriptDriver::load},       {"frames", &ScriptDriver::frames},   {"seconds", &ScriptDriver::seconds},
        {"down", &ScriptDriver::pointer},    {"up", &ScriptDriver::pointer},      {"click", &ScriptDriver::pointer},
        {"drag", &ScriptDriver::pointer},    {"key", &ScriptDriver::keyOrButton}, {"button", &ScriptDriver::keyOrButton},
        {"pad", &ScriptDriver::keyOrButton}, {"mouse", &ScriptDriver::mouse},     {"call", &ScriptDriver::call},
        {"set", &ScriptDriver::set},         {"get", &ScriptDriver::get},         {"expect", &ScriptDriver::expect},
        {"teleport", &ScriptDriver::teleport}, {"face", &ScriptDriver::face},     {"aim", &ScriptDriver::aim},
        {"screenshot", &ScriptDriver::screenshot}, {"help", &ScriptDriver::help},
    };
    for (const auto& [verb, run] : kVerbs)
        if (c.words[0] == verb) return (this->*run)(c);
    throw CommandError(fmt::format("unknown command '{}' (help lists them)", c.words[0]));
}

void ScriptDriver::load(const Command& c) {
    if (c.words.size() < 2) throw CommandError("usage: load SCENE");
    // The rest of the line is the name, so a scene name with blanks works without quotes.
    std::string name = c.rest(1);
    if (!engine_.loadSceneNow(name)) {
        const std::string message = fmt::format("cannot load scene '{}'", name);
        std::string details;
        for (std::string_view e : engine_.lastLoadErrors()) {
            // An engine error may begin with the very message thrown below; that start is cut off
            // so that it is not printed twice. Only the local view is shortened, not the engine's
            // stored text.
            if (e.rfind(message + ": ", 0) == 0) e.remove_prefix(message.size() + 2);
            details += fmt::format("\n  {}", e);
        }
        throw CommandError(message + (details.empty() ? "" : ":" + details));
    }
}

void ScriptDriver::frames(const Command& c) {
    if (c.words.size() != 2) throw CommandError("usage: frames N");
    long count = wholeArgument(c.words[1], "frames", 0);
    // The limit is 5,184,000 frames. It catches a mistyped count, which would otherwise look like
    // a hang.
    if (count > kMaxSteppedFrames)
        throw CommandError(fmt::format("frames {} is more than the {} a command may step", c.words[1], kMaxSteppedFrames));
    stepFrames(count);
}

void ScriptDriver::seconds(const Command& c) {
    if (c.words.size() != 2) throw CommandError("usage: seconds S");
    double s = numberArgument(c.words[1], "seconds");
    if (s < 0) throw CommandError(fmt::format("seconds cannot be negative, got '{}'", c.words[1]));
    // The conversion to frames, and the limit on them, are left to advanceSeconds, because they
    // depend on the frame delta.
    advanceSeconds(s);
}

void ScriptDriver::help(const Command& c) {
    if (c.words.size() > 2) throw CommandError("usage: help [COMMAND]");
    const std::string verb = c.words.size() == 2 ? c.words[1] : "";
    std::string text = driverHelpText(verb);
    // A known command has at least its form line, so empty text can only mean that no row matched.
    if (text.empty()) throw CommandError(fmt::format("unknown command '{}' (help lists them)", verb));
    // The text ends in a newline and print() adds its own; without this the output would have a
    // blank line. The check above ensures there is a character to remove.
    text.pop_back();
    print(text);
}

void ScriptDriver::stepFrames(long count) {
    // A quit is looked for before each frame, so a long step ends early. The calling command then
    // goes on with what remains of it, and run() ends the script once the command returns.
    for (long i = 0; i < count && !engine_.quitRequested(); ++i) {
        engine_.step(host_.frameDelta);
        // The hook is optional and runs once after each stepped frame, also for the frames that
        // clicks and drags step.
        if (host_.afterFrame) host_.afterFrame();
    }
}

void ScriptDriver::advanceSeconds(double seconds) {
    // The engine counts a long frame as at most kMaxFrameDelta; count what it counts.
    const double perFrame = std::min(double(host_.frameDelta), double(Engine::kMaxFrameDelta));
    // With a step of zero, the elapsed time in the loop below would never grow and the loop would
    // not end.
    if (perFrame <= 0) throw CommandError("the frame delta is zero, so time cannot pass");
    // A run that would step for hours is a mistake in the script or its --dt, not a plan.
    if (seconds / perFrame > double(kMaxSteppedFrames))
        throw CommandError(fmt::format("seconds {} at a frame delta of {} s would step {:.0f} frames, more than the {} a command may",
                                       formatFloat(float(seconds)), formatFloat(float(perFrame)), seconds / perFrame, kMaxSteppedFrames));
    double elapsed = 0;
    // The small slack absorbs rounding. A frame delta of 0.02 held in a float is slightly less
    // than 0.02, so 50 frames add up to about 0.99999998; without the slack, "seconds 1" would
    // step a 51st frame.
    while (elapsed + 1e-6 < seconds && !engine_.quitRequested()) {
        stepFrames(1);
        // The driver adds up the time itself instead of reading the game clock, so a changed time
        // scale does not alter how many frames are stepped.
        elapsed += perFrame;
    }
}

const ClassInfo& ScriptDriver::classNamed(std::string_view name) const {
    const ClassInfo* info = engine_.registry().find(name);
    if (!info) throw CommandError(fmt::format("unknown class '{}'", name));
    return *info;
}

namespace {

GameObject* firstActiveCarrying(Scene& scene, const ClassInfo& info) {
    // Takes the first match in scene order. Objects waiting to be destroyed are passed over, so
    // once the first match is on its way out the same reference moves on to the next.
    for (auto& o : scene.objects())
        if (!o->pendingDestroy() && o->activeInHierarchy() && o->getComponentOfClass(info)) return o.get();
    return nullptr;
}

// The object that `ref` names, or nullptr when it names nothing in the scene. Throws for a
// ref that cannot be understood at all.
GameObject* findObject(Engine& engine, std::string_view ref, const ClassInfo* commandClass, std::string& why) {
    // The form is told by the first character: "*" or "*CLASS" for the first active carrier,
    // "@CLASS.FIELD" for the object that a field refers to, anything else for a path or name. The
    // reason is filled in before each lookup and means something only when the result is null.
    Scene* scene = engine.scene();
    if (!scene) throw CommandError("no scene is running");
    if (ref.empty()) throw CommandError("an object is missing");
    if (ref == "*") {
        // A lone "*" borrows the class from the rest of the command, as in "get * CLASS.FIELD".
        // Commands that name no class pass null and end up here.
        if (!commandClass) throw CommandError("'*' needs a command that names a class; write *CLASS");
        why = fmt::format("no active object carries {}", commandClass->name);
        return firstActiveCarrying(*scene, *commandClass);
    }
    if (ref.front() == '*') {
        const ClassInfo* info = engine.registry().find(ref.substr(1));
        if (!info) throw CommandError(fmt::format("unknown class '{}'", ref.substr(1)));
        why = fmt::format("no active object carries {}", info->name);
        return firstActiveCarrying(*scene, *info);
    }
    if (ref.front() == '@') {
        std::size_t dot = ref.find('.');
        if (dot == std::string_view::npos) throw CommandError(fmt::format("expected @CLASS.FIELD, got '{}'", ref));
        std::string_view className = ref.substr(1, dot - 1), fieldName = ref.substr(dot + 1);
        const ClassInfo* info = engine.registry().find(className);
        if (!info) throw CommandError(fmt::format("unknown class '{}'", className));
        auto components = scene->allComponentsOf(*info);
        if (components.empty()) {
            why = fmt::format("no {} in scene '{}'", className, scene->name());
            return nullptr;
        }
        // Only the first component of the class is read, whichever object it sits on.
        Component& c = *components.front();
        // Looked up in the component's actual class, which may be a derived one, so fields that
        // exist only there can be named as well.
        const FieldInfo* field = c.classInfo().field(fieldName);
        if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
        // The printed form of an object field is its path, which is looked up again below. A field
        // that prints anything else is thus reported as naming no object in the scene.
        std::string path = field->print(c);
        if (path == "none") {
            why = fmt::format("{}.{} is none", className, fieldName);
            return nullptr;
        }
        why = fmt::format("{}.{} is '{}', which is not an object in the scene", className, fieldName, path);
        return scene->findByPath(path);
    }
    why = fmt::format("no object '{}' in scene '{}'", ref, scene->name());
    if (ref.find('/') != std::string_view::npos) {
        // A leading slash forces the lookup by path for an object whose path has no other slash:
        // "/HUD" is looked up as the path "HUD", plain "HUD" as a name.
        if (ref.front() == '/') ref.remove_prefix(1);
        return scene->findByPath(ref);
    }
    if (GameObject* active = scene->find(ref)) return active;
    // A switched-off object still answers by name (to switch it on, or to ask whether it is).
    for (auto& o : scene->objects())
        if (!o->pendingDestroy() && o->name == ref) return o.get();
    return nullptr;
}

}  // namespace

// For commands that cannot go on without the object: a missing one becomes an error with the
// reason found. "get active" and "get visible" call findObject directly instead, since for them a
// missing object is an answer.
GameObject& ScriptDriver::resolve(std::string_view ref, const ClassInfo* commandClass) {
    std::string why;
    GameObject* object = findObject(engine_, ref, commandClass, why);
    if (!object) throw CommandError(why);
    return *object;
}

Component& ScriptDriver::componentOf(GameObject& object, const ClassInfo& info, std::string_view ref) const {
    Component* c = object.getComponentOfClass(info);
    if (!c) {
        // When the reference was a name or a "*" form, the second message adds the path of the
        // object it led to, so the script's writer can see which one was picked.
        if (object.path() == ref) throw CommandError(fmt::format("'{}' has no {}", ref, info.name));
        throw CommandError(fmt::format("'{}' (object '{}') has no {}", ref, object.path(), info.name));
    }
    return *c;
}

namespace {

// "Class.member" split at the first dot.
std::pair<std::string, std::string> splitMember(std::string_view text, std::string_view what) {
    // Both sides must be non-empty, so ".x" and "A." are refused. Only the first dot splits:
    // "A.b.c" gives "A" and "b.c".
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
        throw CommandError(fmt::format("expected CLASS.{}, got '{}'", what, text));
    return {std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))};
}

}  // namespace

void ScriptDriver::pointer(const Command& c) {
    const std::string& verb = c.words[0];
    const std::size_t n = c.words.size();
    // The counts are checked before any word past the first is read, so the indexing below stays
    // within the list.
    if ((verb == "down" || verb == "up") && (n < 2 || n > 3)) throw CommandError(fmt::format("usage: {} WIDGET [POINTER]", verb));
    if (verb == "click" && n != 2) throw CommandError("usage: click WIDGET");
    if (verb == "drag" && n != 5) throw CommandError("usage: drag WIDGET DX DY FRAMES");

    GameObject& widget = resolve(c.words[1]);
    auto* rect = widget.getComponent<RectTransform>();
    if (!rect) throw CommandError(fmt::format("'{}' is not a widget (it has no RectTransform)", c.words[1]));
    // Taken once, before any frame is stepped. If the widget moves while pressed, the release
    // still happens at the old point.
    const vec2 centre = rect->screenRect().center();
    Input& input = engine_.input();

    if (verb == "down" || verb == "up") {
        int id = 0;
        if (n == 3) {
            // Range first: converting a double beyond int range is undefined.
            double v = numberArgument(c.words[2], "the pointer id");
            if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
                throw CommandError(fmt::format("expected a whole pointer id, got '{}'", c.words[2]));
            id = int(v);
        }
        // Neither form steps a frame, so a script can put down several fingers with different ids
        // before the game sees any of them.
        if (verb == "down") input.pointerDown(id, centre);
        else input.pointerUp(id, centre);
    } else if (verb == "click") {
        input.pointerDown(kMousePointer, centre);
        // The frame between press and release lets the game see the button held; both within one
        // frame could go unnoticed. The frame after the release lets the click take effect before
        // the next command.
        stepFrames(1);
        input.pointerUp(kMousePointer, centre);
        stepFrames(1);
    } else {
        // The numbers are parsed before the finger goes down, so a bad argument does not leave it
        // pressed.
        const vec2 delta{floatArgument(c.words[2], "DX"), floatArgument(c.words[3], "DY")};
        const long frames = wholeArgument(c.words[4], "FRAMES", 1);
        input.pointerDown(0, centre);
        stepFrames(1);
        for (long i = 1; i <= frames; ++i) {
            // Each position is worked out from the start and not added to the last, so rounding
            // does not pile up. A DX of 100 over 4 frames gives 25, 50, 75 and 100. The whole
            // command steps FRAMES + 2 frames.
            input.pointerMove(0, centre + delta * (float(i) / float(frames)));
            stepFrames(1);
        }
        input.pointerUp(0, centre + delta);
        stepFrames(1);
    }
}

void ScriptDriver::keyOrButton(const Command& c) {
    const std::string& verb = c.words[0];
    if (c.words.size() != 3 || (c.words[1] != "down" && c.words[1] != "up"))
        throw CommandError(fmt::format("usage: {} down|up {}", verb, verb == "key" ? "KEY" : verb == "pad" ? "BUTTON" : "NAME"));
    // The state lasts until the script sends the matching "up"; nothing here releases it by
    // itself.
    const bool held = c.words[1] == "down";
    if (verb == "key") {
        Key k = keyFromName(c.words[2]);
        if (k == Key::Unknown) throw CommandError(fmt::format("unknown key '{}'", c.words[2]));
        engine_.input().setKey(k, held);
    } else if (verb == "pad") {
        PadButton b = padButtonFromName(c.words[2]);
        // Count, the enumerator that is no real button, is how the lookup reports an unknown name.
        if (b == PadButton::Count)
            throw CommandError(fmt::format("unknown pad button '{}' (A, B, X, Y, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight, ...)", c.words[2]));
        engine_.input().setPadButton(b, held);
    } else {
        // Button names are handed on unchecked, unlike keys and pad buttons, so a misspelt one
        // raises no error in the driver.
        engine_.input().setButton(c.words[2], held);
    }
}

void ScriptDriver::mouse(const Command& c) {
    const std::size_t n = c.words.size();
    const std::string usage =
        "usage: mouse capture on|off, mouse move DX DY, mouse down|up left|right, mouse wheel N";
    if (n < 2) throw CommandError(usage);
    Input& input = engine_.input();
    const std::string& what = c.words[1];
    if (what == "capture") {
        if (n != 3 || (c.words[2] != "on" && c.words[2] != "off")) throw CommandError("usage: mouse capture on|off");
        input.setPointerCaptured(c.words[2] == "on");
    } else if (what == "move") {
        if (n != 4) throw CommandError("usage: mouse move DX DY");
        const vec2 delta{float(numberArgument(c.words[2], "DX")), float(numberArgument(c.words[3], "DY"))};
        // Captured, the mouse only reports motion; free, it moves the pointer over the screen.
        if (input.pointerCaptured()) input.addMouseMotion(delta);
        else input.pointerMove(kMousePointer, input.mousePosition() + delta);
    } else if (what == "down" || what == "up") {
        if (n != 3 || (c.words[2] != "left" && c.words[2] != "right"))
            throw CommandError(fmt::format("usage: mouse {} left|right", what));
        input.mousePress(c.words[2] == "left" ? MouseButton::Left : MouseButton::Right, what == "down");
    } else if (what == "wheel") {
        if (n != 3) throw CommandError("usage: mouse wheel N");
        input.addMouseWheel(float(numberArgument(c.words[2], "the wheel steps")));
    } else {
        throw CommandError(usage);
    }
}

void ScriptDriver::call(const Command& c) {
    if (c.words.size() < 3 || c.words.size() > 4) throw CommandError("usage: call OBJECT CLASS.HANDLER [NUMBER]");
    auto [className, handlerName] = splitMember(c.words[2], "HANDLER");
    // The class is found before the object, because a lone "*" needs it to choose the object.
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(c.words[1], &info), info, c.words[1]);
    // The component may be of a class derived from the named one, so its own class is asked first
    // and the named class is the fallback.
    const HandlerInfo* handler = component.classInfo().handler(handlerName);
    if (!handler) handler = info.handler(handlerName);
    if (!handler) throw CommandError(fmt::format("{} has no handler '{}'", className, handlerName));
    float arg = 0;
    if (c.words.size() == 4) {
        // A mismatch is refused both ways: a number for a handler that takes none, and a missing
        // number for one that needs it.
        if (!handler->takesFloat) throw CommandError(fmt::format("{}.{} takes no argument", className, handlerName));
        arg = floatArgument(c.words[3], "the handler's argument");
    } else if (handler->takesFloat) {
        throw CommandError(fmt::format("{}.{} takes a number", className, handlerName));
    }
    // Runs at once, outside any frame, so its effects are there for the next command without a
    // step.
    handler->invoke(component, arg);
}

void ScriptDriver::set(const Command& c) {
    const std::size_t n = c.words.size();
    // The words "pref", "setting" and "timescale" are taken before any object is looked for. An
    // object with such a name can be reached with a leading slash, as in "/pref".
    if (n >= 2 && c.words[1] == "pref") {
        if (n != 4) throw CommandError("usage: set pref KEY VALUE");
        double v = numberArgument(c.words[3], "the preference");
        // Checked as a double because the cast to 32 bits is undefined for values outside that
        // range.
        if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
            throw CommandError(fmt::format("a preference is a 32-bit whole number, got '{}'", c.words[3]));
        engine_.prefs().setInt(c.words[2], std::int32_t(v));
        return;
    }
    if (n >= 2 && c.words[1] == "setting") {
        if (n < 4) throw CommandError("usage: set setting KEY VALUE");
        std::string error;
        // The value is the rest of the line, so it may hold blanks. The settings judge the key and
        // the value and supply the error text.
        if (!engine_.settings().set(c.words[2], c.rest(3), error)) throw CommandError(error);
        return;
    }
    if (n >= 2 && c.words[1] == "timescale") {
        if (n != 3) throw CommandError("usage: set timescale VALUE");
        const float scale = floatArgument(c.words[2], "the time scale");
        // Both ends are allowed; a scale of 0 is valid.
        if (!(scale >= 0 && scale <= Engine::kMaxTimeScale))
            throw CommandError(fmt::format("the time scale goes from 0 to {}, not '{}'", formatFloat(Engine::kMaxTimeScale), c.words[2]));
        engine_.setTimeScale(scale);
        return;
    }
    if (n < 4) throw CommandError("usage: set OBJECT CLASS.FIELD VALUE");
    auto [className, fieldName] = splitMember(c.words[2], "FIELD");
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(c.words[1], &info), info, c.words[1]);
    // The same order as for handlers: the component's actual class first, then the class that was
    // named.
    const FieldInfo* field = component.classInfo().field(fieldName);
    if (!field) field = info.field(fieldName);
    if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
    Scene* scene = engine_.scene();
    FieldContext context;
    context.engine = &engine_;
    // Lets a field that refers to another object turn the written path into one. The scene cannot
    // be null here, since resolve() above throws when none is running.
    context.resolve = [scene](std::string_view path) { return scene->find(path); };
    const std::string value = c.rest(3);
    try {
        // A text field takes the words as written, even when they look like a number.
        field->read(component, field->typeName == "text" ? nlohmann::json(value) : jsonFromText(value), context);
        component.transform().placed();  // the field may be one that places the object (a collider's centre)
    } catch (const FieldError& e) {
        // Only field errors are reworded, to add the field, its type and the value. Other
        // exceptions pass through to run() as they are.
        throw CommandError(fmt::format("cannot set {}.{} ({}) to '{}': {}", className, fieldName, field->typeName, value, e.what()));
    }
}

// Answers a query as a label and a text value, for "get" to print and "expect" to compare. The
// fixed words are tried first, and what is left is read as OBJECT CLASS.FIELD.
ScriptDriver::QueryResult ScriptDriver::query(const std::vector<std::string>& w) {
    if (w.empty()) throw CommandError("a query is missing");
    const std::string& kind = w[0];
    // The count includes the query word itself, so "pref KEY" needs 2.
    auto needs = [&](std::size_t count, std::string_view usage) {
        if (w.size() != count) throw CommandError(fmt::format("usage: get {}", usage));
    };
    if (kind == "scene") {
        needs(1, "scene");
        return {"scene", engine_.scene() ? engine_.scene()->name() : "none"};
    }
    if (kind == "timescale") {
        needs(1, "timescale");
        return {"timescale", formatFloat(engine_.timeScale())};
    }
    if (kind == "time") {
        needs(1, "time");
        return {"time", formatFloat(engine_.time())};
    }
    if (kind == "pref") {
        needs(2, "pref KEY");
        const Prefs& prefs = engine_.prefs();
        // A key never written reads "absent" and not 0, so a script can tell it from a stored
        // zero.
        return {"pref " + w[1], prefs.hasKey(w[1]) ? std::to_string(prefs.getInt(w[1])) : "absent"};
    }
    if (kind == "stats") {
        // All four figures, or one of them as a number for expect.
        if (w.size() > 2) throw CommandError("usage: get stats [draws|triangles|instances|culled]");
        const RenderStats& s = engine_.renderStats();
        if (w.size() == 1)
            return {"stats", fmt::format("draws={} triangles={} instances={} culled={}", s.draws, s.triangles, s.instances, s.culled)};
        const std::pair<const char*, long> figures[] = {{"draws", s.draws}, {"triangles", s.triangles}, {"instances", s.instances}, {"culled", s.culled}};
        for (auto& [name, value] : figures)
            if (w[1] == name) return {"stats " + w[1], std::to_string(value)};
        throw CommandError(fmt::format("get stats: no figure '{}' (draws, triangles, instances or culled)", w[1]));
    }
    if (kind == "setting") {
        needs(2, "setting KEY");
        std::string value;
        if (!engine_.settings().get(w[1], value)) {
            std::string error;
            engine_.settings().set(w[1], "", error);  // names the keys there are
            throw CommandError(error);
        }
        return {"setting " + w[1], value};
    }
    if (kind == "focus") {
        needs(1, "focus");
        // The loop does not stop at the first hit: if several controls were marked as focused, the
        // last in scene order would be reported.
        std::string at = "none";
        if (Scene* scene = engine_.scene())
            for (auto& o : scene->objects()) {
                auto* button = o->getComponent<Button>();
                auto* slider = o->getComponent<Slider>();
                if ((button && button->focused) || (slider && slider->focused)) at = o->path();
            }
        return {"focus", at};
    }
    if (kind == "visible") {
        needs(2, "visible WIDGET");
        std::string why;
        // An object that is not there makes the answer "false" and the script goes on. A reference
        // that cannot be understood, such as an unknown class after "*", still stops it.
        GameObject* object = findObject(engine_, w[1], nullptr, why);
        auto* rect = object ? object->getComponent<RectTransform>() : nullptr;
        // Being hidden is asked of the RectTransform; an object without one is judged by its
        // active state alone.
        return {"visible " + w[1], object && object->activeInHierarchy() && !(rect && rect->hiddenInHierarchy()) ? "true" : "false"};
    }
    if (kind == "sight") {
        // Lets a bot find animals by looking, as a person must.
        if (w.size() > 2) throw CommandError("usage: get sight [OBJECT]");
        if (!host_.sight) throw CommandError("get sight needs the game's cameras and physics");
        // Null asks for how far the eye reaches instead of for one object.
        if (w.size() == 1) return {"sight", host_.sight(nullptr)};
        return {"sight " + w[1], host_.sight(&resolve(w[1]))};
    }
    if (kind == "rotation") {
        needs(2, "rotation OBJECT");
        GameObject& object = resolve(w[1]);
        GameObject* camera = firstCamera(object);
        vec3 angles = (camera ? *camera : object).transform.eulerAngles();
        // Pitch reads as face takes it: -180..180, positive looking down.
        for (int i = 0; i < 3; ++i)
            if (angles[i] > 180) angles[i] -= 360;
        return {"rotation " + w[1], formatVec3(angles)};
    }
    if (kind == "count") {
        needs(2, "count CLASS");
        const ClassInfo& info = classNamed(w[1]);
        Scene* scene = engine_.scene();
        return {"count " + w[1], std::to_string(scene ? scene->allComponentsOf(info).size() : 0)};
    }
    if (kind == "objects") {
        // Lets a bot find what to hunt without reading scene files.
        needs(2, "objects CLASS");
        const ClassInfo& info = classNamed(w[1]);
        std::string paths;
        if (Scene* scene = engine_.scene()) {
            GameObject* last = nullptr;
            for (Component* c : scene->allComponentsOf(info)) {
                // Lists an object with several matching components once. It compares with the
                // previous object only, so it counts on the components of one object following
                // each other in the list.
                if (&c->object() == last) continue;
                last = &c->object();
                if (!paths.empty()) paths += ' ';
                paths += last->path();
            }
        }
        return {"objects " + w[1], paths.empty() ? "none" : paths};
    }
    if (kind == "active") {
        needs(2, "active OBJECT");
        std::string why;
        GameObject* object = findObject(engine_, w[1], nullptr, why);
        // A destroyed or unknown object reads "false" here, which lets a script wait for something
        // to disappear.
        return {"active " + w[1], object && object->activeInHierarchy() ? "true" : "false"};
    }
    if (kind == "text") {
        needs(2, "text WIDGET");
        GameObject& object = resolve(w[1]);
        auto* text = object.getComponentInChildren<Text>();
        if (!text) throw CommandError(fmt::format("'{}' has no Text, nor has any of its children", w[1]));
        return {"text " + w[1], text->text};
    }
    if (kind == "interactable") {
        needs(2, "interactable WIDGET");
        GameObject& object = resolve(w[1]);
        // A Button is preferred when the widget carries both.
        if (auto* button = object.getComponent<Button>()) return {"interactable " + w[1], button->interactable ? "true" : "false"};
        if (auto* slider = object.getComponent<Slider>()) return {"interactable " + w[1], slider->interactable ? "true" : "false"};
        throw CommandError(fmt::format("'{}' has no Button or Slider", w[1]));
    }
    if (kind == "rect") {
        // Where a widget is on the screen (min x, min y, max x, max y in pixels), so that a test
        // outside the game (a browser's touch events) can aim at it.
        needs(2, "rect WIDGET");
        GameObject& object = resolve(w[1]);
        auto* rect = object.getComponent<RectTransform>();
        if (!rect) throw CommandError(fmt::format("'{}' is not a widget (it has no RectTransform)", w[1]));
        ScreenRect r = rect->screenRect();
        return {"rect " + w[1], fmt::format("{},{},{},{}", formatFloat(r.min.x), formatFloat(r.min.y), formatFloat(r.max.x),
                                            formatFloat(r.max.y))};
    }
    if (kind == "textsize") {
        // What a player reads: the screen's pixels per point turn the drawn height into the size
        // a phone's browser (three pixels a point) shows it at.
        needs(2, "textsize WIDGET");
        GameObject& object = resolve(w[1]);
        const Text* text = object.getComponent<Text>();
        // The widget's own Text comes first, then that of the first direct child that has one;
        // deeper descendants are not searched.
        for (GameObject* child : object.children())
            if (!text) text = child->getComponent<Text>();
        if (!text) throw CommandError(fmt::format("'{}' has no Text", w[1]));
        // Rounded to hundredths by scaling up and down again: 12.3456 becomes 1234.56, then 1235,
        // then 12.35.
        return {"textsize " + w[1], formatFloat(std::round(baseTextPixelSize(*text) / engine_.input().pixelsPerPoint() * 100) / 100)};
    }
    if (kind == "position") {
        needs(2, "position OBJECT");
        return {"position " + w[1], formatVec3(resolve(w[1]).transform.position())};
    }
    // No fixed word matched, so a misspelt query such as "get scenes" ends in this usage message.
    if (w.size() != 2) throw CommandError("usage: get OBJECT CLASS.FIELD");
    auto [className, fieldName] = splitMember(w[1], "FIELD");
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(w[0], &info), info, w[0]);
    const FieldInfo* field = component.classInfo().field(fieldName);
    if (!field) field = info.field(fieldName);
    if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
    return {w[0] + " " + w[1], field->print(component)};
}

void ScriptDriver::get(const Command& c) {
    // Drops the verb itself. A bare "get" passes an empty list, which query() refuses.
    QueryResult r = query({c.words.begin() + 1, c.words.end()});
    print(r.label + " = " + r.value);
}

void ScriptDriver::expect(const Command& c) {
    // The query runs up to the operator; the expected value is the rest of the line.
    // "expect get scene == X" reads as "expect scene == X".
    const std::size_t first = c.words.size() > 2 && c.words[1] == "get" ? 2 : 1;
    // Stops at the first operator, so the expected text may itself contain words like "==" or "<".
    std::size_t op = first;
    while (op < c.words.size() && !isOperator(c.words[op])) ++op;
    // Needs a query before the operator and a word after it. To compare with an empty text, a
    // script writes "" as the value.
    if (op == first || op + 1 >= c.words.size()) throw CommandError("usage: expect QUERY OP VALUE (OP is == != < <= > >=)");
    QueryResult r = query({c.words.begin() + long(first), c.words.begin() + long(op)});
    const std::string& oper = c.words[op];
    const std::string want = c.rest(op + 1);

    bool pass;
    double gotNumber, wantNumber;
    std::vector<double> gotList, wantList;
    const bool ordering = oper != "==" && oper != "!=";
    // Numbers are tried first, so "3" equals "3.0" although the texts differ. Next come lists,
    // where "1,2,3" equals "1.0,2.0,3.0", and last plain text.
    if (parseNumber(r.value, gotNumber) && parseNumber(want, wantNumber)) {
        pass = compareNumbers(gotNumber, oper, wantNumber);
    } else if (!ordering && parseNumberList(r.value, gotList) && parseNumberList(want, wantList)) {
        // The right side is true for "==" and false for "!=", so one line serves both: for "!=",
        // unequal lists give false == false, which passes.
        pass = (gotList == wantList) == (oper == "==");
    } else if (!ordering) {
        pass = (r.value == want) == (oper == "==");
    } else if (!parseNumber(want, wantNumber)) {
        // Ordering against a word is a mistake in the script and stops it, whereas a game value
        // that is not a number only fails the expectation.
        throw CommandError(fmt::format("'{}' compares numbers, and '{}' is not one", oper, want));
    } else {
        pass = false;  // a value that is not a number is never less or greater than one
    }
    std::string line = fmt::format("{} {} {} {}", pass ? "PASS" : "FAIL", r.label, oper, want);
    if (!pass) {
        line += fmt::format(" (got {})", r.value);
        // Only remembered, so the remaining lines still run; run() returns 1 at the end.
        failed_ = true;
    }
    print(line);
}

void ScriptDriver::reactivate(GameObject& object) {
    // The list is made before any call, so the same components get both calls even if onDisable
    // changes what is enabled. It covers the object's own components, not those of its children.
    std::vector<Component*> live;
    for (auto& c : object.components())
        if (c->isActiveAndEnabled()) live.push_back(c.get());
    // All are disabled before the first is enabled again. Components that read the object's place
    // in onEnable thereby pick up the new one after a move or turn.
    for (Component* c : live) c->onDisable();
    for (Component* c : live) c->onEnable();
}

void ScriptDriver::turnTowards(GameObject& object, float yaw, float pitch) {
    GameObject* camera = firstCamera(object);
    // With no separate camera, one transform has to take both angles.
    if (!camera || camera == &object) {
        object.transform.setEulerAngles({pitch, yaw, 0});
        return;
    }
    // With a camera below it, the body takes only the yaw and stays upright, and any earlier pitch
    // or roll of the body is cleared.
    object.transform.setEulerAngles({0, yaw, 0});
    // Replaces the camera's whole local rotation, so a sideways turn it had relative to its parent
    // is lost; otherwise it would add to the yaw.
    camera->transform.setLocalRotation(quatFromEuler({pitch, 0, 0}));
}

void ScriptDriver::teleport(const Command& c) {
    if (c.words.size() != 5) throw CommandError("usage: teleport OBJECT X Y Z");
    GameObject& object = resolve(c.words[1]);
    // The height is filled in below, because on the ground it depends on X and Z.
    vec3 p{floatArgument(c.words[2], "X"), 0, floatArgument(c.words[4], "Z")};
    // "ground" or "ground+H": on the terrain's surface (H above it), wherever the hills are.
    const std::string& y = c.words[3];
    if (y.rfind("ground", 0) == 0) {
        // "ground" has 6 letters, so the plus sign is at index 6 and the number starts at 7:
        // "ground+2.5" gives 2.5, plain "ground" gives 0.
        float above = y.size() > 6 && y[6] == '+' ? floatArgument(y.substr(7), "Y") : 0.0f;
        // Refuses what merely begins with the word, such as "grounds" or "ground-1".
        if (y.size() > 6 && y[6] != '+') throw CommandError(fmt::format("Y: expected a number, ground or ground+H, got '{}'", y));
        Terrain* terrain = nullptr;
        // With several active terrains, the last in the list is used, wherever the point lies.
        for (Terrain* t : engine_.scene()->allComponentsOf<Terrain>())
            if (t->isActiveAndEnabled()) terrain = t;
        if (!terrain) throw CommandError("teleport: Y is ground, but the scene has no terrain");
        p.y = terrain->heightAt(p.x, p.z) + above;
    } else {
        p.y = floatArgument(y, "Y");
    }
    object.transform.setPosition(p);
    // Must come after the new position is set, so that onEnable already sees it.
    reactivate(object);
}

void ScriptDriver::face(const Command& c) {
    if (c.words.size() != 4) throw CommandError("usage: face OBJECT YAW PITCH");
    GameObject& object = resolve(c.words[1]);
    // Both numbers are parsed before the call, so a bad pitch leaves the yaw unchanged.
    turnTowards(object, floatArgument(c.words[2], "YAW"), floatArgument(c.words[3], "PITCH"));
    reactivate(object);
}

void ScriptDriver::aim(const Command& c) {
    if (c.words.size() != 3) throw CommandError("usage: aim OBJECT TARGET");
    GameObject& object = resolve(c.words[1]);
    GameObject& target = resolve(c.words[2]);
    // Taken once, before turning, so both passes aim at the same point even if the target is part
    // of the object being turned.
    const vec3 point = aimPoint(target);
    GameObject* camera = firstCamera(object);
    // Directions are measured from the camera and not from the body's pivot, which may be at
    // another height.
    GameObject& eye = camera ? *camera : object;
    // Turning moves an off-centre camera a little; a second pass settles it.
    for (int pass = 0; pass < 2; ++pass) {
        vec3 d = point - eye.transform.position();
        float flat = std::sqrt(d.x * d.x + d.z * d.z);
        // With no distance there is no direction to turn to. A target straight above or below is
        // fine, as the height alone is enough.
        if (flat < 1e-6f && std::abs(d.y) < 1e-6f) throw CommandError(fmt::format("'{}' is where the camera is", c.words[2]));
        // Yaw 0 looks along +z and 90 along +x, hence x before z.
        float yaw = glm::degrees(std::atan2(d.x, d.z));
        // The minus makes looking down positive: a target 10 metres away and 10 lower gives
        // atan2(10, 10), a pitch of 45.
        float pitch = glm::degrees(std::atan2(-d.y, flat));
        turnTowards(object, yaw, pitch);
    }
    reactivate(object);
}

void ScriptDriver::screenshot(const Command& c) {
    if (c.words.size() < 2) throw CommandError("usage: screenshot FILE");
    // The host leaves this callback empty when it has no window to take a picture of.
    if (!host_.screenshot) throw CommandError("screenshot needs a window: run with --window");
    std::string error;
    // The rest of the line is the file name, so a path with blanks needs no quotes.
    std::string file = c.rest(1);
    if (!host_.screenshot(file, error)) throw CommandError(fmt::format("cannot save screenshot '{}': {}", file, error));
}

}  // namespace ws
