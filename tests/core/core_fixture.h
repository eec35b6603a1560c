// A headless engine on a private content folder, with small recording components.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/content/scenefile.h"

namespace ws::coretest {

// Every hook any Recorder sees, as "label:hook", in call order.
inline std::vector<std::string>& journal() {
    // One static serves the whole program, because the function is inline, and it outlives the
    // single test. SetUp therefore has to empty it.
    static std::vector<std::string> j;
    return j;
}
inline void note(const std::string& entry) { journal().push_back(entry); }

class Recorder : public Component {
public:
    std::string label;
    static void describe(Describe<Recorder>& d) { d.field("label", &Recorder::label); }
    void awake() override { note(label + ":awake"); }
    void onEnable() override { note(label + ":onEnable"); }
    void start() override { note(label + ":start"); }
    void fixedUpdate() override { note(label + ":fixedUpdate"); }
    void update() override { note(label + ":update"); }
    void lateUpdate() override { note(label + ":lateUpdate"); }
    void onDisable() override { note(label + ":onDisable"); }
    void onDestroy() override { note(label + ":onDestroy"); }
};

// Records the subsystem side of the frame into the same journal.
class RecordingSubsystem : public Subsystem {
public:
    const char* name() const override { return "recording"; }
    void sceneStarted(Scene& s) override { note("sys:sceneStarted " + s.name()); }
    void sceneEnding(Scene& s) override { note("sys:sceneEnding " + s.name()); }
    void beginFrame() override { note("sys:beginFrame"); }
    void fixedStep(float) override { note("sys:fixedStep"); }
    void frameStep(float) override { note("sys:frameStep"); }
    void render() override { note("sys:render"); }
    void endFrame() override { note("sys:endFrame"); }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps test processes that run side by side out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() / ("ws_core_" + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "content" / "scenes");
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", root_ / "data", true});
        engine_->addModule(contentModule());
        engine_->log().setEchoToStderr(false);
        engine_->registry().add<Recorder>("Recorder");
        // Cleared last, since the previous test's engine may have noted its closing hooks while
        // TearDown destroyed it.
        journal().clear();
    }
    void TearDown() override {
        // The engine must go before its folder, because it still saves unsaved prefs into data on
        // exit. A test may already have reset it, and a second reset does nothing.
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    Engine& engine() { return *engine_; }
    // Needs a loaded scene. The reference belongs to that scene and must not be kept across a
    // switch.
    Scene& scene() { return *engine_->scene(); }

    void writeScene(const std::string& name, const std::string& json) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load reads it.
        std::ofstream(root_ / "content" / "scenes" / (name + ".json")) << json;
    }
    void load(const std::string& json, const std::string& name = "Fixture") {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(engine_->loadSceneFromText(name, json)) << (engine_->lastLoadErrors().empty() ? "" : engine_->lastLoadErrors()[0]);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        // Time is passed in, not waited for: 60 frames of 1/60 s advance the engine by one second
        // at once.
        for (int i = 0; i < n; ++i) engine_->step(dt);
    }
    bool logged(const std::string& text) const {
        // Looks through the engine's kept lines for a part of a line, so a message from earlier in
        // the same test also counts.
        for (auto& l : engine_->log().lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ws::coretest
