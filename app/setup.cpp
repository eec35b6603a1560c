#include "app/setup.h"

#include <algorithm>
#include <cmath>

#include "animals/animals.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/content/scenefile.h"
#include "engine/fx/particles.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/world/terrain.h"
#include "engine/world/world.h"
#include "flow/flow.h"
#include "hunter/health_bar.h"
#include "hunter/hunter.h"
#include "menu/menu.h"

namespace ws {

namespace {

// The settings' volumes reach the sound buses as soon as they change.
class VolumeSettings : public Subsystem {
public:
    explicit VolumeSettings(Engine& engine) : engine_(engine) {}
    const char* name() const override { return "volume settings"; }
    void beginFrame() override {
        const Settings& settings = engine_.settings();
        if (settings.revision() == seen_) return;
        seen_ = settings.revision();
        auto* audio = engine_.subsystem<Audio>();
        if (!audio) return;
        const SettingValues& v = settings.values();
        audio->setBusVolume(AudioBus::Master, v.masterVolume);
        audio->setBusVolume(AudioBus::Music, v.musicVolume);
        audio->setBusVolume(AudioBus::Effects, v.effectsVolume);
    }

private:
    Engine& engine_;
    std::uint32_t seen_ = ~0u;
};

// The crowd steers in full detail where the player can see it: near the screen's camera, or
// far out inside a view that magnifies (the scope's lens while it shows).
class NavigationFocus : public Subsystem {
public:
    explicit NavigationFocus(Engine& engine) : engine_(engine) {}
    const char* name() const override { return "navigation focus"; }
    void beginFrame() override {
        auto* nav = engine_.subsystem<Navigation>();
        if (!nav) return;
        nav->clearFocus();
        Camera* screen = screenCamera(engine_);
        if (!screen) return;
        const vec2 size = engine_.input().screenSize();
        const float height = std::max(size.y, 1.0f);
        add(*nav, *screen, size.x / height, 1.0f);
        if (Lens lens = shownLens(engine_, *screen); lens.camera) {
            const vec2 area = lens.rect.size();
            add(*nav, *lens.camera, area.x / std::max(area.y, 1.0f), area.y / height);
        }
    }

private:
    // `share`: how much of the screen's height the view's picture takes up.
    static void add(Navigation& nav, const Camera& camera, float aspect, float share) {
        const float half = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f);
        NavFocus view;
        view.eye = camera.transform().position();
        view.forward = camera.transform().forward();
        view.halfViewDegrees = glm::degrees(std::atan(half * std::max(1.0f, aspect)));
        view.magnification = share * std::tan(glm::radians(30.0f)) / half;
        nav.addFocus(view);
    }

    Engine& engine_;
};

// A hill between a sound and the hunter softens and dulls it: the terrain's height along the
// line between them, at a few points (heights are a lookup, cheap enough every frame).
class GroundOcclusion : public Subsystem {
public:
    explicit GroundOcclusion(Engine& engine) : engine_(engine) {}
    const char* name() const override { return "ground occlusion"; }
    void sceneStarted(Scene& scene) override {
        auto terrains = scene.allComponentsOf<Terrain>();
        terrain_ = terrains.empty() ? nullptr : terrains.front();
        if (auto* audio = engine_.subsystem<Audio>())
            audio->setOccluder(terrain_ ? Audio::Occluder([this](vec3 from, vec3 to) { return hidden(from, to); }) : nullptr);
    }
    void sceneEnding(Scene& scene) override {
        if (terrain_ && &terrain_->scene() == &scene) terrain_ = nullptr;
    }

private:
    float hidden(vec3 from, vec3 to) const {
        if (!terrain_ || !terrain_->built()) return 0;
        float deepest = 0;
        for (int i = 1; i < 8; ++i) {
            const vec3 p = glm::mix(from, to + vec3(0, 1, 0), float(i) / 8);  // the body, not the feet
            deepest = std::max(deepest, terrain_->heightAt(p.x, p.z) - p.y);
        }
        return std::clamp(deepest / 3, 0.0f, 1.0f);  // three metres of ground hide it fully
    }
    Engine& engine_;
    const Terrain* terrain_ = nullptr;
};

// The subsystems above tie modules to each other, so they are the game's own modules.
Module navigationFocusModule() {
    Module m;
    m.name = "navigation focus";
    m.install = [](Engine& engine) { engine.addSubsystem(std::make_unique<NavigationFocus>(engine)); };
    return m;
}

Module volumeSettingsModule() {
    Module m;
    m.name = "volume settings";
    m.install = [](Engine& engine) { engine.addSubsystem(std::make_unique<VolumeSettings>(engine)); };
    return m;
}

Module groundOcclusionModule() {
    Module m;
    m.name = "ground occlusion";
    m.install = [](Engine& engine) { engine.addSubsystem(std::make_unique<GroundOcclusion>(engine)); };
    return m;
}

}  // namespace

std::vector<Module> gameModules(bool openAudio) {
    // Subsystems run in the order their modules are listed.
    return {
        contentModule(),
        worldModule(),
        uiModule(),
        physicsModule(),
        navigationModule(),
        navigationFocusModule(),
        audioModule(openAudio ? Audio::Output::Device : Audio::Output::Loopback),
        volumeSettingsModule(),
        groundOcclusionModule(),
        animationModule(),
        particlesModule(),
        renderModule(),
        flowModule(),
        hunterModule(),
        animalsModule(),
        menuModule(),
    };
}

std::unique_ptr<Engine> makeEngine(const EngineConfig& config, bool openAudio) {
    auto engine = std::make_unique<Engine>(config);
    for (const Module& module : gameModules(openAudio)) engine->addModule(module);
    return engine;
}

}  // namespace ws
