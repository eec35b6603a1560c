// The frame cost of many animals: level 1 with its boars copied until there are N, fleeing
// from the hunter, who walks a circle among them, or standing idle (out of their range). The
// ratios say how the cost grows from 10 animals to 1,000 and 3,000 over the level's own cost.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "animals/prey.h"
#include "bench/common/game_engine.h"
#include "bench/common/ratios.h"
#include "engine/nav/navigation.h"
#include "engine/render/render.h"

namespace {

void Herd(benchmark::State& state, float range, bool allDetailed) {
    const int count = int(state.range(0));
    wsbench::GameEngine engine("animals");
    if (!engine->loadSceneNow("1Level")) {
        state.SkipWithError("level 1 does not load");
        return;
    }
    ws::Scene& scene = *engine->scene();
    ws::GameObject* hunter = scene.find("Hunter");
    ws::GameObject* herd = scene.findByPath("Animals");
    ws::GameObject* boar = scene.findByPath("Animals/Boar1");
    if (!hunter || !herd || !boar) {
        state.SkipWithError("level 1 has no hunter or boars");
        return;
    }
    int side = int(std::ceil(std::sqrt(float(count))));
    float spacing = 180.0f / float(side);
    for (int i = int(herd->children().size()); i < count; ++i) {
        ws::vec3 at(-90 + spacing * (float(i % side) + 0.5f), 0, -90 + spacing * (float(i / side) + 0.5f));
        scene.instantiate(*boar, at, ws::quat(1, 0, 0, 0), herd);
    }
    for (ws::GameObject* animal : herd->children())
        if (auto* flee = animal->getComponent<ws::Flee>()) flee->EnemyDistRun = range;
    if (allDetailed) {
        // No camera, no view to judge by: every animal steers in full detail, as it would if
        // the whole herd were near the hunter or in his scope.
        std::vector<ws::Camera*> cameras;
        for (ws::Camera* camera : engine->enabledComponents<ws::Camera>()) cameras.push_back(camera);
        for (ws::Camera* camera : cameras) camera->setEnabled(false);
    }
    long frame = 0;
    auto step = [&] {
        // A slow circle: every animal keeps fleeing, and away from a moving point.
        float a = float(frame++) * 0.01f;
        hunter->transform.setPosition({30 * std::cos(a), 0, 30 * std::sin(a)});
        engine->step(1.0f / 60.0f);
    };
    for (int i = 0; i < 60; ++i) step();
    for (auto _ : state) step();
    state.counters["animals"] = double(herd->children().size());
    // How many steered in full detail at the end (near the hunter's view); the rest steer plainly.
    int detailed = 0;
    for (ws::GameObject* animal : herd->children())
        if (auto* agent = animal->getComponent<ws::NavMeshAgent>()) detailed += ws::Navigation::detailed(*agent);
    state.counters["detailed"] = double(detailed);
}

// Fixed iterations: the herd's state drifts as it runs, so every size sees the same stretch of play.
BENCHMARK_CAPTURE(Herd, flee, 1000.0f, false)->Arg(10)->Arg(1000)->Arg(3000)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Herd, flee_all_detailed, 1000.0f, true)->Arg(1000)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Herd, idle, 0.0f, false)->Arg(10)->Arg(1000)->Arg(3000)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    wsbench::addRatio("flee 1000 over 10", "Herd/flee/1000/iterations:600", "Herd/flee/10/iterations:600");
    wsbench::addRatio("idle 1000 over 10", "Herd/idle/1000/iterations:600", "Herd/idle/10/iterations:600");
    wsbench::addRatio("flee 3000 over 10", "Herd/flee/3000/iterations:600", "Herd/flee/10/iterations:600");
    wsbench::addRatio("idle 3000 over 10", "Herd/idle/3000/iterations:600", "Herd/idle/10/iterations:600");
    return wsbench::runBenchmarks(argc, argv);
}
