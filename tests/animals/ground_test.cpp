// Animals stand on the ground on steep terrain: the shipped animals on a hill whose flank
// reaches 30 degrees, with the real navigation mesh, standing, walking and fleeing.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/world/mesh_renderer.h"
#include "engine/world/terrain.h"
#include "engine/nav/navigation.h"
#include "engine/shape/library.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::World;

// An 80 x 80 m ground with one round hill in the middle: a flat top 13.5 m across at 8.5 m and
// a flank whose steepest ring (24.75 m from the centre) is just under 30 degrees.
constexpr vec2 kHill{40, 40};
constexpr float kSteepest = 24.75f;

std::string hillLevel(std::string_view animal) {
    return fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [80, 20, 80], "resolution": 81, "hilliness": 0,
                                          "bumps": [[40, 40, 36, 8.5]]}}, {{"class": "TerrainCollider"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [2, 0, 78], "components": [{{"class": "CharacterController"}}]}},
      {}]}})",
                       animal);
}

vec3 onHill(float radius, float degrees) {
    float a = glm::radians(degrees);
    return vec3(kHill.x + radius * std::cos(a), 0, kHill.y + radius * std::sin(a));
}

// The drawn surface of an animal: every vertex of its model's generated meshes, so the
// measure includes whatever the model's parts and pose add below or above the object.
class Feet {
public:
    Feet(World& w, GameObject& animal) : animal_(animal) {
        ShapeLibrary& shapes = installShapes(w.engine());
        collect(shapes, animal);
    }
    bool empty() const { return parts_.empty(); }

    // The lowest drawn point, against the object's origin.
    float sole() const {
        float lowest = 1e30f;
        for (const auto& [object, mesh] : parts_) {
            mat4 m = object->transform.localToWorld();
            for (const ShapeVertex& v : mesh->vertices) lowest = std::min(lowest, (m * vec4(v.position, 1)).y);
        }
        return lowest - animal_.transform.position().y;
    }

    // The soles against the ground under the animal's centre: upright animals cannot touch a
    // slope with every foot, so it is the soles' height that must meet it. A run lifts every
    // foot at once, so a moving animal is measured with the soles where they stood still.
    float gap(const Terrain& ground, bool moving) {
        if (!moving) standingSole_ = sole();
        vec3 p = animal_.transform.position();
        return p.y + standingSole_ - ground.heightAt(p.x, p.z);
    }

private:
    void collect(ShapeLibrary& shapes, GameObject& o) {
        if (auto* r = o.getComponent<MeshRenderer>(); r && r->mesh.starts_with(kModelMeshPrefix))
            if (auto mesh = shapes.mesh(std::string_view(r->mesh).substr(kModelMeshPrefix.size()))) parts_.emplace_back(&o, mesh);
        for (GameObject* c : o.children()) collect(shapes, *c);
    }
    GameObject& animal_;
    std::vector<std::pair<GameObject*, std::shared_ptr<const ShapeMesh>>> parts_;
    float standingSole_ = 0;
};

// Largest slope, in degrees, of the terrain under `p`.
float slopeAt(const Terrain& t, vec3 p) {
    vec3 n = t.normalAt(p.x, p.z);
    return glm::degrees(std::acos(std::clamp(n.y, -1.0f, 1.0f)));
}

struct Watch {
    float worst = 0;     // largest |gap| seen
    float steepest = 0;  // largest slope under the animal while watched
    bool moving = true;
    void see(Feet& feet, const Terrain& ground, const GameObject& animal) {
        worst = std::max(worst, std::abs(feet.gap(ground, moving)));
        steepest = std::max(steepest, slopeAt(ground, animal.transform.position()));
    }
};

TEST(Ground, AnimalsKeepTheirFeetOnA30DegreeSlopeStandingWalkingAndFleeing) {
    struct Species {
        const char* prefab;
        const char* flee;  // prey's flight member; nullptr: a predator, walked only
    };
    for (const Species& s : {Species{"animal_zebra", "EnemyFlee"}, Species{"animal_boar", "BoarFlee"},
                             Species{"animal_stag", "StagFlee"}, Species{"animal_lion", nullptr},
                             Species{"animal_elephant", nullptr}, Species{"animal_wolf", nullptr},
                             Species{"animal_bear", nullptr}, Species{"animal_rhino", nullptr},
                             Species{"animal_fox", nullptr}, Species{"animal_croc", nullptr}}) {
        SCOPED_TRACE(s.prefab);
        World w;
        const vec3 start = onHill(kSteepest, 0);
        std::string add = s.flee ? fmt::format(R"(, "add": [{{"path": "", "components": [{{"class": "{}", "Player": "/Hunter"}}]}}])", s.flee)
                                 : "";
        w.load(hillLevel(fmt::format(R"({{"prefab": "{}", "name": "Animal", "position": [{}, 0, {}]{}}})", s.prefab, start.x, start.z, add)));
        GameObject& animal = w.object("Animal");
        const Terrain& ground = w.get<Terrain>("Ground");
        auto& agent = w.get<NavMeshAgent>("Animal");
        Feet feet(w, animal);
        ASSERT_FALSE(feet.empty());

        Watch standing{.moving = false};
        for (int i = 0; i < 60; ++i) {
            w.frames(1);
            standing.see(feet, ground, animal);
        }
        EXPECT_GT(standing.steepest, 27);
        EXPECT_LT(standing.worst, 0.1f) << "standing";

        // Across the flank, up over the top and down the far side.
        for (vec3 to : {onHill(kSteepest, 50), onHill(8, 200), onHill(30, 230)}) {
            SCOPED_TRACE(fmt::format("walking to {} {}", to.x, to.z));
            ASSERT_TRUE(agent.setDestination(to));
            Watch walking;
            w.frames(1);
            EXPECT_TRUE(test::stepUntil(w, [&] {
                walking.see(feet, ground, animal);
                return !agent.hasPath() && !agent.pathPending();
            }, 20));
            EXPECT_LT(test::flatDistance(animal.transform.position(), to), agent.stoppingDistance + 0.5f);
            EXPECT_GT(walking.steepest, 25);
            EXPECT_LT(walking.worst, 0.1f);
        }

        if (!s.flee) continue;
        // The hunter walks up from below: the animal flees around and over the hill.
        w.object("Hunter").transform.setPosition(onHill(36, 230) + vec3(0, 1, 0));
        Watch fleeing;
        const vec3 before = animal.transform.position();
        for (int i = 0; i < 4 * 60; ++i) {
            w.frames(1);
            fleeing.see(feet, ground, animal);
        }
        EXPECT_GT(test::flatDistance(animal.transform.position(), before), 8) << "it fled";
        EXPECT_GT(fleeing.steepest, 20);
        EXPECT_LT(fleeing.worst, 0.1f) << "fleeing";
    }
}

}  // namespace
}  // namespace ws
