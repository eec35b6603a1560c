// The preferences store: reads, writes, the file format, damaged files and crash safety.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/save/prefs.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / "sub" / "prefs.json";
        log.setEchoToStderr(false);
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeFile(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The damaged originals kept beside the file, oldest name first.
    std::vector<fs::path> asides() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(file.parent_path(), ec))
            if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir, file;
    Log log;
};

TEST_F(PrefsTest, DefaultsLastWriteAndDeletesSurviveReopening) {
    Prefs p(log);
    p.open(file);  // missing file and folder: an empty store, no complaint
    EXPECT_EQ(p.getInt("levelAt", 2), 2);
    EXPECT_FALSE(p.hasKey("levelAt"));
    EXPECT_FALSE(p.dirty());

    p.setInt("levelAt", 5);
    p.setInt("levelAt", 7);
    p.setInt("LevelAt", -3);  // keys are case-sensitive
    p.setInt("prefcash", INT32_MIN);
    p.setInt("gone", 1);
    p.deleteKey("gone");
    EXPECT_TRUE(p.dirty());
    ASSERT_TRUE(p.save());
    EXPECT_FALSE(p.dirty());
    EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));

    auto doc = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"version":1,"ints":{"levelAt":7,"LevelAt":-3,"prefcash":-2147483648}})"));

    Prefs again(log);
    again.open(file);
    EXPECT_EQ(again.getInt("levelAt", 2), 7);
    EXPECT_EQ(again.getInt("LevelAt"), -3);
    EXPECT_EQ(again.getInt("prefcash"), INT32_MIN);
    EXPECT_FALSE(again.hasKey("gone"));

    again.deleteAll();
    EXPECT_EQ(again.getInt("levelAt", 2), 2);
    again.saveIfDirty();
    Prefs third(log);
    third.open(file);
    EXPECT_FALSE(third.hasKey("levelAt"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, WritingTheSameValueLeavesTheStoreClean) {
    Prefs p(log);
    p.open(file);
    p.setInt("CurrentL", 1);
    ASSERT_TRUE(p.save());
    p.setInt("CurrentL", 1);
    p.deleteKey("absent");
    EXPECT_FALSE(p.dirty());
    p.setInt("CurrentL", 2);
    EXPECT_TRUE(p.dirty());
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideWithOneLogLineAndDefaults) {
    struct Case {
        const char* what;
        const char* text;
        const char* logSays;
    };
    const Case cases[] = {
        {"truncated JSON", R"({"version":1,"ints":{"levelAt":)", "not valid JSON"},
        {"empty file", "", "not valid JSON"},
        {"not an object", "[1, 2]", "expected an object"},
        {"no ints", R"({"version":1})", "no \"ints\""},
        {"ints not an object", R"({"version":1,"ints":[5]})", "\"ints\" is not an object"},
        {"wrong version", R"({"version":7,"ints":{}})", "version 7"},
        {"bare number beyond double range", "7e775", "expected an object"},
        {"text after the document", R"({"version":1,"ints":{}} x)", "not valid JSON at line 1, column 25"},
        {"deeply nested, never closed", nullptr, "not valid JSON: it ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        Log caseLog;
        caseLog.setEchoToStderr(false);
        const std::string text = c.text ? c.text : R"({"version":1,"ints":{"levelAt":)" + std::string(100000, '[');
        writeFile(text);
        Prefs p(caseLog);
        p.open(file);
        EXPECT_EQ(p.getInt("levelAt", 2), 2);
        EXPECT_FALSE(p.hasKey("prefcash"));
        ASSERT_EQ(caseLog.lines().size(), 1u);
        EXPECT_NE(caseLog.lines()[0].find(file.string()), std::string::npos) << caseLog.lines()[0];
        EXPECT_NE(caseLog.lines()[0].find(c.logSays), std::string::npos) << caseLog.lines()[0];
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(asides().size(), 1u);
        EXPECT_EQ(readFile(asides()[0]), text);
        // The store works from defaults and writes a sound file again.
        p.setInt("levelAt", 3);
        ASSERT_TRUE(p.save());
        Prefs again(caseLog);
        again.open(file);
        EXPECT_EQ(again.getInt("levelAt", 2), 3);
        EXPECT_EQ(caseLog.lines().size(), 1u);
    }
}

TEST_F(PrefsTest, SecondDamagedFileDoesNotOverwriteTheFirst) {
    writeFile("first");
    Prefs p(log);
    p.open(file);
    writeFile("second");
    p.open(file);
    // Both within the same second: the second name gets a counter.
    auto kept = asides();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(std::regex_match(kept[0].filename().string(), std::regex(R"(prefs\.json\.damaged-\d{8}-\d{6})")))
        << kept[0];
    EXPECT_EQ(readFile(kept[0]), "first");
    EXPECT_EQ(readFile(kept[1]), "second");
    EXPECT_EQ(kept[1].string(), kept[0].string() + "-2");
    EXPECT_EQ(log.lines().size(), 2u);
}

// One bad value costs only its own key, whatever is wrong with it and under whichever key.
TEST_F(PrefsTest, ABadValueLosesOnlyItsOwnKey) {
    struct Case {
        const char* what;
        std::string entry;  // one more member of "ints"
        const char* logSays;
    };
    const Case cases[] = {
        {"fraction", R"("prefcash": 5.5)", "\"prefcash\" is not an integer: 5.5"},
        {"text", R"("prefcash": "5")", "\"prefcash\" is not an integer: \"5\""},
        {"true", R"("prefcash": true)", "\"prefcash\" is not an integer: true"},
        {"above 32 bits", R"("prefcash": 2147483648)", "\"prefcash\" is out of range"},
        {"below 32 bits", R"("prefcash": -2147483649)", "\"prefcash\" is out of range"},
        {"beyond 64 bits", R"("prefcash": 99999999999999999999999)", "\"prefcash\" is out of range"},
        {"beyond double range, unknown key", R"("other": 1e400)", "\"other\" is out of range: 1e400"},
        {"nested 100000 arrays", R"("prefcash": )" + std::string(100000, '[') + std::string(100000, ']'),
         "\"prefcash\" is not an integer: [[[["},
        {"NaN", R"("prefcash": NaN)", "\"prefcash\" is out of range: NaN"},
        {"Infinity", R"("prefcash": Infinity)", "\"prefcash\" is out of range: Infinity"},
        {"-Infinity", R"("prefcash": -Infinity)", "\"prefcash\" is out of range: -Infinity"},
        {"a string with a NUL", std::string("\"prefcash\": \"a\0b\"", 17), "\"prefcash\" is not an integer"},
        {"key not UTF-8", "\"\xff\xfe\": 3", "\"\\xff\\xfe\" is not valid UTF-8"},
        {"key with a lone surrogate", R"("\ud800x": 3)", "is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        Log caseLog;
        caseLog.setEchoToStderr(false);
        const std::string text =
            R"({"version": 1, "ints": {"levelAt": 5, )" + c.entry + R"(, "CurrentL": 11, "big": 2e3, "low": -0.0}})";
        writeFile(text);
        Prefs p(caseLog);
        p.open(file);
        EXPECT_EQ(p.getInt("levelAt", 2), 5);
        EXPECT_EQ(p.getInt("CurrentL", 1), 11);
        EXPECT_EQ(p.getInt("big"), 2000);  // an integral number in another spelling is still that integer
        EXPECT_TRUE(p.hasKey("low"));
        EXPECT_FALSE(p.hasKey("prefcash"));
        EXPECT_FALSE(p.hasKey("other"));
        ASSERT_EQ(caseLog.lines().size(), 2u);
        EXPECT_NE(caseLog.lines()[0].find(file.string()), std::string::npos) << caseLog.lines()[0];
        EXPECT_NE(caseLog.lines()[0].find(c.logSays), std::string::npos) << caseLog.lines()[0];
        EXPECT_LT(caseLog.lines()[0].size(), 400u);
        // The original is kept aside, and a sound file with the good keys replaces it at once.
        ASSERT_EQ(asides().size(), 1u);
        EXPECT_EQ(readFile(asides()[0]), text);
        EXPECT_NE(caseLog.lines()[1].find(asides()[0].string()), std::string::npos) << caseLog.lines()[1];
        Log againLog;
        againLog.setEchoToStderr(false);
        Prefs again(againLog);
        again.open(file);
        EXPECT_TRUE(againLog.lines().empty());
        EXPECT_EQ(again.getInt("levelAt", 2), 5);
        EXPECT_EQ(again.getInt("CurrentL", 1), 11);
    }
}

// A byte-order mark, as some editors write, is not damage.
TEST_F(PrefsTest, AByteOrderMarkInFrontIsSkipped) {
    writeFile("\xEF\xBB\xBF{\"version\": 1, \"ints\": {\"levelAt\": 9, \"prefcash\": 400}}");
    Prefs p(log);
    p.open(file);
    EXPECT_EQ(p.getInt("levelAt", 2), 9);
    EXPECT_EQ(p.getInt("prefcash"), 400);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_TRUE(asides().empty());
}

// What is not a regular file is refused at once (a FIFO would hold up the start, /dev/zero
// fill the memory), as is a file far larger than a save: one line, defaults, the thing kept aside.
TEST_F(PrefsTest, SpecialFilesAndHugeFilesAreRefusedAtOnce) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "is not a regular file"},
        {"a link to /dev/urandom", [](const fs::path& f) { fs::create_symlink("/dev/urandom", f); }, "is not a regular file"},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, "is not a regular file"},
        {"5 MB", [](const fs::path& f) { std::ofstream(f) << std::string(5u << 20, ' '); }, "more than the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        c.make(file);
        Log caseLog;
        Prefs p(caseLog);
        const auto start = std::chrono::steady_clock::now();
        p.open(file);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(p.getInt("levelAt", 2), 2);
        ASSERT_EQ(caseLog.lines().size(), 1u);
        EXPECT_NE(caseLog.lines()[0].find(c.says), std::string::npos) << caseLog.lines()[0];
        EXPECT_EQ(asides().size(), 1u);
        p.setInt("levelAt", 3);
        EXPECT_TRUE(p.save());
    }
}

TEST_F(PrefsTest, EachBadKeyIsReportedOnce) {
    writeFile(R"({"ints": {"a": 1.5, "b": 7, "c": "x"}, "version": 1})");
    Prefs p(log);
    p.open(file);
    EXPECT_EQ(p.getInt("b"), 7);
    EXPECT_FALSE(p.hasKey("a"));
    EXPECT_FALSE(p.hasKey("c"));
    ASSERT_EQ(log.lines().size(), 3u);  // a, c, and where the original went
    EXPECT_NE(log.lines()[0].find("\"a\""), std::string::npos);
    EXPECT_NE(log.lines()[1].find("\"c\""), std::string::npos);
}

// A key that is not UTF-8 cannot be written as JSON: refused once, and saves keep working.
TEST_F(PrefsTest, KeyThatIsNotUtf8IsRefused) {
    Prefs p(log);
    p.open(file);
    p.setInt("levelAt", 4);
    p.setInt("bad\xc3(", 1);
    p.setInt("bad\xc3(", 2);
    p.setInt("\xed\xa0\x80", 3);  // an encoded surrogate
    p.setInt("caf\xc3\xa9", 5);     // good UTF-8 is fine
    EXPECT_FALSE(p.hasKey("bad\xc3("));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("is not valid UTF-8"), std::string::npos) << log.lines()[0];
    ASSERT_TRUE(p.save());
    Prefs again(log);
    again.open(file);
    EXPECT_EQ(again.getInt("levelAt"), 4);
    EXPECT_EQ(again.getInt("caf\xc3\xa9"), 5);
    EXPECT_EQ(log.lines().size(), 2u);
}

// Two games saving into one data folder: each writes its own temporary file, so a reader
// never sees a partial file, and no temporary file is left behind.
TEST_F(PrefsTest, TwoProcessesSavingIntoOneFolderNeverExposeAPartialFile) {
    {
        Prefs seed(log);
        seed.open(file);
        seed.setInt("counter", 0);
        ASSERT_TRUE(seed.save());
    }
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            Log childLog;
            childLog.setEchoToStderr(false);
            Prefs p(childLog);
            p.open(file);
            for (int v = 1; v <= 300; ++v) {
                p.setInt("counter", v);
                p.setInt("filler", v * (k + 1));
                if (!p.save()) ::_exit(3);
            }
            ::_exit(0);
        }
    }
    int reads = 0;
    bool finished[2] = {false, false};
    while (!finished[0] || !finished[1]) {
        std::string text = readFile(file);
        ASSERT_FALSE(text.empty()) << "read " << reads;
        ASSERT_NO_THROW((void)nlohmann::json::parse(text)) << "read " << reads << ": " << text;
        ++reads;
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            if (!finished[k] && ::waitpid(children[k], &status, WNOHANG) == children[k]) {
                finished[k] = true;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << k << " status " << status;
            }
        }
    }
    EXPECT_GT(reads, 0);
    for (auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path().extension(), ".json") << "left behind: " << e.path();
}

TEST_F(PrefsTest, UnwritableFolderFailsTheSaveAndKeepsTheStoreDirty) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    Prefs p(log);
    p.open(dir / "blocker" / "prefs.json");
    p.setInt("levelAt", 4);
    EXPECT_FALSE(p.save());
    EXPECT_TRUE(p.dirty());
    p.saveIfDirty();  // the end of the next frame tries again, without a second line
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("cannot save " + (dir / "blocker" / "prefs.json").string()), std::string::npos);
    EXPECT_EQ(p.getInt("levelAt"), 4);
}

// The file is written by hand in nlohmann's layout; keys that JSON must escape, letters beyond
// ASCII and the extremes of the range come out byte for byte as its dump(2) writes them, from
// save() and from the background writer alike.
TEST_F(PrefsTest, BothWaysOfSavingWriteJsonsOwnLayout) {
    const std::pair<std::string, std::int32_t> entries[] = {
        {"levelAt", 7}, {"quote\"and\\slash", -1}, {"line\nbreak\ttab\r\b\f", 0}, {std::string("bell\x01\x1f", 6), 42},
        {"grüße 🦌", INT32_MIN}, {"max", INT32_MAX}, {"", 3}};
    nlohmann::json ints = nlohmann::json::object();
    for (const auto& [key, value] : entries) ints[key] = value;
    const std::string expected = nlohmann::json({{"version", 1}, {"ints", ints}}).dump(2) + "\n";
    const std::string empty = nlohmann::json({{"version", 1}, {"ints", nlohmann::json::object()}}).dump(2) + "\n";

    Prefs now(log);
    now.open(file);
    now.deleteAll();
    now.setInt("x", 1);
    now.deleteKey("x");
    ASSERT_TRUE(now.save());
    EXPECT_EQ(readFile(file), empty);
    for (const auto& [key, value] : entries) now.setInt(key, value);
    ASSERT_TRUE(now.save());
    EXPECT_EQ(readFile(file), expected);

    fs::remove(file);
    Prefs later(log);
    later.open(file);
    later.writeInBackground(true);
    for (const auto& [key, value] : entries) later.setInt(key, value);
    later.saveIfDirty();
    EXPECT_FALSE(later.dirty());
    later.finishWrites();
    EXPECT_EQ(readFile(file), expected);
    EXPECT_TRUE(log.lines().empty());
}

// Saves handed over faster than the disk takes them: whatever is still waiting is replaced by the
// newer text, and the file ends with the last; a synchronous save waits for the worker, so an
// older text can never land after it.
TEST_F(PrefsTest, BackgroundSavesEndWithTheLatestValue) {
    {
        Prefs p(log);
        p.open(file);
        p.writeInBackground(true);
        for (int v = 1; v <= 500; ++v) {
            p.setInt("counter", v);
            p.saveIfDirty();
        }
        p.setInt("counter", 501);
        ASSERT_TRUE(p.save());
        Prefs check(log);
        check.open(file);
        EXPECT_EQ(check.getInt("counter"), 501);
        p.setInt("counter", 502);
        p.saveIfDirty();
    }  // the store's end waits for its last write
    Prefs check(log);
    check.open(file);
    EXPECT_EQ(check.getInt("counter"), 502);
    for (auto& e : fs::directory_iterator(file.parent_path())) EXPECT_EQ(e.path().filename(), "prefs.json");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, FailingBackgroundSaveIsLoggedOnceAndTriedAgainAtTheNextFrameEnd) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    const fs::path blocked = dir / "blocker" / "prefs.json";
    Prefs p(log);
    p.open(blocked);
    p.writeInBackground(true);
    p.setInt("levelAt", 4);
    for (int frame = 0; frame < 3; ++frame) {
        p.saveIfDirty();
        p.finishWrites();
        EXPECT_TRUE(p.dirty()) << frame;
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("cannot save " + blocked.string()), std::string::npos);

    fs::remove(dir / "blocker");
    p.saveIfDirty();
    p.finishWrites();
    EXPECT_FALSE(p.dirty());
    Prefs check(log);
    check.open(blocked);
    EXPECT_EQ(check.getInt("levelAt"), 4);
    EXPECT_EQ(log.lines().size(), 1u);
}

// A child saves increasing values as fast as it can and reports each completed save; it is
// killed at random moments. Whatever the moment, the file must read as a sound store holding
// at least the last value whose save had completed.
TEST_F(PrefsTest, SurvivesBeingKilledAtAnyMoment) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    std::int32_t completed = 0;  // the highest value a finished save reported
    std::int32_t lastSeen = 0;
    int roundsWithProgress = 0;
    // `make soak` and `make sanitize` ask for more kills than every `make test` can afford.
    const char* asked = std::getenv("WS_KILL_ROUNDS");
    const int kRounds = asked ? std::max(1, std::atoi(asked)) : 200;
    for (int round = 0; round < kRounds; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            Log childLog;
            childLog.setEchoToStderr(false);
            Prefs p(childLog);
            p.open(file);
            std::int32_t v = p.getInt("counter");
            for (;;) {
                ++v;
                p.setInt("counter", v);
                p.setInt("mirror", -v);
                if (p.save() && ::write(report[1], &v, sizeof v) != sizeof v) ::_exit(2);
            }
        }
        ::close(report[1]);
        // Let the child finish one save first, however slow the disk, so that every kill
        // lands among saves rather than before the first.
        std::int32_t first = 0;
        std::int32_t before = completed;
        if (::read(report[0], &first, sizeof first) == sizeof first) completed = std::max(completed, first);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
        std::int32_t v;
        while (::read(report[0], &v, sizeof v) == sizeof v) completed = std::max(completed, v);
        ::close(report[0]);
        if (completed > before) ++roundsWithProgress;

        Log checkLog;
        checkLog.setEchoToStderr(false);
        Prefs check(checkLog);
        check.open(file);
        ASSERT_TRUE(checkLog.lines().empty()) << "round " << round << ": " << checkLog.lines()[0];
        std::int32_t now = check.getInt("counter");
        ASSERT_GE(now, completed) << "round " << round;
        ASSERT_GE(now, lastSeen) << "round " << round;
        // Both keys come from the same save: never half of one save and half of another.
        ASSERT_EQ(check.getInt("mirror"), -now) << "round " << round;
        lastSeen = now;
    }
    // The kills must have landed among the saves often enough to mean something.
    EXPECT_GT(roundsWithProgress, kRounds / 4);
    EXPECT_GT(completed, kRounds);
}

}  // namespace
}  // namespace ws
