// The cost of one headless frame of a shipped level: every gameplay component, physics,
// navigation, animation, sound mixing bookkeeping and particles, without drawing.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/setup.h"

namespace {

void LevelFrame(benchmark::State& state, const char* sceneName) {
    namespace fs = std::filesystem;
    fs::path data = fs::temp_directory_path() / ("wildscope-bench-" + std::to_string(::getpid()));
    ws::EngineConfig config;
    // WS_BENCH_CONTENT compares another content folder (older models, say) on the same code.
    const char* content = std::getenv("WS_BENCH_CONTENT");
    config.contentDir = content && *content ? content : WS_CONTENT_DIR;
    config.dataDir = data;
    auto engine = ws::makeEngine(config, false);
    engine->log().setEchoToStderr(false);
    if (!engine->loadSceneNow(sceneName)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 60; ++i) engine->step(1.0f / 60.0f);  // past the first frame's starts
    for (auto _ : state) engine->step(1.0f / 60.0f);
    state.counters["objects"] = double(engine->scene()->objects().size());
    engine.reset();
    fs::remove_all(data);
}

BENCHMARK_CAPTURE(LevelFrame, level1, "1Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, level15, "15Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, levelC1, "LevelC1")->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
