// The cost of one headless frame of a shipped level: every gameplay component, physics,
// navigation, animation, sound mixing bookkeeping and particles, without drawing.
// WS_BENCH_CONTENT compares another content folder (older models, say) on the same code.
#include <chrono>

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

// A tap on the look panel (a press frame, then its release frame) against two frames without,
// alternated in every iteration so a busy moment of the machine hits both; the counter
// press_over_plain is what hit-testing and delivering a press cost on top of a frame.
void PressFrame(benchmark::State& state, const char* sceneName) {
    wsbench::GameEngine engine("press");
    if (!engine->loadSceneNow(sceneName)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 60; ++i) engine->step(1.0f / 60.0f);
    using Clock = std::chrono::steady_clock;
    const ws::vec2 centre = engine->input().screenSize() * 0.5f;
    double pressed = 0, plain = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        engine->input().pointerDown(0, centre);
        engine->step(1.0f / 60.0f);
        engine->input().pointerUp(0, centre);
        engine->step(1.0f / 60.0f);
        auto middle = Clock::now();
        engine->step(1.0f / 60.0f);
        engine->step(1.0f / 60.0f);
        auto end = Clock::now();
        const double p = std::chrono::duration<double>(middle - begin).count();
        pressed += p;
        plain += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(p);
    }
    if (plain > 0) state.counters["press_over_plain"] = pressed / plain;
}

BENCHMARK_CAPTURE(PressFrame, level1, "1Level")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK_CAPTURE(PressFrame, levelC1, "LevelC1")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK_CAPTURE(LevelFrame, level1, "1Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, level15, "15Level")->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_CAPTURE(LevelFrame, levelC1, "LevelC1")->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
