// Cold and warm loads of every shipped level and the main menu, each in a fresh process as a player's start
// would be: the engine is made, the level loaded and its first frame stepped. Cold starts
// with an empty data folder (no navigation or model caches); warm with the folder a cold
// load left behind. The ratios are warm over cold, per level.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/common/game_engine.h"
#include "bench/common/ratios.h"

namespace {

namespace fs = std::filesystem;

// Seconds from making the engine to the end of the level's first frame, measured in a child
// process so that nothing one load leaves in memory helps the next; negative on failure.
double loadInChild(const char* scene, const fs::path& data) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(fds[0]);
        auto begin = std::chrono::steady_clock::now();
        auto engine = wsbench::makeGameEngine(data);
        double seconds = -1;
        if (engine->loadSceneNow(scene)) {
            engine->step(1.0f / 60.0f);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        ssize_t written = ::write(fds[1], &seconds, sizeof seconds);
        ::_exit(written == sizeof seconds ? 0 : 1);
    }
    ::close(fds[1]);
    double seconds = -1;
    if (::read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

void Load(benchmark::State& state, const char* scene, bool warm) {
    wsbench::ScratchDir data(fmt::format("load-{}", scene));
    if (warm && loadInChild(scene, data.path()) < 0) {
        state.SkipWithError("the level does not load");
        return;
    }
    for (auto _ : state) {
        if (!warm) data.clear();
        double seconds = loadInChild(scene, data.path());
        if (seconds < 0) {
            state.SkipWithError("the level does not load");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> scenes(std::begin(wsbench::kLevels), std::end(wsbench::kLevels));
    scenes.push_back("Main Menu");  // the game's start
    for (const char* level : scenes) {
        for (bool warm : {false, true}) {
            std::string name = fmt::format("Load/{}/{}", level, warm ? "warm" : "cold");
            benchmark::RegisterBenchmark(name.c_str(), Load, level, warm)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        }
        wsbench::addRatio(fmt::format("{} warm over cold", level), fmt::format("Load/{}/warm/iterations:3/manual_time", level),
                          fmt::format("Load/{}/cold/iterations:3/manual_time", level), true);
    }
    return wsbench::runBenchmarks(argc, argv);
}
