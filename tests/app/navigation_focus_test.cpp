// The game's views tell the crowd where full steering shows: the screen's camera, and the
// scope's camera only while its picture is on the screen.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/setup.h"
#include "engine/core/scene.h"
#include "engine/nav/navigation.h"

namespace ws {
namespace {

// Eye looks along +z from the origin. Ahead stands 150 m down that axis, Aside 150 m across it,
// and Close about 28 m away (20 m on each axis) behind the camera, so only its nearness can earn
// it full steering. Lens shows the same "scope" texture that the Scope camera draws into.
constexpr const char* kScene = R"({"settings": {"navigation": {"cellSize": 1}}, "objects": [
    {"name": "Ground", "position": [-160, 0, -160], "components": [{"class": "Terrain", "size": [320, 5, 320], "resolution": 33, "hilliness": 0}]},
    {"name": "Eye", "position": [0, 1.6, 0], "components": [{"class": "Camera", "fieldOfView": 60}], "children": [
        {"name": "Scope", "components": [{"class": "Camera", "fieldOfView": 5, "targetTexture": "scope", "depth": 1}]}]},
    {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
        {"name": "Lens", "components": [{"class": "RectTransform", "size": [600, 600]}, {"class": "RawImage", "texture": "scope", "shape": "circle"}]}]},
    {"name": "Ahead", "position": [0, 0, 150], "components": [{"class": "NavMeshAgent"}]},
    {"name": "Aside", "position": [150, 0, 0], "components": [{"class": "NavMeshAgent"}]},
    {"name": "Close", "position": [-20, 0, -20], "components": [{"class": "NavMeshAgent"}]}]})";

TEST(NavigationFocus, TheScopeMagnifiesOnlyWhileItsPictureShows) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs side by side out of each other's data.
    const fs::path data = fs::temp_directory_path() / ("ws_navfocus_" + std::to_string(::getpid()));
    EngineConfig config;
    config.contentDir = WS_CONTENT_DIR;
    config.dataDir = data;
    auto engine = makeEngine(config, false);
    engine->log().setEchoToStderr(false);
    ASSERT_TRUE(engine->loadSceneFromText("Focus", kScene)) << (engine->lastLoadErrors().empty() ? "" : engine->lastLoadErrors()[0]);
    Scene& scene = *engine->scene();
    // Both lookups are dereferenced, so the name must be an object of kScene that carries a
    // NavMeshAgent.
    auto detailed = [&](const char* name) { return Navigation::detailed(*scene.find(name)->getComponent<NavMeshAgent>()); };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine->step(1.0f / 60.0f);
    };

    frames(2);
    EXPECT_TRUE(detailed("Ahead")) << "150 m ahead, in the scope's picture";
    EXPECT_FALSE(detailed("Aside")) << "150 m to the side, outside both views";
    EXPECT_TRUE(detailed("Close"));

    // Only the Lens goes off. The Scope camera stays active, so the change for Ahead comes from
    // the picture alone.
    scene.find("Lens")->setActive(false);  // scope down: its camera may still run, unseen
    frames(2);
    EXPECT_FALSE(detailed("Ahead"));
    EXPECT_TRUE(detailed("Close"));

    // Scope is a child of Eye, so this one call takes both cameras away.
    scene.find("Eye")->setActive(false);  // no view at all: everyone steers in full
    frames(2);
    EXPECT_TRUE(detailed("Ahead"));
    EXPECT_TRUE(detailed("Aside"));
    // The engine goes before its data folder is deleted.
    engine.reset();
    fs::remove_all(data);
}

}  // namespace
}  // namespace ws
