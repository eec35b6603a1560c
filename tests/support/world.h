// A headless game world for tests: the real engine with every module and gameplay class,
// a private data folder, and fixture scenes written inline.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace ws::test {

class World {
public:
    World();
    ~World();

    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->scene(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Loads a scene from JSON text under `name`; fails the test with the errors when broken.
    void load(std::string_view json, std::string_view name = "Fixture");
    // Loads a shipped scene from content/.
    void loadShipped(std::string_view name);
    void frames(int count);
    void seconds(float unscaledSeconds);  // frames of 1/60 s until that much real time passed

    GameObject& object(std::string_view path);
    template <class T>
    T& get(std::string_view path) {
        auto* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }
    Component& get(std::string_view path, std::string_view className);
    // Whether any log line so far contains `text`.
    bool logged(std::string_view text) const;
    // Whether some log line is exactly `line`.
    bool loggedLine(std::string_view line) const;
    // The scene name of the running scene.
    std::string sceneName() const { return engine_->scene() ? engine_->scene()->name() : ""; }

    static constexpr float kFrame = 1.0f / 60.0f;

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ws::test
