// Ray casts and physics steps through our layer beside the same work done on the Bullet world
// directly; ratio/... entries give our cost over Bullet's.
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

namespace ws {
namespace {

struct Ray {
    vec3 origin, direction;
};

constexpr float kRayLength = 250;

// A level: 400 m of rolling terrain, a few hundred crates and rocks, animals with attack
// volumes roaming it, and the hunter.
class Level {
public:
    explicit Level(int animals) {
        std::filesystem::create_directories(scratch / "content");
        std::ofstream(scratch / "content" / "physics.json") << R"({"layers": {"8": "Player", "10": "Animal", "12": "Attack Volume"},
          "ignoreCollisions": [["Animal", "Animal"]], "triggerOnly": {"Attack Volume": ["Player"]}})";
        engine = std::make_unique<Engine>(EngineConfig{scratch / "content", scratch / "data", true});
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
        std::uniform_real_distribution<float> across(-190, 190), unit(0, 1);
        for (int i = 0; i < 300; ++i) {
            GameObject& o = s.createObject("Crate" + std::to_string(i));
            vec3 size(1 + 3 * unit(rng), 1 + 2 * unit(rng), 1 + 3 * unit(rng));
            float x = across(rng), z = across(rng);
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
            homes.push_back({across(rng), across(rng)});
            bodies.push_back(&o);
        }
        GameObject& hunter = s.createObject("Hunter");
        hunter.setLayer(8);
        hunter.transform.localPosition = {0, terrain->heightAt(0, 0), 0};
        hunter.addComponent<CharacterController>();
        moveAnimals(0);
        for (int i = 0; i < 1024; ++i) {
            float x = across(rng), z = across(rng), turn = 6.2831853f * unit(rng);
            rays.push_back({{x, terrain->heightAt(x, z) + 1.7f, z}, glm::normalize(vec3(std::cos(turn), -0.05f - 0.1f * unit(rng), std::sin(turn)))});
        }
        world = &physicsWorldOf(s);
        world->sync();
    }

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

void RaycastOurs(benchmark::State& state) {
    Level level(0);
    Scene& scene = *level.engine->scene();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = level.rays[i++ & 1023];
        RaycastHit hit;
        hits += raycast(scene, r.origin, r.direction, hit, kRayLength);
    }
    state.counters["hit share"] = double(hits) / double(i);
}

void RaycastBullet(benchmark::State& state) {
    Level level(0);
    btCollisionWorld& world = bulletWorldOf(*level.engine->scene());
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = level.rays[i++ & 1023];
        btVector3 from = toBt(r.origin), to = toBt(r.origin + r.direction * kRayLength);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    state.counters["hit share"] = double(hits) / double(i);
}

void StepOurs(benchmark::State& state) {
    Level level(int(state.range(0)));
    float t = 0;
    for (auto _ : state) {
        level.moveAnimals(t += 0.02f);
        level.world->step();
    }
}

// The same poses written straight into the Bullet objects, then the same pair and contact work.
void StepBullet(benchmark::State& state) {
    Level level(int(state.range(0)));
    auto& impl = level.world->impl();
    std::vector<btCollisionObject*> moving;
    for (PhysicsBody* b : impl.moving) moving.push_back(&b->object);
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (std::size_t i = 0; i < moving.size(); ++i) {
            // Body capsule and attack volume of one animal share a pose.
            std::size_t animal = i / 2;
            if (animal >= level.homes.size()) continue;
            float a = t + float(animal);
            vec2 p = level.homes[animal] + 8.0f * vec2(std::cos(a), std::sin(a));
            btTransform pose(btQuaternion(btVector3(0, 1, 0), a), btVector3(p.x, level.terrain->heightAt(p.x, p.y) + 1, p.y));
            moving[i]->setWorldTransform(pose);
            impl.world.updateSingleAabb(moving[i]);
        }
        impl.world.computeOverlappingPairs();
        impl.dispatcher.dispatchAllCollisionPairs(impl.broadphase.getOverlappingPairCache(), impl.world.getDispatchInfo(), &impl.dispatcher);
    }
}

BENCHMARK(RaycastOurs)->Name("raycast/ours");
BENCHMARK(RaycastBullet)->Name("raycast/bullet");
BENCHMARK(StepOurs)->Name("step/ours")->Arg(100);
BENCHMARK(StepBullet)->Name("step/bullet")->Arg(100);

}  // namespace
}  // namespace ws

int main(int argc, char** argv) {
    wsbench::addRatio("raycast ours over bullet", "raycast/ours", "raycast/bullet");
    wsbench::addRatio("step ours over bullet", "step/ours/100", "step/bullet/100");
    return wsbench::runBenchmarks(argc, argv);
}
