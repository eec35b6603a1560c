// The platform's own services that every implementation shares: user-data files written
// atomically, jobs, and a headless run that never opens a browser or a window.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/platform/platform.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("wildscope-platform-" + std::to_string(::getpid()));
        // Process ids come round again, so a folder left by an earlier run may carry the same
        // name.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::size_t filesIn(const fs::path& folder) {
        // Counts the direct entries of the folder, subfolders included, without descending into
        // them.
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path root;
};

TEST_F(PlatformFiles, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    // SetUp makes only root, so the write has to create "deeper" itself.
    fs::path file = root / "deeper" / "settings.json";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "first", error)) << error;
    ASSERT_TRUE(writeFileAtomically(file, "second, longer text", error)) << error;
    std::string text;
    ASSERT_TRUE(readTextFile(file, text, error)) << error;
    EXPECT_EQ(text, "second, longer text");
    EXPECT_EQ(filesIn(root / "deeper"), 1u) << "no temporary file stays behind";
}

TEST_F(PlatformFiles, FailuresSayWhatAndWhereAndKeepTheOldFile) {
    fs::path file = root / "prefs.json";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "kept", error));
    // A folder where the file's folder should be: the write cannot even begin.
    fs::path blocked = root / "prefs.json" / "inside.json";
    // prefs.json is a file, so nothing can be created below it. The message must name the target,
    // and the file in the way must keep its text.
    EXPECT_FALSE(writeFileAtomically(blocked, "x", error));
    EXPECT_NE(error.find("inside.json"), std::string::npos) << error;
    std::string text;
    ASSERT_TRUE(readTextFile(file, text, error));
    EXPECT_EQ(text, "kept");

    EXPECT_FALSE(readTextFile(root / "missing.json", text, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(HeadlessPlatform, OpensNoBrowserAndNoWindowButRunsJobs) {
    auto platform = makeHeadlessPlatform();
    std::string error;
    EXPECT_FALSE(platform->openUrl("https://example.com", error));
    EXPECT_FALSE(error.empty());
    Input input;
    EXPECT_EQ(platform->openWindow({}, input, error), nullptr);

    // Atomic because a job may run on another thread. It is captured by reference, so the wait
    // must come before the check and before the variable goes out of scope.
    std::atomic<int> ran{0};
    auto job = platform->startJob([&] { ran = 7; });
    job->wait();
    EXPECT_EQ(ran.load(), 7);

    int frames = 0;
    // The loop goes on while the callback returns true: four times here, then the fifth call
    // returns false and is still counted.
    platform->runLoop([&] { return ++frames < 5; });
    EXPECT_EQ(frames, 5);
    double a = platform->seconds(), b = platform->seconds();
    // Equal times are allowed, since two calls may fall within one tick of the clock.
    EXPECT_LE(a, b);
}

}  // namespace
}  // namespace ws
