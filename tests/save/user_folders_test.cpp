// The folders the player's files live in: one game at a time saves into a data folder, an
// unusable one is said once and the game plays on, leftovers of killed saves are swept, and
// files of the older one-folder layout move to their own folders.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("ws-folders-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::unique_ptr<Engine> start(const fs::path& data, fs::path config = {}, fs::path cache = {}) {
        EngineConfig c{root / "content", data, true};
        c.configDir = std::move(config);
        c.cacheDir = std::move(cache);
        auto made = std::make_unique<Engine>(std::move(c));
        made->addModule(contentModule());
        return made;
    }
    static std::string slurp(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int linesWith(const Engine& e, std::string_view text) {
        int n = 0;
        for (const auto& l : const_cast<Engine&>(e).log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    fs::path root;
};

// Two games on one data folder: the second says so once and plays on without saving, so the
// first one's stars, records and cash are never overwritten.
TEST_F(UserFolders, ASecondGameOnTheSameFolderPlaysWithoutSaving) {
    auto first = start(root / "data");
    first->prefs().setInt("prefcash", 600);
    ASSERT_TRUE(first->prefs().save());
    auto second = start(root / "data");
    EXPECT_TRUE(first->savesAllowed());
    EXPECT_FALSE(second->savesAllowed());
    EXPECT_EQ(linesWith(*second, "another wildscope is playing from"), 1);
    EXPECT_EQ(second->log().count(LogLevel::Warning), 1) << "a warning: the terminal shows it";
    EXPECT_EQ(second->prefs().getInt("prefcash"), 600) << "it still reads the progress";
    second->prefs().setInt("prefcash", 0);
    std::string error;
    ASSERT_TRUE(second->settings().set("audio.master", "0.5", error));
    second.reset();
    EXPECT_NE(slurp(root / "data" / "prefs.json").find("600"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "data" / "settings.json"));
    // Once the first lets go, the folder is free again.
    first.reset();
    auto third = start(root / "data");
    EXPECT_TRUE(third->savesAllowed());
}

TEST_F(UserFolders, AnUnusableDataFolderIsSaidOnceAndTheGamePlaysOn) {
    std::ofstream(root / "a-file") << "not a folder";
    for (const fs::path& data : {root / "a-file", root / "a-file" / "below"}) {
        SCOPED_TRACE(data.string());
        auto e = start(data);
        EXPECT_FALSE(e->savesAllowed());
        EXPECT_EQ(e->log().count(LogLevel::Error), 1);
        EXPECT_EQ(linesWith(*e, "cannot be used"), 1);
        e->prefs().setInt("levelAt", 5);
        e->prefs().saveIfDirty();
        EXPECT_EQ(e->prefs().getInt("levelAt"), 5);
        EXPECT_EQ(e->log().count(LogLevel::Error), 1) << "saving says nothing more";
    }
    EXPECT_EQ(slurp(root / "a-file"), "not a folder");
}

// A kill in mid-save leaves NAME.PID-N.tmp behind; the next start sweeps those of dead
// processes and leaves a live game's alone.
TEST_F(UserFolders, TemporaryFilesOfDeadProcessesAreRemovedAtStart) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // a process id that is gone
    const fs::path data = root / "data", cache = root / "cache";
    fs::create_directories(data);
    fs::create_directories(cache / "navcache");
    const fs::path dead = data / ("prefs.json." + std::to_string(child) + "-3.tmp");
    const fs::path deadCache = cache / "navcache" / ("00ab.bin." + std::to_string(child) + "-0.tmp");
    const fs::path live = data / ("settings.json." + std::to_string(::getppid()) + "-1.tmp");
    const fs::path other = data / "notes.tmp";
    for (const fs::path& f : {dead, deadCache, live, other}) std::ofstream(f) << "x";
    auto e = start(data, {}, cache);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(deadCache));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}

// Files of the layout where everything lived in the data folder go to their own folders once.
TEST_F(UserFolders, SettingsAndCachesMoveFromTheDataFolderOnFirstStart) {
    const fs::path data = root / "data", config = root / "config", cache = root / "cache";
    fs::create_directories(data / "soundcache");
    fs::create_directories(data / "navcache");
    std::ofstream(data / "settings.json") << R"({"version": 1, "audio.master": 0.25})";
    std::ofstream(data / "soundcache" / "1.pcm") << "pcm";
    std::ofstream(data / "navcache" / "2.bin") << "bin";
    fs::create_directories(cache / "navcache");  // a warm cache there already wins
    {
        auto e = start(data, config, cache);
        std::string v;
        ASSERT_TRUE(e->settings().get("audio.master", v));
        EXPECT_EQ(v, "0.25");
        EXPECT_EQ(e->configFolder(), config);
        EXPECT_EQ(e->cacheFolder(), cache);
    }
    EXPECT_FALSE(fs::exists(data / "settings.json"));
    EXPECT_TRUE(fs::exists(config / "settings.json"));
    EXPECT_EQ(slurp(cache / "soundcache" / "1.pcm"), "pcm");
    EXPECT_FALSE(fs::exists(data / "soundcache"));
    EXPECT_FALSE(fs::exists(data / "navcache"));
    // Settings saved from now on go to the config folder.
    auto e = start(data, config, cache);
    std::string error;
    ASSERT_TRUE(e->settings().set("audio.master", "0.75", error));
    ASSERT_TRUE(e->settings().save());
    EXPECT_NE(slurp(config / "settings.json").find("0.75"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "settings.json"));
}

}  // namespace
}  // namespace ws
