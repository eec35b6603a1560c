// The action map (names to bindings, held and pressed, rebinding) and the settings file
// (every entry on its own: a damaged one falls back alone, with one log line).
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ui/actions.h"
#include "engine/core/log.h"
#include "engine/save/settings.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

// Checks key bindings and stored settings through their public calls, comparing description
// strings, error lists and log lines with the exact text expected. Binding tests build an
// ActionMap from JSON text, feed an Input and call beginFrame() before asking what is held or
// pressed. File tests write settings.json into a scratch folder, let Settings::open() read it and
// pass its bindings on to the ActionMap given, then look at values, log and folder. A change made
// in memory by set() has to go through save() before a second Settings object can read it back.
ActionMap mapOf(const char* text, std::vector<std::string>* errorsOut = nullptr) {
    ActionMap map;
    std::vector<std::string> errors;
    // Malformed text makes parse() throw, so the errors gathered here are about content, not
    // syntax. A caller that passes no errorsOut does not see them.
    map.load(nlohmann::json::parse(text), "actions.json", errors);
    // Assignment replaces what the caller's list held, so one vector can serve several calls: the
    // test below goes from 4 errors to 1, not to 5.
    if (errorsOut) *errorsOut = errors;
    return map;
}

// No input is shared between these actions, so a swap happens only when a test asks for one.
// Descriptions list keys, then pad, then mouse: Fire reads "F, RT, L-click".
const char* kActions = R"({"actions": {
    "Fire": {"keys": ["F"], "pad": ["RightTrigger"], "mouse": ["Left"]},
    "Scope": {"keys": ["Q"], "mouse": ["Right"]},
    "Pause": {"keys": ["Escape"], "pad": ["Start"]}}})";

TEST(ActionMap, BadEntriesAreNamedAndLeftOutTheRestLoads) {
    std::vector<std::string> errors;
    ActionMap map = mapOf(R"({"actions": {"Fire": {"keys": ["F", "Fx"], "pad": ["Trigger"], "feet": []},
                                          "Jump": {"keys": "Space"}, "Scope": {"mouse": ["Left"]}}})", &errors);
    ASSERT_EQ(errors.size(), 4u);
    // The expected order is not that of the text: 'feet' is written last in Fire yet reported
    // first. nlohmann::json keeps object members sorted by name, so the written order is gone once
    // the text is parsed.
    EXPECT_EQ(errors[0], "actions.json: actions.Fire: unknown entry 'feet' (expected keys, pad, mouse)");
    EXPECT_EQ(errors[1], "actions.json: actions.Fire.keys[1]: unknown key 'Fx'");
    EXPECT_EQ(errors[2], "actions.json: actions.Fire.pad[0]: unknown pad button 'Trigger'");
    EXPECT_EQ(errors[3], "actions.json: actions.Jump.keys: expected a list of names");
    // F survives although its neighbour in the same list was refused: load() drops single names,
    // while applyChangedBindings() drops a whole entry for one bad name.
    EXPECT_EQ(map.describe(map.find("Fire")), "F");
    EXPECT_EQ(map.describe(map.find("Scope")), "L-click");
    EXPECT_EQ(map.find("Nothing"), kNoAction);

    // An array at the top level has to come back as one error, not as an exception.
    mapOf(R"([1, 2])", &errors);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(ActionMap, HeldByAnyInputPressedOnlyOnItsFirstFrameMouseOnlyWhileCaptured) {
    ActionMap map = mapOf(kActions);
    const ActionId fire = map.find("Fire");
    Input in;
    in.mousePress(MouseButton::Left, true);  // free mouse: a finger on the controls, not Fire
    in.beginFrame();
    EXPECT_FALSE(map.held(in, fire));
    // Let go before capture starts, so that the next press is a new one made under capture and not
    // a button that was already down.
    in.mousePress(MouseButton::Left, false);
    in.setPointerCaptured(true);
    in.mousePress(MouseButton::Left, true);
    in.beginFrame();
    EXPECT_TRUE(map.held(in, fire));
    EXPECT_TRUE(map.pressed(in, fire));
    in.setKey(Key::F, true);  // a second input joining a held action is no new press
    in.beginFrame();
    EXPECT_TRUE(map.held(in, fire));
    EXPECT_FALSE(map.pressed(in, fire));
    in.mousePress(MouseButton::Left, false);
    in.setKey(Key::F, false);
    in.setPadButton(PadButton::RightTrigger, true);
    in.beginFrame();
    // Fire was held in the frame before, yet this counts as a new press: mouse and F went up and
    // the trigger went down within one frame, so no input stayed down across it. When F joined
    // above, the mouse button did stay down.
    EXPECT_TRUE(map.pressed(in, fire));
    // find() returns kNoAction for an unknown name, so held() has to accept it and answer false.
    EXPECT_FALSE(map.held(in, kNoAction));
}

// Jump and Run are actions like the rest: the shipped map gives them today's keys and buttons,
// and a named button of the action's name (the driver's `button down Jump`) holds it too.
TEST(ActionMap, ShippedJumpAndRunHoldOnTheirKeysPadButtonsAndTheirOwnName) {
    std::ifstream in(fs::path(WS_CONTENT_DIR) / "input" / "actions.json");
    std::vector<std::string> errors;
    ActionMap map;
    map.load(nlohmann::json::parse(in), "actions.json", errors);
    // front() is evaluated only when the check fails, which is when the list has an element to
    // show.
    ASSERT_TRUE(errors.empty()) << errors.front();
    struct Case {
        const char* what;
        const char* action;
        // The flag is true to press and false to let go, so one function drives both halves of a
        // case. The lambdas below capture nothing, which lets them convert to this plain pointer.
        void (*press)(Input&, bool);
    };
    const Case cases[] = {
        {"Space", "Jump", [](Input& i, bool h) { i.setKey(Key::Space, h); }},
        {"pad A", "Jump", [](Input& i, bool h) { i.setPadButton(PadButton::A, h); }},
        {"the button named Jump", "Jump", [](Input& i, bool h) { i.setButton("Jump", h); }},
        {"left Shift", "Run", [](Input& i, bool h) { i.setKey(Key::LeftShift, h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActionId id = map.find(c.action);
        ASSERT_NE(id, kNoAction);
        // A new Input for each case, so a key left down by one cannot hold the action in the next.
        Input input;
        c.press(input, true);
        input.beginFrame();
        EXPECT_TRUE(map.held(input, id));
        EXPECT_TRUE(map.pressed(input, id));
        // A second frame with no change in input: the action stays held, but its press is over.
        input.beginFrame();
        EXPECT_TRUE(map.held(input, id));
        EXPECT_FALSE(map.pressed(input, id));
        c.press(input, false);
        input.beginFrame();
        EXPECT_FALSE(map.held(input, id));
    }
    // The button named Jump held the action above but is not a binding, so the description leaves
    // it out.
    EXPECT_EQ(map.describe(map.find("Jump")), "Space, pad A");
    EXPECT_EQ(map.describe(map.find("Run")), "LeftShift");
}

// Rebinding never locks a player out: a key or button another action of the same context
// holds is swapped and said so, the menus keep theirs whatever play takes (pad A fires in play
// and still presses in the menus), the walking keys cannot be taken, and a save that broke
// these (an older version's) is put right as it loads.
TEST(ActionMap, RebindingSwapsWithinPlayOrTheMenusAndNeverLocksAPlayerOut) {
    std::ifstream file(std::string(WS_CONTENT_DIR) + "/input/actions.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string shipped = text.str();
    struct Case {
        const char* action;
        // Key::Unknown marks a pad case, and the pad button is then the one used. Key cases fill
        // pad with PadButton::Count, which is not read.
        Key key;
        PadButton pad;
        const char* told;
        std::vector<std::pair<const char*, const char*>> after;  // action: its binding then
    };
    // In the first row Fire takes pad A and Jump gets the RT that Fire gave up, while MenuPress
    // keeps its own pad A. The W row is refused, so Fire stays as shipped. J was free, so Run
    // takes it with nothing to tell.
    const Case cases[] = {
        {"Fire", Key::Unknown, PadButton::A, "pad A moved from Jump to Fire; Jump now has RT",
         {{"Fire", "F, pad A, L-click"}, {"Jump", "Space, RT"}, {"MenuPress", "Enter, Space, pad A"}}},
        {"Fire", Key::W, PadButton::Count, "W walks or looks; choose another key", {{"Fire", "F, RT, L-click"}, {"MenuUp", "Up, W, D-pad up"}}},
        {"Reload", Key::Space, PadButton::Count, "Space moved from Jump to Reload; Jump now has R",
         {{"Reload", "Space, pad X"}, {"Jump", "R, pad A"}, {"MenuPress", "Enter, Space, pad A"}}},
        {"MenuPress", Key::Unknown, PadButton::B, "pad B moved from MenuBack to MenuPress; MenuBack now has pad A",
         {{"MenuPress", "Enter, Space, pad B"}, {"MenuBack", "Escape, Backspace, pad A"}, {"NightVisionOff", "M, pad B"}}},
        {"Run", Key::J, PadButton::Count, "", {{"Run", "J"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Reloaded for each case because swaps would add up: after the first row pad A belongs to
        // Fire, and the later rows expect it on Jump.
        ActionMap map = mapOf(shipped.c_str());
        const ActionId id = map.find(c.action);
        ASSERT_NE(id, kNoAction);
        // The returned text serves for a swap and for a refusal alike, so the bindings checked
        // next are what shows whether anything changed.
        EXPECT_EQ(c.key != Key::Unknown ? map.rebindKey(id, c.key) : map.rebindPad(id, c.pad), c.told);
        for (auto& [action, binding] : c.after) EXPECT_EQ(map.describe(map.find(action)), binding) << action;
    }
    // A save that took pad A and every key from the menus, and gave Fire a walking key.
    ActionMap map = mapOf(shipped.c_str());
    std::vector<std::string> errors;
    // A saved entry replaces the action's whole binding, not just the lists it names: Fire ends as
    // "G", without its trigger or click, because the entry has keys alone. W is dropped from it as
    // a walking key, and the emptied MenuPress gets its defaults back.
    map.applyChangedBindings(nlohmann::json::parse(R"({"MenuPress": {"keys": [], "pad": []}, "Fire": {"keys": ["W", "G"]}})"),
                             "settings.json: bindings", errors);
    EXPECT_EQ(map.describe(map.find("MenuPress")), "Enter, Space, pad A");
    EXPECT_EQ(map.describe(map.find("Fire")), "G");
    EXPECT_EQ(errors.size(), 2u);
}

TEST(ActionMap, RebindingMovesAKeyAndOnlyChangesAreSavedAndRead) {
    ActionMap map = mapOf(kActions);
    const ActionId fire = map.find("Fire"), scope = map.find("Scope");
    // Q was Scope's: the two swap, and the player is told.
    EXPECT_EQ(map.rebindKey(fire, Key::Q), "Q moved from Scope to Fire; Scope now has F");
    EXPECT_EQ(map.describe(fire), "Q, RT, L-click");
    EXPECT_EQ(map.describe(scope), "F, R-click");
    // The swap changed two actions, so both are saved. Without Scope's entry the file would lose
    // that Scope now has F. Pause still has its default and is left out.
    nlohmann::json changed = map.changedBindings();
    EXPECT_EQ(changed.size(), 2u);

    ActionMap other = mapOf(kActions);
    std::vector<std::string> errors;
    other.applyChangedBindings(changed, "settings.json: bindings", errors);
    EXPECT_TRUE(errors.empty());
    // The id came from the first map. It fits this one because both were loaded from the same
    // text.
    EXPECT_EQ(other.describe(fire), "Q, RT, L-click");
    // One error for the unknown key and one for the unknown action. P is a good name but goes down
    // with 'Nope', so Pause keeps Escape and Start.
    other.applyChangedBindings(nlohmann::json::parse(R"({"Pause": {"keys": ["P", "Nope"]}, "Gone": {}})"), "b", errors);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(other.describe(other.find("Pause")), "Escape, Start") << "a damaged entry keeps its default whole";
    other.resetToDefaults();
    EXPECT_TRUE(other.changedBindings().empty());
}

// Gives each test an empty folder and an empty log. GoogleTest builds a new fixture object per
// test, but the folder path is the same for all tests in one process, so clearing it is what keeps
// them apart.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // An id can come round again, hence the removal before creating.
        dir = fs::temp_directory_path() / ("wildscope-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The unnamed stream closes at the end of the statement, so the text is in the file before
    // open() reads it. Taking a std::string lets a NUL byte through, which a plain char pointer
    // would cut off.
    void write(const std::string& text) { std::ofstream(dir / "settings.json") << text; }
    // Values come back as text whatever their JSON type. The check is an EXPECT because
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    std::string get(const Settings& s, std::string_view key) {
        std::string v;
        EXPECT_TRUE(s.get(key, v)) << key;
        return v;
    }
    fs::path dir;
    Log log;
};

TEST_F(SettingsFile, DamagedEntriesFallBackAloneWithOneLineEach) {
    ActionMap actions = mapOf(kActions);
    write(R"({"version": 1, "audio.master": 0.25, "audio.music": 7, "look.invertY": "yes", "video.quality": "low",
              "video.fov": 90, "colour": "red", "bindings": {"Fire": {"keys": ["G"]}}})");
    Settings s(log);
    s.open(dir / "settings.json", &actions);
    EXPECT_EQ(get(s, "audio.master"), "0.25");
    EXPECT_EQ(get(s, "audio.music"), "1") << "out of range: the default";
    EXPECT_EQ(get(s, "look.invertY"), "false");
    EXPECT_EQ(get(s, "video.quality"), "low");
    EXPECT_EQ(get(s, "video.fov"), "90");
    EXPECT_EQ(actions.describe(actions.find("Fire")), "G");
    // An ASSERT, because the lines below index the list and must not run when it is shorter.
    ASSERT_EQ(log.lines().size(), 3u);
    // Lines are expected in name order, audio, colour, look, although the text has look.invertY
    // before colour.
    EXPECT_EQ(log.lines()[0], "settings: settings.json: audio.music takes a number from 0 to 1, not 7; using the default");
    EXPECT_EQ(log.lines()[1], "settings: settings.json: unknown setting 'colour'; ignored");
    EXPECT_EQ(log.lines()[2], "settings: settings.json: look.invertY takes true or false, not \"yes\"; using the default");
}

TEST_F(SettingsFile, NotJsonMeansDefaultsTheFileKeptAsideAndTheNextSaveRepairsIt) {
    // Cut short; a document that is one number beyond double range.
    for (const char* text : {"{\"audio.master\": 0.5,", "7e775"}) {
        SCOPED_TRACE(text);
        // Cleared on each round, because the count below expects the kept original to be the one
        // file in the folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(text);
        Log quiet;
        Settings s(quiet);
        s.open(dir / "settings.json", nullptr);
        EXPECT_EQ(get(s, "audio.master"), "1");
        ASSERT_EQ(quiet.lines().size(), 1u);
        EXPECT_NE(quiet.lines()[0].find("settings.json is not valid JSON"), std::string::npos);
        EXPECT_NE(quiet.lines()[0].find("the damaged original is kept as"), std::string::npos) << quiet.lines()[0];
        // The original is moved away, not copied, and nothing takes its place until a save. With a
        // single bad value, as in the next test, open() writes a new file itself.
        EXPECT_FALSE(fs::exists(dir / "settings.json"));
        ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        std::ifstream kept(fs::directory_iterator(dir)->path());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
    }
    write("{\"audio.master\": 0.5,");
    Settings s(log);
    s.open(dir / "settings.json", nullptr);
    std::string error;
    ASSERT_TRUE(s.set("audio.master", "0.5", error)) << error;
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.save());
    Settings again(log);
    again.open(dir / "settings.json", nullptr);
    // The damaged text also held 0.5, but the loop above shows such a file reading as the default
    // 1, so this 0.5 comes from the save.
    EXPECT_EQ(get(again, "audio.master"), "0.5");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << "no temporary file left: " << entry.path();
}

// A value the reader cannot hold, under any key and bindings included, costs only that entry:
// one log line, the rest of the file counts, the original is kept aside and a sound file
// replaces it at once.
TEST_F(SettingsFile, AValueThatCannotBeReadCostsOnlyItsEntry) {
    struct Case {
        const char* what;
        std::string value;
        const char* says;
    };
    // The NUL case gives its length, 6 with both quotes, because the constructor would otherwise
    // stop at the NUL. The last case goes far beyond the 256 levels allowed, where a reader that
    // recursed all the way down could run out of stack.
    const Case cases[] = {
        {"beyond double range", "1e400", "number overflow parsing '1e400'"},
        {"NaN", "NaN", "NaN is not a number"},
        {"a byte that is not UTF-8", "\"lo\xffw\"", "not valid UTF-8"},
        {"a NUL", std::string("\"lo\0w\"", 6), "U+0000"},
        {"100000 arrays deep", std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 256 levels"},
    };
    for (const Case& c : cases)
        for (const char* key : {"video.quality", "bindings"}) {
            SCOPED_TRACE(std::string(c.what) + " under " + key);
            fs::remove_all(dir);
            fs::create_directories(dir);
            // Under bindings the bad value sits inside Fire, with a sound Pause beside it, to show
            // that the loss stops at one action and does not take the whole bindings object.
            const std::string entry = std::string(key) == "bindings" ? R"("bindings": {"Fire": {"keys": [)" + c.value + R"(]}, "Pause": {"keys": ["P"]}})"
                                                                     : R"("video.quality": )" + c.value;
            // The bad entry stands between two good ones, so reading has to pick up again after it
            // for video.fov to count.
            const std::string text = R"({"version": 1, "audio.master": 0.25, )" + entry + R"(, "video.fov": 90})";
            write(text);
            ActionMap actions = mapOf(kActions);
            Log quiet;
            Settings s(quiet);
            s.open(dir / "settings.json", &actions);
            EXPECT_EQ(get(s, "audio.master"), "0.25");
            EXPECT_EQ(get(s, "video.fov"), "90");
            // "high" is the default in both rounds: once because the entry is damaged, once
            // because the file has none.
            EXPECT_EQ(get(s, "video.quality"), "high");
            EXPECT_EQ(actions.describe(actions.find("Fire")), "F, RT, L-click") << "the damaged binding keeps its default";
            if (std::string(key) == "bindings") EXPECT_EQ(actions.describe(actions.find("Pause")), "P");
            ASSERT_EQ(quiet.lines().size(), 1u);
            EXPECT_NE(quiet.lines()[0].find(c.says), std::string::npos) << quiet.lines()[0];
            // For bindings the line names the action as well, so the player can tell which binding
            // was lost.
            EXPECT_NE(quiet.lines()[0].find(std::string(key) == "bindings" ? "bindings.Fire: " : "video.quality: "), std::string::npos)
                << quiet.lines()[0];
            std::size_t kept = 0;
            // The folder now also holds the replaced settings.json, so the kept original is picked
            // out by the start of its name.
            for (const auto& file : fs::directory_iterator(dir))
                if (file.path().filename().string().starts_with("settings.json.damaged-")) {
                    ++kept;
                    std::ifstream in(file.path(), std::ios::binary);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
                }
            EXPECT_EQ(kept, 1u);
            ActionMap again = mapOf(kActions);
            Log clean;
            Settings reread(clean);
            // No save() was called, so a reading without complaints shows that open() itself put
            // the sound file in place.
            reread.open(dir / "settings.json", &again);
            EXPECT_TRUE(clean.lines().empty()) << clean.lines().front();
            EXPECT_EQ(get(reread, "audio.master"), "0.25");
        }
}

TEST_F(SettingsFile, SetTakesTextAndRefusesWhatDoesNotFit) {
    Settings s(log);
    struct Case {
        const char* key;
        const char* value;
        bool ok;
        const char* shown;
    };
    // Rows build on one another, as they share one Settings object. A refused value leaves the
    // earlier one: invertY stays "true" after "1" because an earlier row set it, while video.fov
    // still shows its default 60.
    const Case cases[] = {
        {"look.mouseSensitivity", "2.5", true, "2.5"}, {"look.invertY", "true", true, "true"},
        {"video.quality", "medium", true, "medium"},  {"video.fullscreen", "false", true, "false"},
        {"video.fov", "20", false, "60"},             {"video.fov", "abc", false, "60"},
        {"look.invertY", "1", false, "true"},         {"video.quality", "ultra", false, "medium"},
        {"interface.textSize", "1.25", true, "1.25"},        {"interface.textSize", "0.8", false, "1.25"},
        {"interface.textSize", "2", false, "1.25"},
        {"audio.captions", "on", true, "on"},         {"audio.captions", "true", false, "on"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(s.set(c.key, c.value, error), c.ok) << c.key << " " << c.value;
        // The error text is filled exactly when set() refuses, so a caller can go by either.
        EXPECT_EQ(error.empty(), c.ok) << error;
        EXPECT_EQ(get(s, c.key), c.shown) << c.key;
    }
    std::string error;
    EXPECT_FALSE(s.set("audio.loud", "1", error));
    EXPECT_NE(error.find("no setting 'audio.loud'"), std::string::npos);
    EXPECT_NE(error.find("video.fullscreen"), std::string::npos) << "names the settings there are";
    // The table left video.quality at "medium", so setting it again must not move the revision.
    const auto before = s.revision();
    s.set("video.quality", "medium", error);
    EXPECT_EQ(s.revision(), before) << "setting the same value is no change";
    // The same error string went through the calls above, so the exact match below also requires
    // that old text is not added to.
    s.set("audio.captions", "maybe", error);
    EXPECT_EQ(error, "audio.captions takes auto, on or off, not \"maybe\"");
}

// A settings row's button steps through a choice and wraps; a number has no next value.
TEST_F(SettingsFile, StepMovesAChoiceOnAndFlipsAFlag) {
    Settings s(log);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        // Read before stepping, so four readings show the three choices and the return to the
        // first.
        seen.push_back(get(s, "audio.captions"));
        EXPECT_TRUE(s.step("audio.captions"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"auto", "on", "off", "auto"}));
    // Read after stepping, from the default "high": the first step already wraps to "low", and the
    // third is back at "high".
    for (const char* expected : {"low", "medium", "high"}) {
        EXPECT_TRUE(s.step("video.quality"));
        EXPECT_EQ(get(s, "video.quality"), expected);
    }
    EXPECT_TRUE(s.step("look.invertY"));
    EXPECT_EQ(get(s, "look.invertY"), "true");
    EXPECT_FALSE(s.step("video.fov"));
    EXPECT_FALSE(s.step("no.such"));
}

}  // namespace
}  // namespace ws
