// A real engine for render tests: core, render and particle classes, the shipped content
// folder (for its shaders) and a private data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/fx/particles.h"
#include "engine/render/render.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws::test {

// Owns one engine and its data folder for the length of a test. Register extra component classes
// through engine() before calling load.
class RenderWorld {
public:
    // The headless platform unless a test that opens a window passes the native one.
    explicit RenderWorld(std::shared_ptr<Platform> platform = nullptr) {
        // The process id separates test programs running at once, and the counter separates worlds
        // within one process.
        data_ = std::filesystem::temp_directory_path() / ("wildscope-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(data_);
        EngineConfig config;
        config.contentDir = WS_CONTENT_DIR;
        config.dataDir = data_;
        config.platform = std::move(platform);
        engine_ = std::make_unique<Engine>(config);
        engine_->addModule(contentModule());
        // Lines are still kept in the log, where logged() searches them.
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(renderModule());
    }
    ~RenderWorld() {
        // The engine goes first, so nothing still uses the folder when it is removed. The
        // error_code form keeps a failed removal from throwing out of the destructor.
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    Engine& engine() { return *engine_; }
    void load(std::string_view json) {
        if (!engine_->loadSceneFromText("Fixture", json)) {
            std::string all;
            for (auto& e : engine_->lastLoadErrors()) all += e + "\n";
            // FAIL returns from load alone; the calling test carries on unless it checks for the
            // failure.
            FAIL() << "fixture scene does not load:\n" << all;
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(1.0f / 60.0f);
    }
    GameObject& object(std::string_view path) {
        GameObject* o = engine_->scene()->find(path);
        // Throwing ends the test at a wrong path, so callers can use the reference unchecked.
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }
    // Searches the lines logged since the engine was made, including those from earlier scenes.
    bool logged(std::string_view text) const {
        for (auto& line : engine_->log().lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path data_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ws::test
