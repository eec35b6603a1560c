// A windowed frame of a shipped level at 1280 x 720 beside an empty scene (one camera that
// clears the screen) and a sky-only scene (one camera and its sky) in the same run; the
// ratios are what the level itself and the sky cost to draw. Needs a display:
// xvfb-run -a -s "-screen 0 1280x720x24" build/bench/game/window_bench. Under Mesa's
// software renderer the drawing is CPU work on its threads, so the times are the whole
// process's CPU time. "nomap" is the level with its map camera switched off, so the
// difference is what the map costs; "low", "medium" and "high" are the graphics qualities
// (the others run at the default, high).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"
#include "bench/common/ratios.h"
#include "engine/platform/platform.h"
#include "engine/render/window.h"

namespace {

constexpr const char* kEmpty =
    R"({"objects": [{"name": "Camera", "position": [0, 2, 0], "components": [{"class": "Camera", "clearSky": false}]}]})";
constexpr const char* kSky = R"({"objects": [{"name": "Camera", "position": [0, 2, 0], "components": [{"class": "Camera"}]}]})";

void WindowFrame(benchmark::State& state, const char* sceneName, bool map, const char* quality = "high") {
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
    std::string settingError;
    if (!engine->settings().set("video.quality", quality, settingError)) {
        state.SkipWithError(settingError.c_str());
        return;
    }
    const std::string_view name = sceneName;
    bool loaded = name == "empty" ? engine->loadSceneFromText("Empty", kEmpty)
                  : name == "sky" ? engine->loadSceneFromText("Sky", kSky)
                                  : engine->loadSceneNow(sceneName);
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

// The first frame of a level after its load from the menu, the way a player gets there (the
// menu stays on screen while the level loads), over the median of the frames that follow.
// The counter first_over_median is the hitch a player sees when the level appears.
void FirstFrame(benchmark::State& state, const char* level) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    wsbench::GameEngine engine("first", ws::makeNativePlatform());
    std::string error;
    auto window = ws::Window::open(*engine, {1280, 720, false}, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto frame = [&] {
        auto begin = Clock::now();
        window->pollEvents();
        engine->step(1.0f / 60.0f);
        window->present();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    double ratios = 0;
    int n = 0;
    std::vector<double> after;
    for (auto _ : state) {
        if (!engine->loadSceneNow("Main Menu")) {
            state.SkipWithError("the menu does not load");
            return;
        }
        for (int i = 0; i < 10; ++i) frame();
        std::shared_ptr<ws::AsyncLoad> load = engine->loadSceneAsync(level);
        double first = 0;
        for (int i = 0; i < 100000 && !load->isDone(); ++i) first = frame();
        if (!load->isDone() || engine->scene()->name() != level) {
            state.SkipWithError("the level does not load");
            return;
        }
        after.clear();
        for (int i = 0; i < 30; ++i) after.push_back(frame());
        std::sort(after.begin(), after.end());
        ratios += first / after[after.size() / 2];
        ++n;
        state.SetIterationTime(first);
    }
    state.counters["first_over_median"] = ratios / std::max(n, 1);
}

BENCHMARK_CAPTURE(FirstFrame, level1, "1Level")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrame, levelC1, "LevelC1")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

#define WINDOW_FRAME(name, ...) \
    BENCHMARK_CAPTURE(WindowFrame, name, __VA_ARGS__)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond)
WINDOW_FRAME(empty, "empty", true);
WINDOW_FRAME(sky, "sky", true);
WINDOW_FRAME(level1, "1Level", true);
WINDOW_FRAME(level1nomap, "1Level", false);
WINDOW_FRAME(levelC1, "LevelC1", true);
WINDOW_FRAME(levelC1nomap, "LevelC1", false);
WINDOW_FRAME(level1low, "1Level", true, "low");
WINDOW_FRAME(level1medium, "1Level", true, "medium");
WINDOW_FRAME(level15low, "15Level", true, "low");
WINDOW_FRAME(level15medium, "15Level", true, "medium");
WINDOW_FRAME(level15high, "15Level", true, "high");
WINDOW_FRAME(levelC1low, "LevelC1", true, "low");
WINDOW_FRAME(levelC1medium, "LevelC1", true, "medium");

}  // namespace

int main(int argc, char** argv) {
    auto frame = [](const char* name) { return std::string("WindowFrame/") + name + "/iterations:60/process_time"; };
    auto ratio = [&](const char* what, const char* numerator, const char* denominator) {
        wsbench::addRatio(what, frame(numerator), frame(denominator));
    };
    ratio("sky over empty", "sky", "empty");
    ratio("1Level over empty", "level1", "empty");
    ratio("LevelC1 over empty", "levelC1", "empty");
    ratio("1Level over sky", "level1", "sky");
    ratio("LevelC1 over sky", "levelC1", "sky");
    ratio("1Level with its map over without", "level1", "level1nomap");
    ratio("LevelC1 with its map over without", "levelC1", "levelC1nomap");
    // Each quality below the next must cost less: these stay under 1.
    ratio("1Level low over medium", "level1low", "level1medium");
    ratio("1Level medium over high", "level1medium", "level1");
    ratio("15Level low over medium", "level15low", "level15medium");
    ratio("15Level medium over high", "level15medium", "level15high");
    ratio("LevelC1 low over medium", "levelC1low", "levelC1medium");
    ratio("LevelC1 medium over high", "levelC1medium", "levelC1");
    return wsbench::runBenchmarks(argc, argv);
}
