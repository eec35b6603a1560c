// The generated animal and rifle meshes: meshing each model's shapes cold, reading them from
// the disk cache, and a level load with its meshes made on the loader (as a window run does),
// cold (fresh data folder: navigation and meshes built) and warm (both from the caches).
// WS_BENCH_CONTENT compares another content folder (the old box models, say) on the same code.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/common/game_engine.h"
#include "engine/anim/animation.h"
#include "engine/world/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/shape/library.h"
#include "engine/shape/shape.h"

namespace {

namespace fs = std::filesystem;

std::shared_ptr<const ws::ModelDef> modelOf(ws::Engine& engine, const char* name) {
    return engine.subsystem<ws::AnimationSystem>()->model(name);
}

void MeshModelCold(benchmark::State& state, const char* name) {
    auto engine = wsbench::makeGameEngine({});  // no data folder: nothing written
    auto model = modelOf(*engine, name);
    if (!model) {
        state.SkipWithError("the model does not load");
        return;
    }
    std::size_t triangles = 0, parts = 0;
    ws::ShapeMesh mesh;
    for (auto _ : state) {
        triangles = parts = 0;
        for (const ws::PartDef& p : model->parts) {
            if (!p.shape) continue;
            ws::meshShape(*p.shape, mesh);
            triangles += mesh.indices.size() / 3;
            ++parts;
        }
    }
    state.counters["triangles"] = double(triangles);
    state.counters["shapedParts"] = double(parts);
}

void MeshModelFromCache(benchmark::State& state, const char* name) {
    wsbench::GameEngine engine(std::string("cache-") + name);
    auto model = modelOf(*engine, name);
    if (!model) {
        state.SkipWithError("the model does not load");
        return;
    }
    for (const ws::PartDef& p : model->parts)
        if (p.shape) engine->subsystem<ws::ShapeLibrary>()->mesh(std::string(name) + "/" + p.name);  // writes the cache
    ws::ShapeMesh mesh;
    std::string error;
    for (auto _ : state)
        for (const ws::PartDef& p : model->parts)
            if (p.shape && !ws::loadShapeMesh(ws::shapeCacheFile(engine.data() / "meshcache", p.shape->key), p.shape->key, mesh, error))
                state.SkipWithError(error.c_str());
}

#define SPECIES(X) X(lion) X(zebra) X(elephant) X(rhino) X(stag) X(boar) X(bear) X(wolf) X(fox) X(croc) X(rifle)
#define COLD(n) BENCHMARK_CAPTURE(MeshModelCold, n, #n)->Unit(benchmark::kMillisecond);
#define CACHED(n) BENCHMARK_CAPTURE(MeshModelFromCache, n, #n)->Unit(benchmark::kMillisecond);
SPECIES(COLD)
SPECIES(CACHED)

// One load of a level whose meshes are prepared on the loader, as when a window draws them.
double loadOnce(const fs::path& data, const char* scene, benchmark::State& state) {
    auto engine = wsbench::makeGameEngine(data);
    engine->subsystem<ws::ShapeLibrary>()->setPrepareOnLoad(true);
    auto start = std::chrono::steady_clock::now();
    bool ok = engine->loadSceneNow(scene);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) state.SkipWithError("the scene does not load");
    engine->step(1.0f / 60.0f);  // creation hooks: the models build their parts
    std::set<std::string> meshes;
    auto drawn = engine->scene()->allComponentsOf<ws::MeshRenderer>();
    std::erase_if(drawn, [](ws::MeshRenderer* r) { return !r->object().activeInHierarchy() || r->mesh == "terrain"; });
    for (auto* r : drawn) meshes.insert(r->mesh);
    // Instanced per mesh: each camera makes one draw per distinct mesh on the layers it shows
    // (an upper bound: a mesh whose every instance is culled costs nothing).
    int meshDraws = 0;
    for (auto* cam : engine->scene()->allComponentsOf<ws::Camera>()) {
        if (!cam->object().activeInHierarchy() || !cam->enabled()) continue;
        std::set<std::string> seen;
        for (auto* r : drawn)
            if (cam->drawsLayer(r->object().layer())) seen.insert(r->mesh);
        meshDraws += int(seen.size());
    }
    state.counters["distinctMeshes"] = double(meshes.size());
    state.counters["meshRenderers"] = double(drawn.size());
    state.counters["meshDrawsAllCameras"] = double(meshDraws);
    return seconds;
}

void LevelLoad(benchmark::State& state, const char* scene, bool warm) {
    wsbench::ScratchDir data(std::string("load-") + scene);
    if (warm) loadOnce(data.path(), scene, state);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            data.clear();
            state.ResumeTiming();
        }
        state.SetIterationTime(loadOnce(data.path(), scene, state));
    }
}

BENCHMARK_CAPTURE(LevelLoad, level6_cold, "6Level", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LevelLoad, level6_warm, "6Level", true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LevelLoad, levelC1_cold, "LevelC1", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LevelLoad, levelC1_warm, "LevelC1", true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
