/*
 * Drives a CharacterController through small scenes and checks where it ends up, whether it is
 * grounded and what velocity it reports. The fixture stands in for the movement code: each frame
 * steps the engine, adds to the fall speed if the controller is airborne, then calls move with
 * velocity times frame time. Most tests first walk at zero velocity for a moment, so that the
 * controller has settled before anything is measured. Expected distances follow from speed times
 * seconds at 60 frames a second.
 */
#include "tests/physics/physics_fixture.h"

namespace ws::phystest {
namespace {

constexpr float kGravity = 9.81f;

class ControllerTest : public PhysicsTest {
protected:
    CharacterController* cc = nullptr;
    // Negative while falling. Landing does not reset it, and it outlives an engine restart within
    // one test, so a test that sets up twice has to clear it.
    float fallSpeed = 0;

    // Flat ground with its top at y = 0, and a controller standing at `feet`.
    void setUp(vec3 feet = {0, 0.05f, 0}) {
        // Tests call this by hand, unlike gtest's SetUp, so that each picks its own starting
        // point. The engine must run before a scene can be loaded.
        start();
        emptyScene();
        box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        GameObject& hunter = scene().createObject("Hunter");
        hunter.transform.setLocalPosition(feet);
        hunter.setLayer(8);
        cc = &hunter.addComponent<CharacterController>();
    }
    vec3 feet() const { return cc->transform().position(); }

    // One frame the way the hunter's movement drives it: walking velocity, and gravity
    // gathered while airborne.
    void walkFrame(vec3 velocity) {
        // The step comes first so that deltaTime belongs to this frame. Grounding is asked before
        // the move, so the first airborne frame already adds 9.81 / 60, about 0.16 m/s.
        frames(1);
        float dt = engine().deltaTime();
        if (!cc->isGrounded()) fallSpeed -= kGravity * dt;
        cc->move(vec3(velocity.x, fallSpeed, velocity.z) * dt);
    }
    void walk(vec3 velocity, float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) walkFrame(velocity);
    }
    // A ramp of `degrees` rising along +z from z = 2 at ground level.
    void ramp(float degrees) {
        vec3 euler(-degrees, 0, 0);
        quat q = quatFromEuler(euler);
        vec3 along = q * vec3(0, 0, 1), normal = q * vec3(0, 1, 0);
        ASSERT_GT(along.y, 0) << "the ramp must rise along +z";
        const float length = 20, thickness = 1;
        // Starts at the foot of the ramp, goes half its length up the slope and half its thickness
        // down into it, so the top face begins exactly at z = 2, y = 0. For 20 degrees the centre
        // is near y = 2.95, z = 11.57.
        vec3 centre = vec3(0, 0, 2) + along * (length / 2) - normal * (thickness / 2);
        box("Ramp", centre, {6, thickness, length}, euler);
    }
};

TEST_F(ControllerTest, FallsUnderGravityLandsAndStandsStill) {
    setUp({0, 3, 0});
    walkFrame({0, 0, 0});
    EXPECT_FALSE(cc->isGrounded());
    walk({0, 0, 0}, 0.3f);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().y, fallSpeed, 1e-3f);  // it fell all it was asked to
    // 19 frames have passed: 9.81 / 3600 * (1 + 2 + ... + 19) is about 0.52 m, so the feet are
    // near 2.48.
    EXPECT_LT(feet().y, 3 - 0.3f);
    walk({0, 0, 0}, 1.0f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(feet().y, 0, 0.05f);
    EXPECT_LT(fallSpeed, -5);  // still pressing down, as the hunter's movement leaves it
    walk({0, 0, 0}, 0.2f);
    EXPECT_TRUE(cc->isGrounded());
    // The reported velocity is the movement achieved, not the one asked for: fallSpeed is still
    // below -5 here.
    EXPECT_EQ(cc->velocity(), vec3(0));  // exactly: footsteps stop on it

    walk({6, 0, 0}, 0.5f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().x, 6, 1e-3f);
    EXPECT_NEAR(cc->velocity().y, 0, 1e-3f);
    EXPECT_NEAR(feet().x, 3, 0.05f);
}

TEST_F(ControllerTest, WallsStopItAndItSlidesAlongThem) {
    setUp();
    box("Wall", {0, 1.5f, 5}, {40, 3, 1});  // its face at z = 4.5
    walk({0, 0, 0}, 0.2f);
    // Unhindered this would cover 8 m. The wall holds the feet half a metre from its face, at z =
    // 4.
    walk({0, 0, 4}, 2);
    EXPECT_LE(feet().z, 4.5f - 0.5f + 1e-3f);
    EXPECT_GT(feet().z, 3.9f);
    EXPECT_NEAR(cc->velocity().z, 0, 1e-3f);
    float x = feet().x;
    walk({3, 0, 3}, 1);
    EXPECT_NEAR(feet().x - x, 3, 0.1f);  // sideways part kept
    EXPECT_LE(feet().z, 4.5f - 0.5f + 1e-3f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, WalksUpGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20, true}, Case{60, false}}) {
        SCOPED_TRACE(c.degrees);
        fallSpeed = 0;
        setUp();
        ramp(c.degrees);
        walk({0, 0, 0}, 0.2f);
        walk({0, 0, 3}, 3);
        if (c.climbs) {
            EXPECT_GT(feet().z, 8);
            EXPECT_NEAR(feet().y, (feet().z - 2) * std::tan(glm::radians(c.degrees)), 0.15f);
            EXPECT_TRUE(cc->isGrounded());
        } else {
            EXPECT_LT(feet().z, 2.5f);
            EXPECT_LT(feet().y, 0.35f);
        }
        // Deletes this round's engine and folder before the next setUp overwrites the path to
        // them. gtest's own call at the end then finds nothing left to do.
        TearDown();
    }
}

TEST_F(ControllerTest, StepsOntoLowLedgesOnly) {
    setUp();
    box("Kerb", {-2, 0.1f, 6}, {2, 0.2f, 4});   // 0.2 m, below stepOffset
    box("Crate", {2, 0.25f, 6}, {2, 0.5f, 4});  // 0.5 m, above it
    GameObject& second = scene().createObject("Second");
    second.transform.setLocalPosition({2, 0.05f, 0});
    auto& other = second.addComponent<CharacterController>();
    walk({0, 0, 0}, 0.2f);
    cc->transform().setLocalPosition({-2, 0, 0});
    float otherFall = 0;
    // 120 frames at 3 m/s make 6 m, the middle of the kerb, which spans z = 4 to 8. Only walkFrame
    // steps the engine; the second controller moves within the same frame and needs a fall speed
    // of its own.
    for (int i = 0; i < 120; ++i) {
        walkFrame({0, 0, 3});
        if (!other.isGrounded()) otherFall -= kGravity * engine().deltaTime();
        other.move(vec3(0, otherFall, 3) * engine().deltaTime());
    }
    EXPECT_NEAR(feet().y, 0.2f, 0.03f);
    EXPECT_GT(feet().z, 5);
    EXPECT_NEAR(other.transform().position().y, 0, 0.03f);
    EXPECT_LT(other.transform().position().z, 4 - 0.5f + 1e-3f);
}

TEST_F(ControllerTest, KeepsToRollingTerrain) {
    start();
    load(R"({"objects": [
      {"name": "Ground", "position": [-40, 0, -40],
       "components": [{"class": "Terrain", "size": [80, 6, 80], "resolution": 41, "hilliness": 0.6},
                      {"class": "TerrainCollider"}]},
      {"name": "Hunter", "position": [-30, 8, 0], "components": [{"class": "CharacterController"}]}]})");
    cc = &get<CharacterController>("Hunter");
    auto& terrain = get<Terrain>("Ground");
    walk({0, 0, 0}, 1.5f);
    ASSERT_TRUE(cc->isGrounded());
    float worst = 0;
    int airborne = 0;
    // 480 frames at 7.5 m/s lead from x = -30 to about 30, still on the terrain, which ends at 40.
    for (int i = 0; i < 8 * 60; ++i) {
        walkFrame({7.5f, 0, 0});
        vec3 p = feet();
        worst = std::max(worst, std::abs(p.y - terrain.heightAt(p.x, p.z)));
        airborne += cc->isGrounded() ? 0 : 1;
    }
    EXPECT_GT(feet().x, 25);
    EXPECT_LT(worst, 0.25f);
    EXPECT_LT(airborne, 10);
}

TEST_F(ControllerTest, KinematicBodiesBlockItAndItEntersTriggers) {
    setUp();
    GameObject& zone = box("Zone", {0, 1, 3}, {2, 2, 1});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    auto& probe = zone.addComponent<TriggerProbe>();
    GameObject& animal = scene().createObject("Animal");
    animal.addComponent<Rigidbody>();
    animal.addComponent<BoxCollider>().size = {4, 2, 1};
    animal.transform.setLocalPosition({0, 1, 8});
    walk({0, 0, 0}, 0.2f);
    walk({0, 0, 4}, 2.5f);
    EXPECT_EQ(probe.entered, std::vector<std::string>{"Hunter"});
    EXPECT_LE(feet().z, 7.5f - 0.5f + 1e-3f);  // passed through the trigger, stopped by the body
    EXPECT_GT(feet().z, 6.8f);
}

}  // namespace
}  // namespace ws::phystest
