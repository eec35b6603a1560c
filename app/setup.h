// Wires the whole game into an engine: the engine's own classes, every subsystem and every
// gameplay component. The executable and end-to-end tests start from makeEngine().
#pragma once

#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace ws {

// The game's modules, engine and gameplay, in the order they go in. `openAudio` opens the
// sound device; headless runs and tests pass false.
std::vector<Module> gameModules(bool openAudio);

// An engine with every module of the game added.
std::unique_ptr<Engine> makeEngine(const EngineConfig& config, bool openAudio);

}  // namespace ws
