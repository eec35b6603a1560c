/*
 * Builds and drives a headless engine for tests. The constructor makes an empty data folder, puts
 * a content folder of links to the shipped files inside it and starts the engine on both; the
 * destructor takes them down again. In between, a test loads a scene, steps it in frames of kFrame
 * and looks up objects, components or log lines. A load or lookup that fails throws
 * std::runtime_error, so the test ends there with the reason.
 */
#include "tests/support/world.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/setup.h"

namespace ws::test {

namespace {
std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running at once apart, and the counter keeps worlds
    // within one process apart: their names end in 0, 1, 2 and so on.
    auto dir = std::filesystem::temp_directory_path() /
               ("wildscope-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a folder left by a run that never reached its destructor is
    // emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
// The shipped content, with an empty stand-in for every catalogue scene that has no file yet,
// so that loads requested by components under test always have somewhere to go.
std::filesystem::path fixtureContent(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path shipped = WS_CONTENT_DIR;
    const fs::path content = root / "content";
    fs::create_directories(content / "scenes");
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "scenes") fs::create_symlink(entry.path(), content / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(shipped / "scenes"))
        fs::create_symlink(entry.path(), content / "scenes" / entry.path().filename());
    std::ifstream in(shipped / "scenes" / "catalog.json");
    nlohmann::json names = nlohmann::json::parse(in, nullptr, false);
    if (names.is_object() && names.contains("scenes")) names = names["scenes"];
    if (names.is_array())
        for (const auto& name : names) {
            if (!name.is_string()) continue;
            fs::path file = content / "scenes" / (name.get<std::string>() + ".json");
            // exists() follows the links made above, so a shipped scene is never overwritten.
            if (!fs::exists(file)) std::ofstream(file) << R"({"objects": []})";
        }
    return content;
}

}  // namespace

World::World() : dataDir_(freshDataDir()) {
    EngineConfig config;
    config.contentDir = fixtureContent(dataDir_);
    config.dataDir = dataDir_;
    config.cacheDir = WS_TEST_CACHE_DIR;  // warm across test worlds, as a player's is across starts
    config.headless = true;
    engine_ = makeEngine(config, false);
    engine_->log().setEchoToStderr(false);
}

World::~World() {
    // The engine goes first, while the folder it was given still exists.
    engine_.reset();
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which in a destructor would end the
    // whole test run.
    std::filesystem::remove_all(dataDir_, ec);
}

void World::load(std::string_view json, std::string_view name) {
    if (!engine_->loadSceneFromText(name, json)) {
        std::string all;
        for (auto& e : engine_->lastLoadErrors()) all += e + "\n";
        throw std::runtime_error("fixture scene does not load:\n" + all);
    }
}

void World::loadShipped(std::string_view name) {
    if (!engine_->loadSceneNow(name)) {
        std::string all;
        for (auto& e : engine_->lastLoadErrors()) all += e + "\n";
        throw std::runtime_error("scene " + std::string(name) + " does not load:\n" + all);
    }
}

void World::frames(int count) {
    for (int i = 0; i < count; ++i) engine_->step(kFrame);
}

void World::seconds(float unscaledSeconds) {
    // The microsecond of slack keeps rounding in the summed frame times from costing one step too
    // many.
    double end = engine_->unscaledTime() + unscaledSeconds - 1e-6;
    while (engine_->unscaledTime() < end) engine_->step(kFrame);
}

GameObject& World::object(std::string_view path) {
    Scene* scene = engine_->scene();
    GameObject* o = scene ? scene->findByPath(path) : nullptr;  // switched-off objects too
    // The text is tried as a path first, so find() matters only when no path matches.
    if (!o && scene) o = scene->find(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    return *o;
}

Component& World::get(std::string_view path, std::string_view className) {
    Component* c = object(path).getComponentNamed(className);
    if (!c) throw std::runtime_error("no " + std::string(className) + " on " + std::string(path));
    return *c;
}

bool World::logged(std::string_view text) const {
    for (auto& line : engine_->log().lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

bool World::loggedLine(std::string_view line) const {
    for (auto& l : engine_->log().lines())
        if (l == line) return true;
    return false;
}

}  // namespace ws::test
