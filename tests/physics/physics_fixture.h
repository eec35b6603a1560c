// A headless engine with the core classes and physics on a private content folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/physics/physics.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws::phystest {

// Remembers every trigger-enter it is told of, as the other collider's object name.
class TriggerProbe : public Component {
public:
    std::vector<std::string> entered;
    // Repeated entries by the same object are kept, in order of arrival, so the size of the list
    // counts the events.
    void onTriggerEnter(Collider& other) override { entered.push_back(other.object().name); }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void TearDown() override {
        // The engine goes before the folder it was given. The error_code form keeps a failed
        // removal from throwing, and a second call finds a null engine and does nothing more.
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Starts the engine; `physicsJson` becomes content/physics.json when not empty.
    void start(const std::string& physicsJson = "") {
        std::random_device rd;
        // A random suffix gives each start a folder of its own, so test processes running side by
        // side do not share files.
        root_ = std::filesystem::temp_directory_path() / ("ws_physics_" + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "content" / "scenes");
        // The temporary stream closes at the end of this statement, so the rules are complete on
        // disk before the engine exists.
        if (!physicsJson.empty()) std::ofstream(root_ / "content" / "physics.json") << physicsJson;
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", root_ / "data", true});
        engine_->addModule(contentModule());
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(physicsModule());
        // Lets scene JSON name the probe as a component class, so it has to be registered before
        // the first load.
        engine_->registry().add<TriggerProbe>("TriggerProbe");
    }

    Scene& load(const std::string& json) {
        // The name "Fixture" turns up in logged scene errors, and tests match on it. A failed load
        // marks the test as failed but does not end it.
        if (!engine_->loadSceneFromText("Fixture", json)) {
            std::string all;
            for (auto& e : engine_->lastLoadErrors()) all += e + "\n";
            ADD_FAILURE() << "fixture does not load:\n" << all;
        }
        return *engine_->scene();
    }
    Scene& emptyScene() { return load(R"({"objects": []})"); }

    // The accessors from here on need start() to have run, and those that reach the scene need a
    // loaded one.
    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->scene(); }
    GameObject& object(std::string_view path) {
        GameObject* o = scene().findByPath(path);
        // Throwing makes a mistyped path fail the test with the name in the message, so callers
        // need no null check.
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }
    template <class T>
    T& get(std::string_view path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(kFrame);
    }
    bool logged(std::string_view text) const {
        // Matches part of a line, so a test can leave out whatever the log puts around the text.
        for (auto& line : engine_->log().lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // A box collider on a new root object.
    GameObject& box(std::string name, vec3 position, vec3 size, vec3 eulerDegrees = vec3(0)) {
        GameObject& o = scene().createObject(std::move(name));
        o.transform.localPosition = position;
        o.transform.setLocalEulerAngles(eulerDegrees);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }

private:
    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ws::phystest
