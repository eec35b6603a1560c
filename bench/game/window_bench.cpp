// A windowed frame of a shipped level at 1280 x 720 beside an empty scene (one camera and
// its sky) in the same run; the ratio is what the level itself costs to draw. Needs a
// display: xvfb-run -a -s "-screen 0 1280x720x24" build/bench/game/window_bench. Under
// Mesa's software renderer the drawing is CPU work on its threads, so the times are the
// whole process's CPU time. "nomap" is the level with its map camera switched off, so the
// difference is what the map costs.
#include <cstdlib>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"
#include "bench/common/ratios.h"
#include "engine/platform/platform.h"
#include "engine/render/window.h"

namespace {

constexpr const char* kEmpty = R"({"objects": [{"name": "Camera", "position": [0, 2, 0], "components": [{"class": "Camera"}]}]})";

void WindowFrame(benchmark::State& state, const char* sceneName, bool map) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    wsbench::GameEngine engine("window", ws::makeNativePlatform());
    std::string error;
    auto window = ws::Window::open(*engine, {1280, 720, false}, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool loaded = std::string_view(sceneName) == "empty" ? engine->loadSceneFromText("Empty", kEmpty) : engine->loadSceneNow(sceneName);
    if (!loaded) {
        state.SkipWithError("the scene does not load");
        return;
    }
    if (!map)
        if (ws::GameObject* camera = engine->scene()->find("MapCamera")) camera->setActive(false);
    auto frame = [&] {
        window->pollEvents();
        engine->step(1.0f / 60.0f);
        window->present();
    };
    for (int i = 0; i < 10; ++i) frame();
    for (auto _ : state) frame();
}

BENCHMARK_CAPTURE(WindowFrame, empty, "empty", true)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowFrame, level1, "1Level", true)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowFrame, level1nomap, "1Level", false)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowFrame, levelC1, "LevelC1", true)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowFrame, levelC1nomap, "LevelC1", false)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    wsbench::addRatio("1Level over empty", "WindowFrame/level1/iterations:60/process_time", "WindowFrame/empty/iterations:60/process_time");
    wsbench::addRatio("LevelC1 over empty", "WindowFrame/levelC1/iterations:60/process_time", "WindowFrame/empty/iterations:60/process_time");
    wsbench::addRatio("1Level with its map over without", "WindowFrame/level1/iterations:60/process_time",
                      "WindowFrame/level1nomap/iterations:60/process_time");
    wsbench::addRatio("LevelC1 with its map over without", "WindowFrame/levelC1/iterations:60/process_time",
                      "WindowFrame/levelC1nomap/iterations:60/process_time");
    return wsbench::runBenchmarks(argc, argv);
}
