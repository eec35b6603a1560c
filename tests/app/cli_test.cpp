// The built executable, run as a player or a script would run it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The exit status and the complete text of both output streams, kept as copies because the files
// behind them are overwritten by the next run in the same test. A code of -1 means the command
// ended without a normal exit, so it matches none of the 0, 1 or 2 the tests expect.
struct Outcome {
    int code;
    std::string out, err;
};

// A file that cannot be opened gives an empty string instead of an error, so a missing log shows
// up as a failed substring match with the empty text printed.
std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own scratch folder and runs the binary through the shell with its streams
// redirected into files there. Tests that pass isolated() see just the content they wrote; those
// that leave out --content run on what the program finds by itself.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep tests that run at the same time in separate
        // processes out of each other's folders.
        dir_ = fs::temp_directory_path() / ("ws_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that died before TearDown may have left a folder of
        // this name; stale files in it would change what the program reads.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content" / "scenes");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const fs::path& relative, const std::string& text) {
        // The parent folders are made first because an ofstream does not create them, and a failed
        // open would go unnoticed here.
        fs::create_directories((dir_ / relative).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test starts the program.
        std::ofstream(dir_ / relative) << text;
    }

    // `env` goes before the binary in the shell ("env -u DISPLAY"); `input` is its standard input.
    Outcome wildscope(const std::string& args, const std::string& env = "", const std::string& input = "") {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        // Standard input is redirected even when there is no input: the program then meets end of
        // file at once instead of waiting on the terminal of whoever runs the tests.
        std::ofstream(in) << input;
        // The arguments are pasted in unquoted so that one string can hold several options; the
        // shell splits them, and callers must put single quotes around paths and names with
        // spaces.
        const std::string command = env + " '" WS_TEST_BIN_DIR "/app/wildscope' " + args + " <'" + in.string() + "' >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        // system() waits for the command to finish, so the output files are complete when they are
        // read. It returns a wait status, not an exit code: an exit with 2 has to be unpacked by
        // WEXITSTATUS before it compares equal to 2.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }
    // The data folder is named but not created in SetUp, so unless a test writes into it the
    // program starts without one.
    std::string isolated() const {
        return "--content '" + (dir_ / "content").string() + "' --data-dir '" + (dir_ / "data").string() + "'";
    }

    fs::path dir_;
};

TEST_F(CliTest, OptionsAndUsage) {
    struct Case {
        std::string args;
        int code;
        std::string out, err;
    };
    // An empty out or err column checks nothing, since every string contains the empty one. The
    // value 1e-30 is a valid number and so reaches the range check, while abc fails to parse; both
    // are reported as faults of --dt.
    const Case cases[] = {
        {"--help", 0, "usage: wildscope", ""},
        {"--version", 0, "wildscope 0.1.0\n", ""},
        {"--bogus", 2, "", "unknown option '--bogus'"},
        {"--dt abc --headless", 2, "", "--dt needs a number"},
        {"--dt 1e-30 --headless", 2, "", "--dt needs a number of seconds from 0.0001 to 1"},
        {"--frames", 2, "", "--frames needs a whole number"},
        {"--frames=-3 --headless", 2, "", "--frames needs a whole number"},
        {"--headless --frames 1 --screenshot a.png", 2, "", "--screenshot needs a window"},
        {"--headless --scene 'No Such Scene' " + isolated(), 2, "", "there is no scene named 'No Such Scene'"},
    };
    for (const Case& c : cases) {
        Outcome o = wildscope(c.args);
        EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.out << o.err;
        EXPECT_THAT(o.out, HasSubstr(c.out)) << c.args;
        EXPECT_THAT(o.err, HasSubstr(c.err)) << c.args;
        // Code 2 marks a command line that cannot be carried out, and the usage text must
        // accompany the specific message.
        if (c.code == 2) {
            EXPECT_THAT(o.err, HasSubstr("usage: wildscope")) << c.args;
        }
    }
}

TEST_F(CliTest, AWindowWithoutADisplayPointsToHeadless) {
    // env -u removes both variables for this one command, so the test behaves the same inside a
    // desktop session and on a machine without one.
    Outcome o = wildscope("--frames 1 " + isolated(), "env -u DISPLAY -u WAYLAND_DISPLAY");
    // The arguments are valid and it is the machine that lacks something, hence 1 and not the 2 of
    // a usage error.
    EXPECT_EQ(o.code, 1);
    EXPECT_THAT(o.err, HasSubstr("no display"));
    EXPECT_THAT(o.err, HasSubstr("--headless"));
}

TEST_F(CliTest, ScriptOnStandardInputStartsInTheFirstSceneWithAFile) {
    // Main Menu comes first in the catalog but has no scene file, so the start must pass over it
    // to Start.
    write("content/scenes/catalog.json", R"(["Main Menu", "Start"])");
    write("content/scenes/Start.json", R"({"objects": [{"name": "Label", "components": [{"class": "Text", "text": "hi"}]}]})");
    // The last expectation is meant to fail: the time scale is 1, and the run must turn that into
    // exit code 1 while still printing the earlier PASS.
    Outcome o = wildscope("--script - " + isolated(), "", "get scene\nexpect text Label == hi\nframes 3\nexpect timescale == 2\n");
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    // Matching the three lines as one string also pins their order and shows that the frames
    // command prints nothing between them.
    EXPECT_THAT(o.out, HasSubstr("scene = Start\nPASS text Label == hi\nFAIL timescale == 2 (got 1)\n"));
}

TEST_F(CliTest, ABadScriptLineIsNamedAndExitsTwo) {
    write("content/scenes/catalog.json", R"(["Start"])");
    write("content/scenes/Start.json", R"({"objects": []})");
    write("bad.script", "frames 1\nfly away\nframes 1\n");
    Outcome o = wildscope("--script '" + (dir_ / "bad.script").string() + "' " + isolated());
    EXPECT_EQ(o.code, 2);
    // Script lines count from 1, so the second line is reported as 2. This message arrives on
    // standard output, whereas an unreadable script is reported on standard error below.
    EXPECT_THAT(o.out, HasSubstr("bad.script:2: unknown command 'fly'"));

    o = wildscope("--script '" + (dir_ / "missing.script").string() + "' " + isolated());
    EXPECT_EQ(o.code, 2);
    EXPECT_THAT(o.err, HasSubstr("cannot read script"));
}

TEST_F(CliTest, ABrokenSceneIsRefusedWithTheMessagesOfCheck) {
    // Later is listed without a file, which must yield a note in the output and not an error about
    // the scene.
    write("content/scenes/catalog.json", R"(["Broken", "Later"])");
    write("content/scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"class": "NoSuchClass"}]}]})");
    Outcome check = wildscope("check " + isolated());
    EXPECT_EQ(check.code, 1) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("Broken.json"));
    EXPECT_THAT(check.out, HasSubstr("NoSuchClass"));
    EXPECT_THAT(check.out, HasSubstr("note: scene 'Later'"));

    Outcome play = wildscope("--headless --frames 1 --scene Broken " + isolated());
    EXPECT_EQ(play.code, 1);
    // Each error line that check printed is what the game refuses the scene with.
    std::istringstream lines(check.out);
    // Comparing whole lines keeps the wording of check and of the game identical. The earlier
    // expectation that Broken.json appears in the output keeps this loop from passing with nothing
    // compared.
    for (std::string line; std::getline(lines, line);)
        if (line.find("Broken.json") != std::string::npos) {
            EXPECT_THAT(play.err, HasSubstr(line));
        }
}

TEST_F(CliTest, TheShippedContentPassesCheck) {
    // Without --content the program has to locate its content by itself, so this covers that
    // lookup as well as the files.
    Outcome o = wildscope("check --data-dir '" + (dir_ / "data").string() + "'");
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.out, HasSubstr("content ok"));
}

TEST_F(CliTest, HeadlessFramesRunAndExit) {
    write("content/scenes/catalog.json", R"(["Start"])");
    write("content/scenes/Start.json", R"({"objects": [{"name": "Label", "components": [{"class": "Text"}]}]})");
    // Thirty steps of 0.05 seconds make 1.5 seconds of game time, on a Text component that leaves
    // its text unset.
    Outcome o = wildscope("--headless --frames 30 --dt 0.05 " + isolated());
    EXPECT_EQ(o.code, 0) << o.out << o.err;
}

TEST_F(CliTest, DamagedSettingsAndContentFilesAreNamedAndTheGameStillRuns) {
    // Numbers beyond double range and nesting beyond the limit are named with their place, like
    // syntax errors, before anything recurses into them.
    write("content/scenes/catalog.json", R"(["Start"])");
    write("content/scenes/Start.json", R"({"objects": [{"name": "Label", "components": [{"class": "Text"}]}]})");
    // A double ends near 1.8e308, so 1e400 is well-formed JSON whose value cannot be represented.
    write("content/physics.json", R"({"collisions": [[1e400]]})");
    write("content/input/actions.json", R"({"actions": {"Fire": {"keys": ["F"]}}, "x": 7e775})");
    write("content/models/fox.json", "{\"parts\": " + std::string(5000, '[') + std::string(5000, ']') + "}");
    write("data/settings.json", R"({"audio.master": 1e400})");
    Outcome play = wildscope("--headless --frames 5 " + isolated());
    // None of the damaged files is the scene itself, so the game falls back and exits with 0;
    // check, given the same content below, must exit with 1.
    EXPECT_EQ(play.code, 0) << play.err;
    const std::string log = slurp(dir_ / "data" / "wildscope.log");
    EXPECT_THAT(play.err, HasSubstr("warning: settings: ")) << "a damaged user file is worth a line on the terminal";
    // The column is where the number starts: the brace, the 14 characters of the quoted key, the
    // colon and the space fill columns 1 to 17. In physics.json the shorter key and two brackets
    // also come to 17.
    EXPECT_THAT(log, HasSubstr("settings.json: audio.master: number overflow parsing '1e400' at line 1, column 18; using the default"));
    EXPECT_THAT(log, HasSubstr("physics.json: number overflow parsing '1e400' at line 1, column 18; physics layers keep their defaults"));
    EXPECT_THAT(log, HasSubstr("actions.json is not valid JSON: number overflow parsing '7e775'"));
    Outcome check = wildscope("check " + isolated());
    EXPECT_EQ(check.code, 1);
    EXPECT_THAT(check.out, HasSubstr("fox.json: nested deeper than 256 levels at line 1"));
}

// "stats = draws=N triangles=N instances=N culled=N" lines of a script's output, in order.
struct FrameFigures {
    long draws, triangles, instances, culled;
};
std::vector<FrameFigures> statsLines(const std::string& out) {
    std::vector<FrameFigures> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        FrameFigures f;
        // sscanf returns how many fields it filled, so 4 means the whole pattern matched. Other
        // lines, such as PASS results, are skipped, and the uninitialised figures of a partial
        // match are not used.
        if (std::sscanf(line.c_str(), "stats = draws=%ld triangles=%ld instances=%ld culled=%ld", &f.draws, &f.triangles,
                        &f.instances, &f.culled) == 4)
            found.push_back(f);
    }
    return found;
}

// What a player must know reaches the terminal once, and nothing else does: a data folder
// that cannot be used, a second game on the same folder, a machine without a sound device (no
// lines of OpenAL's or ALSA's, which go to the log).
TEST_F(CliTest, TheTerminalSaysOnceWhatThePlayerMustKnow) {
    // A plain file at the path the program is told to use as a folder, so it can neither create
    // nor open the folder there.
    write("data-file", "a file where the data folder should be");
    Outcome unusable = wildscope("--headless --frames 3 --data-dir '" + (dir_ / "data-file").string() + "'");
    EXPECT_EQ(unusable.code, 0) << unusable.err;
    // Counting newlines proves the message is the only line on the terminal, which a substring
    // match alone would not.
    EXPECT_EQ(std::count(unusable.err.begin(), unusable.err.end(), '\n'), 1) << unusable.err;
    EXPECT_THAT(unusable.err, HasSubstr("cannot be used (it is not a folder): the game plays on without saving"));

    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // The test itself plays the part of the first game. A flock lock belongs to the open file, so
    // the program's own open of the same path conflicts with it, and the descriptor must stay open
    // until that run has ended.
    int held = ::open((data / "wildscope.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    Outcome second = wildscope("--headless --frames 3 --data-dir '" + data.string() + "'");
    ::close(held);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_THAT(second.err, HasSubstr("another wildscope is playing from " + data.string() + ": this one plays on without saving"));
    EXPECT_FALSE(fs::exists(data / "player_profile.json")) << "the second game wrote nothing";

    // Skipping returns from the test here, but the checks above have already run and any failure
    // among them still counts.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the windowed run";
    Outcome windowed = wildscope("--frames 3 --data-dir '" + (dir_ / "windowed").string() + "'");
    if (windowed.err.find("cannot open") != std::string::npos) GTEST_SKIP() << windowed.err;
    EXPECT_EQ(windowed.code, 0) << windowed.err;
    EXPECT_THAT(windowed.err, Not(HasSubstr("ALSA lib")));
    EXPECT_THAT(windowed.err, Not(HasSubstr("AL lib")));
    const std::string log = slurp(dir_ / "windowed" / "wildscope.log");
    if (log.find("sound is off") != std::string::npos) {
        // Equal first and last positions mean the text occurs at most once. They would also be
        // equal if it were absent, so the next line requires it to be there.
        EXPECT_EQ(windowed.err.find("sound is off"), windowed.err.rfind("sound is off")) << windowed.err;
        EXPECT_THAT(windowed.err, HasSubstr("warning: sound is off"));
    }
}

// `check` reads every content file the game reads with the game's own readers, and names each
// fault once, where it is.
TEST_F(CliTest, CheckNamesDamagedActionsSoundsAndEachFaultOnceAtItsPlace) {
    const fs::path content = dir_ / "shipped";
    fs::copy(WS_CONTENT_DIR, content, fs::copy_options::recursive);
    const std::string args = "check --content '" + content.string() + "' --data-dir '" + (dir_ / "data").string() + "'";
    // The untouched copy must pass first; otherwise the error counts of 1 below could not be put
    // down to the damage made here.
    ASSERT_EQ(wildscope(args).code, 0);

    // A typo in a level's scatter rule, which its three outcome screens stand in the world of.
    const fs::path level = content / "scenes" / "10Level.json";
    const std::string good = slurp(level);
    std::string typo = good;
    const std::size_t count = typo.find("\"count\": 60");
    ASSERT_NE(count, std::string::npos);
    // Seven characters are the five letters and both quotes. The replacement has the same length,
    // so the offset in count still points at the key when the line number is worked out.
    typo.replace(count, 7, "\"cuont\"");
    std::ofstream(level, std::ios::trunc) << typo;
    Outcome scatter = wildscope(args);
    EXPECT_EQ(scatter.code, 1) << scatter.out;
    EXPECT_EQ(scatter.out.find("unknown key 'cuont'"), scatter.out.rfind("unknown key 'cuont'")) << scatter.out;
    const std::size_t line = 1 + std::size_t(std::count(typo.begin(), typo.begin() + std::ptrdiff_t(count), '\n'));
    EXPECT_THAT(scatter.out, HasSubstr("10Level.json: objects[1] \"Dressing\" > components[0] Scatter.rules: item 0: unknown key 'cuont'"));
    EXPECT_THAT(scatter.out, HasSubstr("(line " + std::to_string(line) + ", column ")) << "at the rule's own key";
    EXPECT_THAT(scatter.out, HasSubstr("1 error in"));
    // Put back before the next damage, or the following runs would report two errors.
    std::ofstream(level, std::ios::trunc) << good;

    // In order: cut off in the middle, a NaN, 1000 nested arrays, actions as a list, keys as a
    // bare string, a byte that is not valid UTF-8, an embedded null byte, a number as a key and an
    // unknown field.
    const std::string damages[] = {
        R"({"actions": {"Fire": {"keys": ["F"])",
        R"({"actions": {"Fire": {"keys": [NaN]}}})",
        R"({"actions": {"Fire": {"keys": )" + std::string(1000, '[') + std::string(1000, ']') + "}}}",
        R"({"actions": ["Fire"]})",
        R"({"actions": {"Fire": {"keys": "F"}}})",
        "{\"actions\": {\"Fire\": {\"keys\": [\"F\xff\"]}}}",
        [] {
            std::string s = R"({"actions": {"Fire": {"keys": ["F"]}}})";
            // The null byte goes between F and its closing quote. It is inserted afterwards
            // because a string built from a literal holding one would end there.
            s.insert(s.find("F\"]") + 1, 1, '\0');
            return s;
        }(),
        R"({"actions": {"Fire": {"keys": [7]}}})",
        R"({"actions": {"Fire": {"feet": ["F"]}}})",
    };
    const fs::path actions = content / "input" / "actions.json";
    const std::string shippedActions = slurp(actions);
    for (const std::string& damage : damages) {
        // Shortened so that a failure in the deeply nested case does not print some two thousand
        // brackets.
        SCOPED_TRACE(damage.substr(0, 50));
        std::ofstream(actions, std::ios::trunc | std::ios::binary) << damage;
        Outcome o = wildscope(args);
        EXPECT_EQ(o.code, 1) << o.out;
        EXPECT_THAT(o.out, HasSubstr("content/input/actions.json"));
        EXPECT_THAT(o.out, HasSubstr("1 error in")) << o.out;
    }
    std::ofstream(actions, std::ios::trunc) << shippedActions;

    std::ofstream(content / "sounds" / "bad.json") << R"({"layers": [{"wave": "saww"}]})";
    Outcome sound = wildscope(args);
    EXPECT_EQ(sound.code, 1) << sound.out;
    EXPECT_THAT(sound.out, HasSubstr("bad.json: layers[0]"));
}

TEST_F(CliTest, StatsOfAHeadlessFrameAreZero) {
    // No --headless is passed: a script runs without a window unless --window asks for one, as the
    // next test does. Exit code 0 also confirms the script's own expectation.
    Outcome o = wildscope("--script - --data-dir '" + (dir_ / "data").string() + "'", "", "load 1Level\nframes 3\nget stats\nexpect stats draws == 0\n");
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.out, HasSubstr("stats = draws=0 triangles=0 instances=0 culled=0"));
}

// Culling: the sky straight above the hunter in level 1 leaves the terrain, the trees and the
// animals out of view, so the frame draws a fraction of what a look across the level draws.
// The map camera, which draws the same either way, is switched off.
TEST_F(CliTest, LookingUpInLevelOneDrawsFarFewerTrianglesThanLookingAcross) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Two frames run after each turn so that the figures belong to the new view and not to the one
    // before.
    Outcome o = wildscope("--script - --window --data-dir '" + (dir_ / "data").string() + "'", "",
                          "load 1Level\nframes 5\nset MapCamera Camera.cullingMask 0\nface Hunter 0 0\nframes 2\nget stats\n"
                          "face Hunter 0 -90\nframes 2\nget stats\nexpect stats culled > 0\n");
    if (o.err.find("cannot open") != std::string::npos) GTEST_SKIP() << o.err;
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    auto figures = statsLines(o.out);
    // One entry for each get stats command. Indexing below relies on it, so a mismatch must end
    // the test.
    ASSERT_EQ(figures.size(), 2u) << o.out;
    const FrameFigures& across = figures[0];
    const FrameFigures& up = figures[1];
    // A floor for the wide view: with next to nothing drawn in both directions, the ratio below
    // would say little.
    EXPECT_GT(across.triangles, 10000) << o.out;
    // Less than a third: with 30000 triangles across, the upward view may have at most 9999.
    EXPECT_LT(up.triangles * 3, across.triangles) << o.out;
    EXPECT_GT(up.culled, across.culled) << o.out;
    EXPECT_GT(across.instances, up.instances) << o.out;
}

TEST_F(CliTest, APlainRunIsQuietAndVerboseEchoesTheLog) {
    // The shipped main menu logs its sign-in as it starts.
    const std::string data = "--data-dir '" + (dir_ / "data").string() + "'";
    Outcome quiet = wildscope("--headless --frames 3 " + data);
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    // Joining the two streams checks in one step that both are empty.
    EXPECT_EQ(quiet.out + quiet.err, "") << "the developer log stays in its file";
    EXPECT_THAT(slurp(dir_ / "data" / "wildscope.log"), HasSubstr("Login Success"));

    Outcome verbose = wildscope("--headless --frames 3 --verbose " + data);
    EXPECT_EQ(verbose.code, 0) << verbose.err;
    EXPECT_THAT(verbose.err, HasSubstr("Login Success"));
    // The echoed log goes to standard error, which leaves standard output free for results that a
    // script may read.
    EXPECT_EQ(verbose.out, "");
}

}  // namespace

namespace {

TEST_F(CliTest, SoundsWritesEveryRecipeAndNamesABrokenOne) {
    write("content/sounds/mix.json", R"({"categories": {"ui": {"gain": -10}}})");
    write("content/sounds/beep.json", R"({"category": "ui", "takes": 2, "layers": [{"type": "tone", "freq": 800, "duration": 0.2}]})");
    // Broken on purpose beside a good recipe: the run must name it and fail, yet still write the
    // files of beep.
    write("content/sounds/bad.json", R"({"layers": [{"type": "tone", "wave": "saww", "freq": 1, "duration": 1}]})");
    Outcome o = wildscope("sounds '" + (dir_ / "wav").string() + "' " + isolated());
    EXPECT_EQ(o.code, 1) << "a broken recipe fails the run";
    EXPECT_THAT(o.err, HasSubstr("bad.json: layers[0].wave: unknown value 'saww'"));
    EXPECT_THAT(o.out, HasSubstr("beep"));
    EXPECT_THAT(o.out, HasSubstr("ui"));
    // 44 bytes of header and 16-bit mono samples, one file per take.
    for (auto* file : {"beep.wav", "beep-2.wav"}) {
        ASSERT_TRUE(fs::exists(dir_ / "wav" / file)) << file;
        // At 44100 samples a second, 0.2 seconds is 8820 samples or 17640 bytes, 17684 with the
        // header. The tolerance of 200 bytes allows for 100 samples of rounding.
        EXPECT_NEAR(double(fs::file_size(dir_ / "wav" / file)), 44 + 2 * 0.2 * 44100, 200) << file;
    }
    EXPECT_FALSE(fs::exists(dir_ / "wav" / "bad.wav"));
}

TEST_F(CliTest, AudioOutRecordsTheHeadlessMixOrSaysWhyNot) {
    write("content/scenes/catalog.json", R"(["Start"])");
    write("content/sounds/hum.json", R"({"loop": true, "layers": [{"type": "tone", "freq": 220, "duration": 1}]})");
    write("content/scenes/Start.json",
          R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "hum", "loop": true, "playOnAwake": true}]}]})");
    const fs::path wav = dir_ / "mix.wav";
    // No --dt is given, so the 60 frames take the default step and must add up to exactly one
    // second of sound.
    Outcome o = wildscope("--headless --frames 60 --audio-out '" + wav.string() + "' " + isolated());
    ASSERT_EQ(o.code, 0) << o.err;
    // One second of stereo 16-bit frames, and the hum is in them.
    ASSERT_EQ(fs::file_size(wav), 44u + 4u * 44100u);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    int peak = 0;
    // Samples start after the 44-byte header, low byte first: the bytes 0xFF 0x7F give 32767.
    // Going through uint8_t stops a negative char from spreading its sign into the high byte, and
    // widening to int lets abs handle -32768.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(int(std::int16_t(std::uint16_t(std::uint8_t(bytes[i])) | std::uint16_t(std::uint8_t(bytes[i + 1]) << 8)))));
    // Full scale is 32767, so this asks for roughly a tenth of it, enough to tell the hum from
    // silence.
    EXPECT_GT(peak, 3000);

    // The parent folders do not exist, and the program is expected to report that as a bad
    // argument, with the path, and not to create them.
    Outcome bad = wildscope("--headless --frames 5 --audio-out '" + (dir_ / "no" / "such" / "dir.wav").string() + "' " + isolated());
    EXPECT_EQ(bad.code, 2);
    EXPECT_THAT(bad.err, HasSubstr("--audio-out " + (dir_ / "no" / "such" / "dir.wav").string() + ": cannot write"));
    Outcome windowed = wildscope("--audio-out x.wav " + isolated());
    EXPECT_EQ(windowed.code, 2);
    EXPECT_THAT(windowed.err, HasSubstr("--audio-out goes with --headless"));
}

}  // namespace
