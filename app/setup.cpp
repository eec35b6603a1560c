#include "app/setup.h"

#include "animals/animals.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/fx/particles.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "flow/flow.h"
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

}  // namespace

void registerGameComponents(Registry& registry) {
    registerFlowComponents(registry);
    registerHunterComponents(registry);
    registerAnimalComponents(registry);
    registerMenuComponents(registry);
}

std::unique_ptr<Engine> makeEngine(const EngineConfig& config, bool openAudio) {
    auto engine = std::make_unique<Engine>(config);
    registerCoreComponents(engine->registry());
    // Cameras, lights and materials are scene data even when nothing draws them.
    registerRenderComponents(engine->registry());
    installPhysics(*engine);
    installNavigation(*engine);
    installAudio(*engine, openAudio ? Audio::Output::Device : Audio::Output::Loopback);
    engine->addSubsystem(std::make_unique<VolumeSettings>(*engine));
    installAnimation(*engine);
    installParticles(*engine);
    // A window installs the GPU renderer when it opens; headless runs still play the
    // cameras' full-screen passes.
    if (config.headless) installHeadlessRender(*engine);
    registerGameComponents(engine->registry());
    return engine;
}

}  // namespace ws
