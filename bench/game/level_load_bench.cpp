// Level loads, cold (no navigation cache: the mesh is built) and warm (the cache from the cold
// load is read back), and the draw calls of a full level frame in a window. The issue's
// budgets: a warm load at most a quarter of a cold one, at most 150 draw calls.
// WS_BENCH_CONTENT measures another content folder (an older checkout's) with this engine.
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"
#include "engine/platform/platform.h"
#include "engine/render/window.h"

namespace {

double secondsToLoad(ws::Engine& engine, const char* level) {
    auto begin = std::chrono::steady_clock::now();
    bool ok = engine.loadSceneNow(level);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return ok ? s : -1;
}

// Each iteration: a cold load into an empty data folder, then a warm load of the same level by
// a fresh engine. Timed manually so the two can be reported side by side.
void LevelLoad(benchmark::State& state, const char* level) {
    wsbench::ScratchDir data("load");
    double cold = 0, warm = 0;
    int n = 0;
    for (auto _ : state) {
        data.clear();
        double c = secondsToLoad(*wsbench::makeGameEngine(data.path()), level);
        double w = secondsToLoad(*wsbench::makeGameEngine(data.path()), level);
        if (c < 0 || w < 0) {
            state.SkipWithError("the level does not load");
            break;
        }
        cold += c, warm += w, ++n;
        state.SetIterationTime(c + w);
    }
    if (n) {
        state.counters["cold_ms"] = cold / n * 1000;
        state.counters["warm_ms"] = warm / n * 1000;
        state.counters["warm_over_cold"] = warm / cold;
    }
}

// One rendered frame of the level from the hunter's start, in a 1280 x 720 window.
void LevelDrawCalls(benchmark::State& state, const char* level) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    wsbench::GameEngine engine("draw", ws::makeNativePlatform());
    std::string error;
    auto window = ws::Window::open(*engine, {1280, 720, false}, error);
    if (!window || !engine->loadSceneNow(level)) {
        state.SkipWithError(window ? "the level does not load" : error.c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) engine->step(1.0f / 60.0f);
    for (auto _ : state) {
        window->pollEvents();
        engine->step(1.0f / 60.0f);
        window->present();
    }
    state.counters["draw_calls"] = window->drawCalls();
    state.counters["objects"] = double(engine->scene()->objects().size());
}

void registerAll() {
    for (const char* level : wsbench::kLevels) {
        benchmark::RegisterBenchmark((std::string("LevelLoad/") + level).c_str(), LevelLoad, level)
            ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("LevelDrawCalls/") + level).c_str(), LevelDrawCalls, level)
            ->Iterations(20)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
