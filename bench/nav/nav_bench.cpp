// Crowd steps through NavMeshAgent beside the same steps on a bare dtCrowd (cost per agent and
// the ratio), and the build of a 200 x 200 m terrain's mesh, fresh and from the cache.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/common/scratch.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navmesh.h"
#include "engine/physics/physics.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

// Times a crowd of agents stepped through the engine's Navigation subsystem and through a plain
// dtCrowd, and times building a navigation mesh and reading it back from disk. A Scenario holds
// seeded start points and destinations that OurCrowd and RawCrowd both read, and BM_CrowdStep
// drives the two with one step counter, so both sides get the same orders at the same steps. The
// two mesh benchmarks load the same terrain and gather its geometry before their loops, which
// keeps the gathering out of the timing.
constexpr float kDt = 1.0f / 60.0f;
constexpr int kRetargetPeriod = 240;  // steps between two destinations of one agent

// Doubled braces come out of fmt as single ones. Each rock's text starts with its own comma, so it
// can be appended straight after the ground object, and zero rocks still gives valid JSON.
std::string terrainScene(float size, float hilliness, int resolution, int rocks) {
    std::string objects = fmt::format(
        R"({{"name": "Ground", "components": [{{"class": "Terrain", "size": [{0}, 10, {0}], "resolution": {1}, "hilliness": {2}}}]}})",
        size, resolution, hilliness);
    // The fixed seed puts the rocks in the same places for the same arguments, so OurCrowd and
    // RawCrowd, which load separate copies, walk around the same obstacles.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(10, size - 10);
    for (int i = 0; i < rocks; ++i)
        objects += fmt::format(R"(, {{"name": "Rock{}", "position": [{}, 1, {}], "components": [{{"class": "BoxCollider", "size": [3, 4, 3]}}]}})",
                               i, at(rng), at(rng));
    return R"({"objects": [)" + objects + "]}";
}

std::unique_ptr<Engine> makeEngine() {
    auto engine = std::make_unique<Engine>(EngineConfig{{}, {}, true});
    engine->addModule(contentModule());
    engine->log().setEchoToStderr(false);
    engine->addModule(worldModule());
    engine->addModule(uiModule());
    engine->addModule(physicsModule());
    engine->addModule(navigationModule());
    return engine;
}

// The same agents, start points and destinations for both sides.
struct Scenario {
    int count;
    float size = 100;
    std::vector<vec3> starts;
    std::vector<vec3> targets;  // one per agent per round
    explicit Scenario(int n) : count(n) {
        // Starts fill a square grid row by row. With 10 agents side is 4 and spacing 22.5, so
        // agent 5 (column 1, row 1) starts at (27.5, 0, 27.5).
        int side = int(std::ceil(std::sqrt(float(n))));
        float spacing = (size - 10) / float(side);
        for (int i = 0; i < n; ++i) starts.push_back({5 + spacing * float(i % side), 0, 5 + spacing * float(i / side)});
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> at(3, size - 3);
        // Eight rounds of destinations, laid out round after round: agent i in round r reads entry
        // r * count + i, and the index wraps to the first round after the eighth.
        for (int i = 0; i < n * 8; ++i) targets.push_back({at(rng), 0, at(rng)});
    }
    // Agent i takes a new destination on the steps where (step + i) is a multiple of the period.
    template <class Fn>
    void retarget(long step, Fn&& setTarget) const {
        // Starting at the first matching agent and jumping by the period avoids testing every
        // agent. Step 1 starts at i = 239: with 1000 agents it serves 239, 479, 719 and 959, with
        // 10 agents nobody. The outer modulo turns 240 into 0 on steps that are multiples of the
        // period. Spreading the requests this way keeps path searches from all landing on one
        // step.
        int round = int(step / kRetargetPeriod);
        for (int i = int((kRetargetPeriod - step % kRetargetPeriod) % kRetargetPeriod); i < count; i += kRetargetPeriod)
            setTarget(i, targets[std::size_t((round * count + i) % int(targets.size()))]);
    }
};

struct OurCrowd {
    std::unique_ptr<Engine> engine;
    Navigation* nav = nullptr;
    // Plain pointers to components that belong to the scene's objects; they must not be used after
    // the engine is gone.
    std::vector<NavMeshAgent*> agents;
    explicit OurCrowd(const Scenario& s) : engine(makeEngine()) {
        engine->loadSceneFromText("Bench", terrainScene(s.size, 0.3f, 101, 12));
        nav = engine->subsystem<Navigation>();
        const ClassInfo& info = *engine->registry().find("NavMeshAgent");
        for (int i = 0; i < s.count; ++i) {
            GameObject& o = engine->scene()->createObject(fmt::format("Agent{}", i));
            o.transform.setPosition(s.starts[std::size_t(i)]);
            agents.push_back(static_cast<NavMeshAgent*>(&o.addComponent(info)));
        }
        for (int i = 0; i < s.count; ++i) agents[std::size_t(i)]->setDestination(s.targets[std::size_t(i)]);
        engine->step(kDt);  // the frame delta the steps below read
    }
    void step(const Scenario& s, long n) {
        s.retarget(n, [&](int i, vec3 t) { agents[std::size_t(i)]->setDestination(t); });
        // Calls the navigation step directly instead of engine->step, so the rest of a frame's
        // work stays out of the comparison.
        nav->frameStep(kDt);
    }
};

struct RawCrowd {
    NavMeshPtr mesh;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    std::vector<int> agents;
    explicit RawCrowd(const Scenario& s) {
        // This engine serves just to load the scene and gather its geometry. It goes away at the
        // end of the constructor, while the mesh built from it lives on in the member.
        auto engine = makeEngine();
        engine->loadSceneFromText("Bench", terrainScene(s.size, 0.3f, 101, 12));
        NavSettings settings;
        std::string error;
        mesh = buildNavMesh(gatherNavGeometry(*engine->scene()), settings, error);
        query = dtAllocNavMeshQuery();
        query->init(mesh.get(), 2048);
        crowd = dtAllocCrowd();
        crowd->init(s.count, 1.0f, mesh.get());
        // Avoidance settings are copied out, changed and written back to slot 0. The agents use
        // that slot because p{} below zeroes obstacleAvoidanceType.
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &oa);
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        // Ranges follow from the radius: 0.5 * 12 gives 6 m for neighbours and 0.5 * 30 gives 15 m
        // for path shortening.
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (int i = 0; i < s.count; ++i) {
            vec3 at = nearest(s.starts[std::size_t(i)], nullptr);
            agents.push_back(crowd->addAgent(&at.x, &p));
        }
        for (int i = 0; i < s.count; ++i) target(i, s.targets[std::size_t(i)]);
    }
    // The query and the crowd both point into the mesh, so they are freed here, before the mesh
    // member is destroyed.
    ~RawCrowd() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
    // Snaps a point to the mesh. The extents are half sizes, so the search box is 2 x 4 x 2 m
    // around p. When no polygon lies in it, the reference is 0 and the point comes back as it went
    // in.
    vec3 nearest(vec3 p, dtPolyRef* ref) {
        const float extents[3] = {1, 2, 1};
        dtQueryFilter filter;
        dtPolyRef r = 0;
        vec3 out = p;
        query->findNearestPoly(&p.x, extents, &filter, &r, &out.x);
        if (ref) *ref = r;
        return out;
    }
    void target(int i, vec3 t) {
        dtPolyRef ref = 0;
        vec3 at = nearest(t, &ref);
        // A destination with no polygon nearby is dropped, and the agent keeps the target it had.
        if (ref) crowd->requestMoveTarget(agents[std::size_t(i)], ref, &at.x);
    }
    void step(const Scenario& s, long n) {
        s.retarget(n, [&](int i, vec3 t) { target(i, t); });
        crowd->update(kDt, nullptr);
    }
};

// Both crowds step in the same iteration, so drifts of the machine hit both alike.
void BM_CrowdStep(benchmark::State& state) {
    Scenario scenario(int(state.range(0)));
    OurCrowd ours(scenario);
    RawCrowd raw(scenario);
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, rawNs = 0;
    long n = 0;
    for (auto _ : state) {
        // t1 ends our step and starts the raw one. The benchmark's own time covers both together,
        // so the separate costs are found in the counters alone.
        auto t0 = Clock::now();
        ours.step(scenario, n);
        auto t1 = Clock::now();
        raw.step(scenario, n);
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        rawNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    // Agent steps in total: 50 iterations with 100 agents make 5000, and the summed nanoseconds
    // are divided by that.
    double perStep = double(n) * double(scenario.count);
    state.counters["ours_ns_per_agent"] = oursNs / perStep;
    state.counters["raw_ns_per_agent"] = rawNs / perStep;
    state.counters["ratio"] = rawNs > 0 ? oursNs / rawNs : 0;
}
BENCHMARK(BM_CrowdStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_NavMeshBuild200m(benchmark::State& state) {
    auto engine = makeEngine();
    engine->loadSceneFromText("Bench", terrainScene(200, 0.5f, 129, 20));
    NavGeometry geometry = gatherNavGeometry(*engine->scene());
    NavSettings settings;
    int tiles = 0;
    for (auto _ : state) {
        std::string error;
        NavMeshPtr mesh = buildNavMesh(geometry, settings, error);
        // A null mesh with no error text means the build ran but found no walkable ground.
        if (!mesh) state.SkipWithError(error.empty() ? "nothing walkable" : error.c_str());
        tiles = 0;
        // Tile slots without a header are empty and are not counted. The const cast picks the
        // public getTile; the non-const overload is private to dtNavMesh.
        for (int i = 0; mesh && i < mesh->getMaxTiles(); ++i)
            if (static_cast<const dtNavMesh&>(*mesh).getTile(i)->header) ++tiles;
    }
    state.counters["tiles"] = tiles;
    state.counters["triangles"] = double(geometry.triangles.size() / 3);
}
BENCHMARK(BM_NavMeshBuild200m)->Unit(benchmark::kMillisecond);

void BM_NavMeshCacheRead200m(benchmark::State& state) {
    auto engine = makeEngine();
    engine->loadSceneFromText("Bench", terrainScene(200, 0.5f, 129, 20));
    NavGeometry geometry = gatherNavGeometry(*engine->scene());
    NavSettings settings;
    std::string error;
    NavMeshPtr mesh = buildNavMesh(geometry, settings, error);
    // Must outlive the loop, which reads the file from this folder in each iteration.
    wsbench::ScratchDir dir("navcache");
    std::uint64_t key = navCacheKey(geometry, settings);
    auto file = navCacheFile(dir.path(), key);
    if (!mesh || !saveNavMesh(*mesh, key, file, error)) state.SkipWithError("could not write the cache");
    for (auto _ : state) {
        // What a cached load costs: hashing the gathered geometry and reading the file.
        std::uint64_t k = navCacheKey(geometry, settings);
        NavMeshPtr read = loadNavMesh(file, k, error);
        benchmark::DoNotOptimize(read.get());
    }
    state.counters["bytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(BM_NavMeshCacheRead200m)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ws

BENCHMARK_MAIN();
