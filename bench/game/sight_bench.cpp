// The cost of looking through foliage: lines of sight of 100 m, from an eye 1.6 m above the
// ground to a body 0.5 m above it, across a shipped level, through its leaves, grass and reeds
// (foliageClearance) against the physics ray the sight check casts along the same line.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"
#include "bench/common/ratios.h"
#include "engine/world/terrain.h"
#include "engine/physics/physics.h"
#include "hunter/foliage.h"

namespace {

struct Line {
    ws::vec3 from, to;
};

// The same lines on every run: eyes spread over the middle of the terrain, each looking a
// different way.
std::vector<Line> linesOver(ws::Scene& scene) {
    std::vector<Line> lines;
    for (auto& o : scene.objects()) {
        auto* terrain = o->getComponent<ws::Terrain>();
        if (!terrain) continue;
        const ws::vec3 corner = terrain->transform().position();
        std::uint32_t seed = 12345;
        auto unit = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < 64; ++i) {
            const float x = corner.x + terrain->size.x * (0.25f + 0.5f * unit()), z = corner.z + terrain->size.z * (0.25f + 0.5f * unit());
            const float a = 6.2831853f * unit();
            const float x2 = x + 100 * std::cos(a), z2 = z + 100 * std::sin(a);
            lines.push_back({{x, terrain->heightAt(x, z) + 1.6f, z}, {x2, terrain->heightAt(x2, z2) + 0.5f, z2}});
        }
        break;
    }
    return lines;
}

void Sight(benchmark::State& state, const char* sceneName, bool foliage) {
    wsbench::GameEngine engine("sight");
    if (!engine->loadSceneNow(sceneName)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    engine->step(1.0f / 60.0f);
    ws::Scene& scene = *engine->scene();
    const std::vector<Line> lines = linesOver(scene);
    if (lines.empty()) {
        state.SkipWithError("no terrain");
        return;
    }
    double left = 0;
    long hidden = 0;
    for (auto _ : state)
        for (const Line& l : lines) {
            if (foliage) {
                const float c = ws::foliageClearance(scene, l.from, l.to);
                left += c;
                hidden += c < ws::kSeenThroughFoliage;
            } else {
                ws::RaycastHit hit;
                const ws::vec3 d = l.to - l.from;
                hidden += ws::raycast(scene, l.from, d / glm::length(d), hit, glm::length(d), ws::kDefaultRaycastLayers, false);
            }
        }
    state.counters["lines"] = double(lines.size());
    state.counters["hidden"] = double(hidden) / double(state.iterations());
    benchmark::DoNotOptimize(left);
}

BENCHMARK_CAPTURE(Sight, levelC1_foliage, "LevelC1", true)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_CAPTURE(Sight, levelC1_ray, "LevelC1", false)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_CAPTURE(Sight, level11_foliage, "11Level", true)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_CAPTURE(Sight, level11_ray, "11Level", false)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    wsbench::addRatio("LevelC1 foliage over ray", "Sight/levelC1_foliage/iterations:2000", "Sight/levelC1_ray/iterations:2000");
    wsbench::addRatio("11Level foliage over ray", "Sight/level11_foliage/iterations:2000", "Sight/level11_ray/iterations:2000");
    return wsbench::runBenchmarks(argc, argv);
}
