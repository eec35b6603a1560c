// Ray casts and physics steps through our layer beside the same work done on the Bullet world
// directly, both in every iteration; the counters ours_over_bullet give our cost over Bullet's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/ratios.h"
#include "bench/common/scratch.h"

#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/physics/physics_internal.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

// Compares the engine's physics layer with direct Bullet calls, for ray casts and for whole steps.
// Level builds a seeded scene, so two of them with the same animal count match, and it keeps the
// rays and circle centres that both sides read. Raycast sends both sides through one level's
// world, while Step gives each side its own level, since both move the animals. Each iteration
// times the two sides separately, swaps their order from one iteration to the next, reports our
// time as the manual time and sums both for the ratio.
struct Ray {
    vec3 origin, direction;
};

// Ray length in metres, used by both sides so that they test the same segment.
constexpr float kRayLength = 250;

// A level: 400 m of rolling terrain, a few hundred crates and rocks, animals with attack
// volumes roaming it, and the hunter.
class Level {
public:
    explicit Level(int animals) {
        // The folder has to exist before the stream opens, or the file would silently not be
        // written.
        std::filesystem::create_directories(scratch / "content");
        // The temporary stream closes at the end of this statement, so the settings are complete
        // on disk before the engine is made. Layers 8, 10 and 12 are the numbers given to setLayer
        // below.
        std::ofstream(scratch / "content" / "physics.json") << R"({"layers": {"8": "Player", "10": "Animal", "12": "Attack Volume"},
          "ignoreCollisions": [["Animal", "Animal"]], "triggerOnly": {"Attack Volume": ["Player"]}})";
        engine = std::make_unique<Engine>(EngineConfig{scratch / "content", scratch / "data", true});
        engine->addModule(contentModule());
        engine->log().setEchoToStderr(false);
        engine->addModule(worldModule());
        engine->addModule(uiModule());
        engine->addModule(physicsModule());
        engine->loadSceneFromText("Bench", R"({"objects": [{"name": "Ground", "position": [-200, 0, -200],
          "components": [{"class": "Terrain", "size": [400, 30, 400], "resolution": 129, "hilliness": 0.7},
                         {"class": "TerrainCollider"}]}]})");
        Scene& s = *engine->scene();
        terrain = s.findByPath("Ground")->getComponent<Terrain>();
        std::mt19937 rng(7);
        // The terrain spans -200 to 200 on both axes. Homes stay within 190, and the animals
        // circle them at 8 m, so they reach 198 at most and still have ground below.
        std::uniform_real_distribution<float> across(-190, 190), unit(0, 1);
        for (int i = 0; i < 300; ++i) {
            GameObject& o = s.createObject("Crate" + std::to_string(i));
            vec3 size(1 + 3 * unit(rng), 1 + 2 * unit(rng), 1 + 3 * unit(rng));
            float x = across(rng), z = across(rng);
            // Half the crate's height is added because the position is its centre; the base then
            // meets the ground there.
            o.transform.localPosition = {x, terrain->heightAt(x, z) + size.y / 2, z};
            o.transform.setLocalEulerAngles({0, 360 * unit(rng), 0});
            o.addComponent<BoxCollider>().size = size;
        }
        for (int i = 0; i < animals; ++i) {
            GameObject& o = s.createObject("Animal" + std::to_string(i));
            o.setLayer(10);
            o.addComponent<Rigidbody>();
            o.addComponent<CapsuleCollider>();
            GameObject& volume = s.createObject("AttackVolume", &o);
            volume.setLayer(12);
            auto& sphere = volume.addComponent<SphereCollider>();
            sphere.isTrigger = true;
            sphere.radius = 2;
            // homes and bodies are filled together, so index i means the same animal in both.
            homes.push_back({across(rng), across(rng)});
            bodies.push_back(&o);
        }
        GameObject& hunter = s.createObject("Hunter");
        hunter.setLayer(8);
        hunter.transform.localPosition = {0, terrain->heightAt(0, 0), 0};
        hunter.addComponent<CharacterController>();
        // Puts the animals on their circles before the sync below, so the first rays meet them
        // there and not at the origin.
        moveAnimals(0);
        // The count is a power of two, so that & 1023 can wrap an index. Rays start at 1.7 m and
        // drop 0.05 to 0.15 m per horizontal metre, reaching flat ground after about 34 to 11 m.
        for (int i = 0; i < 1024; ++i) {
            float x = across(rng), z = across(rng), turn = 6.2831853f * unit(rng);
            rays.push_back({{x, terrain->heightAt(x, z) + 1.7f, z}, glm::normalize(vec3(std::cos(turn), -0.05f - 0.1f * unit(rng), std::sin(turn)))});
        }
        world = &physicsWorldOf(s);
        world->sync();
    }

    // Animal i stands at angle t + i radians on its circle and is turned by the same angle. The y
    // of the 2D point is the world z. Step's stepBullet repeats this formula, so the two must
    // change together.
    void moveAnimals(float t) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            float a = t + float(i);
            vec2 p = homes[i] + 8.0f * vec2(std::cos(a), std::sin(a));
            bodies[i]->transform.localPosition = {p.x, terrain->heightAt(p.x, p.y) + 1, p.y};
            bodies[i]->transform.setLocalEulerAngles({0, glm::degrees(a), 0});
        }
    }

    wsbench::ScratchDir scratch{"physics"};  // before the engine, which it outlives
    std::unique_ptr<Engine> engine;
    Terrain* terrain = nullptr;
    PhysicsWorld* world = nullptr;
    std::vector<GameObject*> bodies;
    std::vector<vec2> homes;
    std::vector<Ray> rays;
};

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Our raycast() and Bullet's own rayTest over the same 64 rays, both in every iteration and
// in turns (one goes first on even iterations, the other on odd), with range(0) animals
// (moving bodies) in the level. The counter ours_over_bullet is the wrapper's cost.
void Raycast(benchmark::State& state) {
    Level level(int(state.range(0)));
    Scene& scene = *level.engine->scene();
    btCollisionWorld& world = bulletWorldOf(scene);
    std::size_t next = 0, hits = 0, rays = 0;
    double ours = 0, bullet = 0;
    auto castOurs = [&](std::size_t from) {
        for (std::size_t k = 0; k < 64; ++k) {
            // Batches of 64 walk through the 1024 rays: from = 960 takes 960 to 1023, and from =
            // 1024 wraps to ray 0.
            const Ray& r = level.rays[(from + k) & 1023];
            RaycastHit hit;
            hits += raycast(scene, r.origin, r.direction, hit, kRayLength);
        }
    };
    auto castBullet = [&](std::size_t from) {
        for (std::size_t k = 0; k < 64; ++k) {
            const Ray& r = level.rays[(from + k) & 1023];
            // Bullet takes two end points instead of a direction and a length; the direction is a
            // unit vector, so this is the same 250 m segment.
            btVector3 a = toBt(r.origin), b = toBt(r.origin + r.direction * kRayLength);
            btCollisionWorld::ClosestRayResultCallback cb(a, b);
            world.rayTest(a, b, cb);
        }
    };
    for (auto _ : state) {
        // Batch 0 runs ours first, batch 1 Bullet first. The second run finds data the first has
        // already pulled into the processor's caches, so taking turns shares out that advantage.
        const bool oursFirst = (next / 64) % 2 == 0;
        auto t0 = Clock::now();
        if (oursFirst) castOurs(next);
        else castBullet(next);
        const double first = secondsSince(t0);
        auto t1 = Clock::now();
        if (oursFirst) castBullet(next);
        else castOurs(next);
        const double second = secondsSince(t1);
        const double o = oursFirst ? first : second;
        ours += o, bullet += oursFirst ? second : first;
        state.SetIterationTime(o);
        next += 64, rays += 64;
    }
    state.counters["ours_over_bullet"] = bullet > 0 ? ours / bullet : 0;
    // The max keeps a run without iterations from dividing by zero.
    state.counters["hit share"] = double(hits) / double(std::max<std::size_t>(rays, 1));
}

// One physics step of ours (poses synced from the objects, then Bullet's pair and contact
// work) and the same poses written straight into a second level's Bullet objects with the
// same pair and contact work, in turns in every iteration.
void Step(benchmark::State& state) {
    Level oursLevel(int(state.range(0))), rawLevel(int(state.range(0)));
    auto& impl = rawLevel.world->impl();
    std::vector<btCollisionObject*> moving;
    // Pointers to the Bullet objects inside rawLevel's bodies, collected once so that the timed
    // code skips our layer.
    for (PhysicsBody* b : impl.moving) moving.push_back(&b->object);
    auto stepOurs = [&](float t) {
        oursLevel.moveAnimals(t);
        oursLevel.world->step();
    };
    auto stepBullet = [&](float t) {
        for (std::size_t i = 0; i < moving.size(); ++i) {
            // Body capsule and attack volume of one animal share a pose.
            std::size_t animal = i / 2;
            // Entries 4 and 5 belong to animal 2. This needs the list to hold the two bodies of
            // each animal side by side, in the order of homes; entries past the last animal are
            // left where they are.
            if (animal >= rawLevel.homes.size()) continue;
            float a = t + float(animal);
            vec2 p = rawLevel.homes[animal] + 8.0f * vec2(std::cos(a), std::sin(a));
            btTransform pose(btQuaternion(btVector3(0, 1, 0), a), btVector3(p.x, rawLevel.terrain->heightAt(p.x, p.y) + 1, p.y));
            moving[i]->setWorldTransform(pose);
            // Setting the transform does not refresh the object's box in the broadphase, so
            // without this call the pair search would use the old place.
            impl.world.updateSingleAabb(moving[i]);
        }
        // Pairs come first, because the dispatcher works through the pair cache that this call
        // updates.
        impl.world.computeOverlappingPairs();
        impl.dispatcher.dispatchAllCollisionPairs(impl.broadphase.getOverlappingPairCache(), impl.world.getDispatchInfo(), &impl.dispatcher);
    };
    float t = 0;
    bool oursFirst = true;
    double ours = 0, bullet = 0;
    for (auto _ : state) {
        // At radius 8 m, 0.02 radians moves an animal about 0.16 m per step. Both sides get the
        // same t.
        t += 0.02f;
        auto t0 = Clock::now();
        if (oursFirst) stepOurs(t);
        else stepBullet(t);
        const double first = secondsSince(t0);
        auto t1 = Clock::now();
        if (oursFirst) stepBullet(t);
        else stepOurs(t);
        const double second = secondsSince(t1);
        const double o = oursFirst ? first : second;
        ours += o, bullet += oursFirst ? second : first;
        state.SetIterationTime(o);
        oursFirst = !oursFirst;
    }
    state.counters["ours_over_bullet"] = bullet > 0 ? ours / bullet : 0;
}

BENCHMARK(Raycast)->Name("raycast")->Arg(0)->Arg(30)->Arg(300)->Arg(1000)->UseManualTime();
// 100 animals with a capsule and an attack volume each make 200 moving shapes per level.
BENCHMARK(Step)->Name("step")->Arg(100)->UseManualTime();

}  // namespace
}  // namespace ws

int main(int argc, char** argv) { return wsbench::runBenchmarks(argc, argv); }
