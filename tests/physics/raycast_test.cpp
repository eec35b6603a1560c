/*
 * Checks raycast against boxes, spheres, capsules and terrain: which object is hit, how far away,
 * and with which normal. One table runs many rays through a single fixed scene; the other tests
 * change the scene between casts and expect the next cast to see it, often with no frame in
 * between. Expected distances are worked out from the shapes, so changing a position or size in
 * the scene text means changing the tables too.
 */
#include <functional>
#include <string>

#include <fmt/format.h>

#include "tests/physics/physics_fixture.h"

namespace ws::phystest {
namespace {

// The objects stand in separate lanes along +z, told apart by x: 0 for Near and Far, 3 for Zone
// and Behind, -3 for Hidden, 6 for Animal, -6 for Rock. A ray along z therefore meets only its own
// lane. A box without a size is one unit wide, so one centred at z = 5 has its near face at 4.5.
constexpr const char* kRange = R"({"objects": [
  {"name": "Near", "position": [0, 0, 5], "components": [{"class": "BoxCollider"}]},
  {"name": "Far", "position": [0, 0, 10], "components": [{"class": "SphereCollider", "radius": 1}]},
  {"name": "Zone", "position": [3, 0, 5], "components": [{"class": "BoxCollider", "isTrigger": true}]},
  {"name": "Behind", "position": [3, 0, 8], "layer": 8, "components": [{"class": "CapsuleCollider", "direction": 0}]},
  {"name": "Hidden", "position": [-3, 0, 5], "layer": 2, "components": [{"class": "BoxCollider"}]},
  {"name": "Animal", "position": [6, 0, 0], "components": [{"class": "Rigidbody"}], "children": [
    {"name": "Body", "position": [0, 0, 5], "components": [{"class": "BoxCollider"}]}]},
  {"name": "Rock", "position": [-6, 0, 0], "children": [
    {"name": "Pebble", "position": [0, 0, 5], "components": [{"class": "BoxCollider"}]}]}
]})";

TEST_F(PhysicsTest, RayCastsFindTheNearestColliderWithinRangeAndMask) {
    start();
    load(kRange);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        vec3 origin, direction;
        float maxDistance;
        unsigned mask;
        bool triggers;
        const char* expected;  // object hit, or nullptr for a miss
        float distance;
    };
    // Distances run from the origin to the first surface entered. The direction (0, 0, 2) still
    // gives 4.5, so its length does not scale the result. A ray that starts inside a shape ignores
    // that shape: from z = 5 inside Near it goes on to Far, whose surface begins at 10 - 1 = 9,
    // hence 4. A collider below a Rigidbody reports the body's object, Animal, while one without a
    // body reports its own object, Pebble and not its parent Rock.
    const Case cases[] = {
        {"straight at the near box", {0, 0, 0}, {0, 0, 2}, kInf, kDefaultRaycastLayers, true, "Near", 4.5f},
        {"away from everything", {0, 0, 0}, {0, 0, -1}, kInf, kDefaultRaycastLayers, true, nullptr, 0},
        {"stops short of the box", {0, 0, 0}, {0, 0, 1}, 4.4f, kDefaultRaycastLayers, true, nullptr, 0},
        {"just reaches the box", {0, 0, 0}, {0, 0, 1}, 4.6f, kDefaultRaycastLayers, true, "Near", 4.5f},
        {"the far sphere past the box", {0, 0, 7}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, "Far", 2.0f},
        {"from inside a box, out of it", {0, 0, 5}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, "Far", 4.0f},
        {"from inside a sphere, nothing beyond", {0, 0, 10}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, nullptr, 0},
        {"from inside a capsule", {3, 0, 8}, {0, 0, -1}, kInf, kDefaultRaycastLayers, true, "Zone", 2.5f},
        {"a trigger is hit by default", {3, 0, 0}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, "Zone", 4.5f},
        {"triggers skipped on request", {3, 0, 0}, {0, 0, 1}, kInf, kDefaultRaycastLayers, false, "Behind", 7.5f},
        {"a mask without the layer", {3, 0, 7}, {0, 0, 1}, kInf, kDefaultRaycastLayers & ~(1u << 8), true, nullptr, 0},
        {"Ignore Raycast unseen by default", {-3, 0, 0}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, nullptr, 0},
        {"Ignore Raycast seen when asked", {-3, 0, 0}, {0, 0, 1}, kInf, kAllLayers, true, "Hidden", 4.5f},
        {"a body's child collider", {6, 0, 0}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, "Animal", 4.5f},
        {"a static child collider", {-6, 0, 0}, {0, 0, 1}, kInf, kDefaultRaycastLayers, true, "Pebble", 4.5f},
        {"a zero direction", {0, 0, 0}, {0, 0, 0}, kInf, kDefaultRaycastLayers, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool got = raycast(scene(), c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr);
        // Misses stop here, so the zero direction is never normalized below, which would give NaN.
        if (!got) continue;
        EXPECT_EQ(hit.object->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        vec3 dir = glm::normalize(c.direction);
        // The point has to lie on the ray at the expected distance, which also catches a point
        // left in the collider's local space.
        EXPECT_NEAR(glm::distance(hit.point, c.origin + dir * c.distance), 0, 1e-3f);
        EXPECT_LT(glm::dot(hit.normal, dir), -0.99f);  // these all face the ray
    }
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {6, 0, 0}, {0, 0, 1}, hit));
    // hit.object names the body's object, but hit.collider still leads to the child that was
    // struck.
    EXPECT_EQ(&hit.collider->object(), &object("Animal/Body"));
}

TEST_F(PhysicsTest, RayCastsFollowMovedBodiesAndSwitchedOffObjects) {
    start();
    load(kRange);
    RaycastHit hit;
    // A kinematic body is where its object is now.
    object("Animal").transform.setLocalPosition({6, 0, -3});
    // Animal at z = -3 carries its child, 5 further on, to z = 2, so the near face is at 1.5. No
    // frame runs between the move and the cast.
    ASSERT_TRUE(raycast(scene(), {6, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);

    // Switching off and on must show in the very next cast, whereas the destroy further down is
    // given a frame first.
    object("Near").setActive(false);
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name, "Far");
    object("Near").setActive(true);
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name, "Near");

    scene().destroy(object("Near"));
    frames(1);
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name, "Far");

    // Added in a running scene, sized after it was added.
    box("Late", {0, 0, 2}, {1, 1, 1}).addComponent<TriggerProbe>();
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name, "Late");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
}

// A moving body keeps the pose it was last given until something that places it changes:
// each change must reach the next ray cast, also between two casts of one frame. Alone, or
// among bodies that stay put (then only what was placed is looked at).
TEST_F(PhysicsTest, RayCastsSeeEveryChangeThatPlacesAMovingBody) {
    start();
    for (int others : {0, 9}) {
        SCOPED_TRACE(fmt::format("{} other moving bodies", others));
        std::string herdOf;
        // The others stand at x = 50, three units apart, well clear of the ray along x = 0.
        // Doubled braces are fmt's way to write a single one; the scene text below is joined
        // without fmt and needs no doubling.
        for (int i = 0; i < others; ++i)
            herdOf += fmt::format(R"(, {{"name": "Other{}", "position": [50, 0, {}], "components": [{{"class": "Rigidbody"}}, {{"class": "BoxCollider"}}]}})", i, 3 * i);
        load(R"({"objects": [
          {"name": "Herd", "children": [
            {"name": "Animal", "position": [0, 0, 5], "components": [{"class": "Rigidbody"}], "children": [
              {"name": "Body", "components": [{"class": "BoxCollider"}]}]}]},
          {"name": "Pen", "position": [0, 0, 20]})" + herdOf + "]}");
        // Each round loads a new scene, so these references have to be fetched again inside the
        // loop.
        Transform& herd = object("Herd").transform;
        Transform& animal = object("Herd/Animal").transform;
        auto& body = get<BoxCollider>("Herd/Animal/Body");
        struct Case {
            const char* what;
            std::function<void()> change;
            float distance;  // from the origin along +z to the box's near face; -1: a miss
        };
        // In order: each case starts where the one before left the objects.
        const Case cases[] = {
            {"where it starts", [] {}, 4.5f},
            {"its own object moves", [&] { animal.setLocalPosition({0, 0, 7}); }, 6.5f},
            {"and back to exactly where it was", [&] { animal.setLocalPosition({0, 0, 5}); }, 4.5f},
            {"its parent moves", [&] { herd.setLocalPosition({0, 0, -2}); }, 2.5f},
            {"its parent turns it away", [&] { herd.setLocalEulerAngles({0, 90, 0}); }, -1},
            {"its parent turns back", [&] { herd.setLocalRotation(quat(1, 0, 0, 0)); }, 2.5f},
            {"the collider's centre moves", [&] { body.setCenter({0, 0, 1}); }, 3.5f},
            {"it turns round on its own", [&] { animal.setLocalEulerAngles({0, 180, 0}); }, 1.5f},
            {"its body goes to the layer rays pass", [&] { object("Herd/Animal/Body").setLayer(kIgnoreRaycastLayer); }, -1},
            {"and comes back", [&] { object("Herd/Animal/Body").setLayer(0); }, 1.5f},
            {"it goes to another parent", [&] { object("Herd/Animal").setParent(&object("Pen"), false); }, 23.5f},
            {"another moved and went away", [&] {
                 // In the round without others this finds nothing and the step changes nothing.
                 // Otherwise Other0 is put right in front of the origin before it is destroyed, so
                 // a pose left behind would shorten the distance.
                 if (GameObject* other = scene().findByPath("Other0")) {
                     other->transform.setLocalPosition({0, 0, 1});
                     scene().destroy(*other);
                     frames(1);
                 }
             }, 23.5f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.change();
            RaycastHit hit;
            bool got = raycast(scene(), {0, 0, 0}, {0, 0, 1}, hit);
            // A negative distance stands for an expected miss. The assert ends the test at the
            // first wrong answer, because later cases build on this one.
            ASSERT_EQ(got, c.distance >= 0);
            if (got) EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        }
    }
}

TEST_F(PhysicsTest, RayCastsHitTerrainAtItsHeight) {
    start();
    load(R"({"objects": [{"name": "Ground", "position": [-50, -2, -50],
      "components": [{"class": "Terrain", "size": [100, 10, 100], "resolution": 65, "hilliness": 0.8},
                     {"class": "TerrainCollider"}]}]})");
    auto& terrain = get<Terrain>("Ground");
    // The second component is world z. All three points lie inside the terrain's -50 to 50, and
    // the rays start at y = 50, far above its highest possible point of -2 + 10 = 8.
    for (vec2 xz : {vec2(0, 0), vec2(20.3f, -31.7f), vec2(-44, 12.5f)}) {
        RaycastHit hit;
        ASSERT_TRUE(raycast(scene(), {xz.x, 50, xz.y}, {0, -1, 0}, hit));
        EXPECT_EQ(hit.object->name, "Ground");
        // Compared without adding the object's y of -2, so heightAt has to answer in world space.
        EXPECT_NEAR(hit.point.y, terrain.heightAt(xz.x, xz.y), 1e-2f);
        // Above 0.5 means the surface leans less than 60 degrees from level and the normal points
        // up, towards the ray.
        EXPECT_GT(hit.normal.y, 0.5f);
    }
}

}  // namespace
}  // namespace ws::phystest
