// The cost of one headless frame of a shipped level: every gameplay component, physics,
// navigation, animation, sound mixing bookkeeping and particles, without drawing.
// WS_BENCH_CONTENT compares another content folder (older models, say) on the same code.
#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"

namespace {

void LevelFrame(benchmark::State& state, const char* sceneName) {
    wsbench::GameEngine engine("frame");
    if (!engine->loadSceneNow(sceneName)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 60; ++i) engine->step(1.0f / 60.0f);  // past the first frame's starts
    for (auto _ : state) engine->step(1.0f / 60.0f);
    state.counters["objects"] = double(engine->scene()->objects().size());
}

BENCHMARK_CAPTURE(LevelFrame, level1, "1Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, level15, "15Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, levelC1, "LevelC1")->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
