// `wildscope check` with the game's subsystems: the settings only a running scene reads (its
// look, sound, physics layers and navigation) are judged by the readers that use them, each
// fault once, at its key's line in the file that holds it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/setup.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

TEST(Check, SceneSettingsOnlyARunningSceneReadsAreJudgedOnceAtTheirLines) {
    // The shipped content, with a scenes folder of two files: a level whose settings are all
    // wrong, and an outcome screen that stands in its world (and so borrows those settings).
    const fs::path root = fs::temp_directory_path() / ("ws-check-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content" / "scenes");
    for (const auto& entry : fs::directory_iterator(WS_CONTENT_DIR))
        if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), root / "content" / entry.path().filename());
    fs::copy_file(fs::path(WS_CONTENT_DIR) / "scenes" / "catalog.json", root / "content" / "scenes" / "catalog.json");
    std::ofstream(root / "content" / "scenes" / "1Level.json") << R"({"settings": {
  "fog": {"start": 100, "end": 50},
  "light": {"direction": [0, 0, 0]},
  "sky": "blue",
  "sound": {"space": "cathedral"},
  "physics": {"ignoreCollisions": [["Nowhere", 0]]},
  "navigation": {"cellSize": -1, "agentRadiusX": 1}
}, "objects": []}
)";
    std::ofstream(root / "content" / "scenes" / "TimeOver.json") << R"({"world": {"scene": "1Level", "objects": []}, "objects": []})";

    std::vector<std::string> errors;
    {
        auto engine = makeEngine(EngineConfig{root / "content", root / "data", true}, false);
        engine->log().setEchoToStderr(false);
        errors = checkContent(*engine).errors;
    }
    fs::remove_all(root);

    std::string all;
    for (const std::string& e : errors) all += "\n  " + e;
    struct Fault {
        const char* says;
        int line;
    };
    const Fault faults[] = {
        {"settings.fog.end: must be greater than start (100)", 2},
        {"settings.light.direction: the direction must not be zero", 3},
        {"settings.sky: expected an object", 4},
        {"settings.sound.space: unknown space 'cathedral'", 5},
        {"settings.physics.ignoreCollisions[0][0]: unknown layer 'Nowhere'", 6},
        {"settings.navigation.cellSize: expected a number", 7},
        {"settings.navigation.agentRadiusX: unknown key", 7},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.says);
        const auto n = std::count_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(f.says) != std::string::npos; });
        EXPECT_EQ(n, 1) << all;
        const bool placed = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.starts_with("content/scenes/1Level.json: ") && e.find(f.says) != std::string::npos &&
                   e.find("(line " + std::to_string(f.line) + ",") != std::string::npos;
        });
        EXPECT_TRUE(placed) << all;
    }
    EXPECT_TRUE(std::none_of(errors.begin(), errors.end(), [](const std::string& e) { return e.find("TimeOver") != std::string::npos; }))
        << "a borrowed world's settings are judged in the file that holds them" << all;
}

}  // namespace
}  // namespace ws
