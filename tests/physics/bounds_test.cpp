// The world box around an object's collider shapes: what the script driver aims at.
#include "tests/physics/physics_fixture.h"

namespace ws::phystest {
namespace {

class ColliderBoundsTest : public PhysicsTest {};

TEST_F(ColliderBoundsTest, ShapesOfTheObjectAndItsChildrenInWorldSpace) {
    start();
    Scene& scene = load(R"({"objects": [
      {"name": "Animal", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"class": "Rigidbody"}, {"class": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 4]}],
       "children": [{"name": "Neck", "position": [0, 0, 3], "active": false,
                     "components": [{"class": "CapsuleCollider", "radius": 0.25, "height": 2, "direction": 0}]}]},
      {"name": "Ball", "components": [{"class": "SphereCollider", "center": [1, 2, 3], "radius": 0.5}]},
      {"name": "Walker", "components": [{"class": "CharacterController", "height": 1.8, "radius": 0.4}]},
      {"name": "Ground", "components": [{"class": "Terrain", "size": [20, 1, 20]}, {"class": "TerrainCollider"}]}]})");
    struct Case {
        const char* object;
        vec3 lo, hi;
    };
    // Turned 90 degrees about y and doubled: local x becomes world -z, local z world x.
    const Case cases[] = {
        {"Animal", {6, -0.5, -2}, {16.5, 4, 2}},  // the box with the switched-off neck
        {"Animal/Neck", {15.5, -0.5, -2}, {16.5, 0.5, 2}},
        {"Ball", {0.5, 1.5, 2.5}, {1.5, 2.5, 3.5}},
        {"Walker", {-0.4, 0.1, -0.4}, {0.4, 1.9, 0.4}},
    };
    for (const Case& c : cases) {
        vec3 lo, hi;
        ASSERT_TRUE(colliderBounds(*scene.findByPath(c.object), lo, hi)) << c.object;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], c.lo[i], 1e-4) << c.object << " axis " << i;
            EXPECT_NEAR(hi[i], c.hi[i], 1e-4) << c.object << " axis " << i;
        }
    }
    vec3 lo, hi;
    EXPECT_FALSE(colliderBounds(*scene.findByPath("Ground"), lo, hi));  // heights, no box of its own
}

}  // namespace
}  // namespace ws::phystest
