// Wires the whole game into an engine: the engine's own classes, every subsystem and every
// gameplay component. The executable and end-to-end tests start from makeEngine().
#pragma once

#include <memory>

#include "engine/core/engine.h"

namespace ws {

// The gameplay folders' classes (progress, flow, hunter, animals, menu).
void registerGameComponents(Registry& registry);

// An engine with every class registered and every subsystem installed. `openAudio` opens
// the sound device; headless runs and tests pass false.
std::unique_ptr<Engine> makeEngine(const EngineConfig& config, bool openAudio);

}  // namespace ws
