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
    installAnimation(*engine);
    installParticles(*engine);
    // A window installs the GPU renderer when it opens; headless runs still play the
    // cameras' full-screen passes.
    if (config.headless) installHeadlessRender(*engine);
    registerGameComponents(engine->registry());
    return engine;
}

}  // namespace ws
