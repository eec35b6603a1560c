/*
 * Builds the engine that game benches run on, from a content folder the environment can override
 * and a data folder the caller supplies.
 */
#include "bench/common/game_engine.h"

#include <cstdlib>

#include "app/setup.h"

namespace wsbench {

std::filesystem::path gameContent() {
    const char* other = std::getenv("WS_BENCH_CONTENT");
    return other && *other ? other : WS_CONTENT_DIR;
}

std::unique_ptr<ws::Engine> makeGameEngine(const std::filesystem::path& data, std::shared_ptr<ws::Platform> platform) {
    ws::EngineConfig config;
    config.contentDir = gameContent();
    config.dataDir = data;
    // Must be read before the next line moves platform away and leaves it null.
    config.headless = !platform;
    config.platform = std::move(platform);
    config.backgroundSaves = true;  // as the game saves
    auto engine = ws::makeEngine(config, false);
    engine->log().setEchoToStderr(false);
    return engine;
}

}  // namespace wsbench
