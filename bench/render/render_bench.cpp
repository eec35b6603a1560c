// Frame costs of the renderer and particles. The window benchmark needs a display
// (xvfb-run -a bench/render/render_bench); the others run anywhere.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/common/scratch.h"
#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/fx/particles.h"
#include "engine/platform/platform.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"
#include "engine/render/window.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace {

// Headless unless a platform is given (the native one, for a window).
std::unique_ptr<ws::Engine> makeEngine(std::shared_ptr<ws::Platform> platform = {}) {
    // No content: the scenes are written here and draw only built-in meshes.
    static const wsbench::ScratchDir scratch("render");
    // The directory is static, so every engine built in this process shares one scratch tree, and
    // it stays in place while any of them runs.
    ws::EngineConfig config;
    config.contentDir = scratch / "content";
    config.dataDir = scratch / "data";
    // Tested before the next line moves the pointer away; after the move it would read as empty
    // and each run would count as headless.
    config.headless = !platform;
    config.platform = std::move(platform);
    auto engine = std::make_unique<ws::Engine>(config);
    engine->addModule(ws::contentModule());
    engine->log().setEchoToStderr(false);
    engine->addModule(ws::worldModule());
    engine->addModule(ws::uiModule());
    engine->addModule(ws::renderModule());
    ws::installHeadlessRender(*engine);
    return engine;
}

// A level-sized scene: terrain, `trees` two-part trees on a grid, a camera and a HUD label.
std::string forest(int trees, int particleSystems) {
    std::string objects = R"({"name": "Ground", "position": [-150, 0, -150], "components": [{"class": "Terrain", "size": [300, 8, 300]}]},
        {"name": "Camera", "position": [0, 6, -120], "rotation": [8, 0, 0], "components": [{"class": "Camera"}]},
        {"name": "HUD", "components": [{"class": "Canvas"}], "children": [{"name": "Label", "components": [
          {"class": "RectTransform", "size": [300, 60]}, {"class": "Text", "text": "Kills 0/2  01:30"}]}]})";
    for (int i = 0; i < trees; ++i) {
        // Twenty trees to a row, 12 units apart. Tree 0 stands at (-114, -100), tree 19 at (114,
        // -100), and tree 20 starts the next row at (-114, -88).
        float x = float(i % 20) * 12 - 114, z = float(i / 20) * 12 - 100;
        // The comma leads each added object because the fixed list above ends without one, so a
        // count of zero still gives valid JSON.
        objects += R"(,{"name": "Tree", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) + R"(], "children": [
            {"name": "Trunk", "position": [0, 1, 0], "scale": [0.35, 1, 0.35], "components": [{"class": "MeshRenderer", "mesh": "cylinder"}]},
            {"name": "Crown", "position": [0, 3.4, 0], "scale": [2.6, 3.2, 2.6], "components": [{"class": "MeshRenderer", "mesh": "cone"}]}]})";
    }
    for (int i = 0; i < particleSystems; ++i)
        objects += R"(,{"name": "Fx", "position": [0, 2, 0], "components": [{"class": "ParticleSystem", "loop": true, "rate": 200, "burst": 50, "lifetime": 2}]})";
    return R"({"objects": [)" + objects + "]}";
}

// The argument is the number of particle systems. It must be at least 1, since the counter below
// reads the first system found.
void BM_ParticleFrames(benchmark::State& state) {
    auto engine = makeEngine();
    engine->loadSceneFromText("Bench", forest(0, int(state.range(0))));
    // 120 steps of 1/60 s make 2 s, which is the lifetime forest() gives the particles, so the
    // opening burst is not what gets timed.
    for (int i = 0; i < 120; ++i) engine->step(1.0f / 60.0f);  // reach a steady particle count
    for (auto _ : state) engine->step(1.0f / 60.0f);
    // Read once after the timed loop: the first system's count times the number of systems, an
    // estimate that relies on forest() configuring them all alike.
    state.counters["particles"] = double(engine->scene()->allComponentsOf<ws::ParticleSystem>()[0]->particleCount()) * double(state.range(0));
}
BENCHMARK(BM_ParticleFrames)->Arg(1)->Arg(20);

// Times only the mesh building. The engine is never stepped, and the same MeshData is passed to
// each iteration.
void BM_TerrainMesh(benchmark::State& state) {
    auto engine = makeEngine();
    engine->loadSceneFromText("Bench", forest(0, 0));
    auto* terrain = engine->scene()->find("Ground")->getComponent<ws::Terrain>();
    ws::MeshData mesh;
    for (auto _ : state) {
        ws::buildTerrainMesh(*terrain, mesh);
        // Marks the result as used, so that the compiler cannot drop the work being measured.
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}
BENCHMARK(BM_TerrainMesh)->Unit(benchmark::kMillisecond);

// A whole rendered frame with `trees` trees (two instanced parts each), shadows and the HUD.
void BM_WindowFrame(benchmark::State& state) {
    // Returning before the state loop is how a skipped benchmark ends; the engine and window are
    // not created at all.
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto engine = makeEngine(ws::makeNativePlatform());
    std::string error;
    auto window = ws::Window::open(*engine, {640, 360, false}, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine->loadSceneFromText("Bench", forest(int(state.range(0)), 2));
    // Three untimed frames keep one-off work of the first frames out of the result.
    for (int i = 0; i < 3; ++i) engine->step(1.0f / 60.0f);
    for (auto _ : state) {
        window->pollEvents();
        engine->step(1.0f / 60.0f);
        window->present();
    }
}
// Zero trees gives the base cost of terrain, two particle systems and label; 300 trees add 600
// mesh parts to it.
BENCHMARK(BM_WindowFrame)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
