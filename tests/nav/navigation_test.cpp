// Navigation through the real engine, Recast and DetourCrowd, headless: a flat 40 x 40 m
// terrain with a 20 m wall across the middle of it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

using ::testing::HasSubstr;

// Serves both as the answer expected from remainingDistance() while no length is known (path
// pending, or agent not on a mesh) and as the start value when a test tracks a minimum.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Ground from (0, 0, 0) to (40, 0, 40); the wall stands at x = 20 from z = 10 to z = 30.
std::string level(const std::string& agents, const std::string& navSettings = "{}") {
    // Both arguments are pasted in as raw JSON. `agents` is a comma-separated list of objects with
    // no comma at either end, and an empty string adds no comma, so the array stays valid.
    // `navSettings` may be malformed on purpose, as in the tests of bad settings. The wall's "[20,
    // 1, 20]" is searched for as text by the cache test, so its spelling matters.
    return R"({"settings": {"navigation": )" + navSettings + R"(}, "objects": [
        {"name": "Ground", "components": [{"class": "Terrain", "size": [40, 5, 40], "resolution": 41, "hilliness": 0}]},
        {"name": "Wall", "position": [20, 1, 20], "components": [{"class": "BoxCollider", "size": [1, 2, 20]}]},
        {"name": "Zone", "position": [5, 1, 35], "components": [{"class": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}]})" +
           (agents.empty() ? "" : ",\n" + agents) + "]}";
}

// Doubled braces are fmt's escape for literal JSON braces. `fields` holds further members of the
// NavMeshAgent component without a leading comma, for example "stoppingDistance": 3; the comma is
// added here when there are any.
std::string agentAt(const std::string& name, vec3 p, const std::string& fields = "") {
    return fmt::format(R"({{"name": "{}", "position": [{}, {}, {}], "components": [{{"class": "NavMeshAgent"{}}}]}})", name, p.x, p.y,
                       p.z, fields.empty() ? "" : ", " + fields);
}

// Leaves out height, so an agent raised by its baseOffset or a goal given above the ground does
// not distort the distance walked.
float flatDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

// Each test works in its own temporary folder, with scenes under content and the navigation cache
// under data. References from nav(), scene() and agent() belong to the current engine and must be
// fetched again after makeEngine(); the same goes for agents after another load().
class NavTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("ws_nav_" + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "content" / "scenes");
        makeEngine(root_ / "data");
    }
    void TearDown() override {
        // The engine goes before its folder, so nothing it owns is still using the files while
        // they are removed. The error_code overload keeps a failed removal from throwing out of
        // the teardown.
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Tests call this again to start with fresh counters and an empty log on the same data folder,
    // which is how a cache left by an earlier engine gets read. An empty path means no data folder
    // and so no cache.
    void makeEngine(const std::filesystem::path& dataDir) {
        // Without this the assignment below would construct the new engine while the old one was
        // still alive, and both would share the same folders.
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", dataDir, true});
        engine_->addModule(contentModule());
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(physicsModule());
        engine_->addModule(navigationModule());
    }

    void load(const std::string& json, const std::string& name = "Fixture") {
        // A fatal assertion leaves only the function it stands in: after a failed load the calling
        // test still runs on.
        ASSERT_TRUE(engine_->loadSceneFromText(name, json))
            << (engine_->lastLoadErrors().empty() ? "" : engine_->lastLoadErrors()[0]);
    }
    // The step is fixed, so 60 frames are one second of scene time whatever the machine's speed;
    // the distances and times expected in the tests rest on this.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(1.0f / 60.0f);
    }
    // Steps until `done` holds or `limit` frames passed; true when it held.
    template <class Fn>
    bool stepUntil(Fn done, int limit = 60 * 30) {
        // The condition is tested before each step, so one that already holds costs no step. The
        // default limit of 1800 steps is 30 s of scene time.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine_->step(1.0f / 60.0f);
        }
        // The loop ends on a step, so the outcome of that last step still has to be looked at.
        return done();
    }
    // Counts matching lines, not matches within a line. The log starts empty with each new engine
    // but runs on across loads in the same one, so a count of 1 after two loads covers both.
    int logCount(const std::string& text) const {
        int n = 0;
        for (auto& l : engine_->log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }

    Navigation& nav() { return *engine_->subsystem<Navigation>(); }
    Scene& scene() { return *engine_->scene(); }
    // Neither lookup is checked for null: the object must exist and carry the component.
    NavMeshAgent& agent(const std::string& name) { return *scene().find(name)->getComponent<NavMeshAgent>(); }
    vec3 pos(const std::string& name) { return scene().find(name)->transform.position(); }

    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(NavTest, MeshCoversTheGroundAndTreatsTheWallAsSolid) {
    load(level(""));
    // The scene has no agent, so this query is what gets the mesh built; the counter below then
    // shows a single build.
    ASSERT_TRUE(nav().hasNavMesh(scene()));
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);

    vec3 hit;
    ASSERT_TRUE(nav().samplePosition(scene(), {5, 0.5f, 5}, 1, hit));
    EXPECT_NEAR(hit.y, 0, 0.01f);  // on the terrain, not a voxel above it
    EXPECT_NEAR(flatDistance(hit, {5, 0, 5}), 0, 0.01f);
    // Inside the wall there is neither ground nor a top wide enough to stand on.
    EXPECT_FALSE(nav().samplePosition(scene(), {20, 0, 20}, 0.4f, hit));
    // The wall is 2 m high around y = 1, so its top lies at y = 2. It is only 1 m wide, and the
    // 0.4 m search radius cannot reach the ground below.
    EXPECT_FALSE(nav().samplePosition(scene(), {20, 2, 20}, 0.4f, hit));
    // A trigger volume does not block.
    EXPECT_TRUE(nav().samplePosition(scene(), {5, 0, 35}, 0.3f, hit));
}

TEST_F(NavTest, LandAgentsStopAtWaterThatSwimmersCross) {
    // A 6 m wide river across the whole ground at x = 30, 0.3 m deep.
    std::string river = R"({"name": "River", "position": [30, 0.3, 20], "components": [{"class": "Water", "size": [6, 40]}]})";
    // The river spans x = 27 to 33. Both agents start at x = 37 with goals at x = 23, so each
    // straight way leads through it, and only the `swims` field tells them apart.
    load(level(river + ",\n" + agentAt("Boar", {37, 0, 5}) + ",\n" + agentAt("Croc", {37, 0, 8}, R"("swims": true)")));
    vec3 hit;
    EXPECT_TRUE(nav().samplePosition(scene(), {30, 0, 5}, 0.5f, hit));  // swimmers' ground is on the mesh
    ASSERT_TRUE(agent("Boar").setDestination({23, 0, 5}));
    ASSERT_TRUE(agent("Croc").setDestination({23, 0, 8}));
    // At the 3.5 m/s an agent walks by default, the 14 m take 4 s; twice that leaves room for
    // starting and braking.
    frames(60 * 8);
    // The near bank is at x = 33; half a metre is allowed for where the mesh puts the edge.
    EXPECT_GT(pos("Boar").x, 32.5f);  // waits on its bank
    EXPECT_LT(flatDistance(pos("Croc"), {23, 0, 8}), 1.5f);
    // The land agent's goal in the water resolves to the bank.
    ASSERT_TRUE(agent("Boar").setDestination({30, 0, 5}));
    // destination() returns the point as resolved onto the mesh for this agent, not the one passed
    // in, so it can be compared before a single step.
    EXPECT_GT(agent("Boar").destination().x, 32.5f);
}

TEST_F(NavTest, StaticCollidersBlockAndMovingOnesDoNot) {
    // Wheel is wider than the Cart that carries it: 3 m against 2 m, reaching x = 11.5 where Cart
    // ends at 11. A probe at x = 11.3 therefore tests the child's collider alone.
    load(level(R"(
        {"name": "Rock", "position": [8, 0, 30], "components": [{"class": "SphereCollider", "radius": 1.5}]},
        {"name": "Log", "position": [30, 0.5, 5], "components": [{"class": "CapsuleCollider", "radius": 0.5, "height": 6, "direction": 0}]},
        {"name": "Tower", "position": [32, 3, 22], "components": [{"class": "BoxCollider", "size": [4, 6, 4]}]},
        {"name": "Crate", "position": [30, 1, 35], "rotation": [0, 45, 0], "components": [{"class": "BoxCollider", "size": [3, 2, 3]}]},
        {"name": "Cart", "position": [10, 1, 10], "components": [{"class": "Rigidbody"}, {"class": "BoxCollider", "size": [2, 2, 2]}],
         "children": [{"name": "Wheel", "position": [0, 0, 0], "components": [{"class": "BoxCollider", "size": [3, 3, 3]}]}]},
        {"name": "Beast", "position": [14, 0, 14], "components": [{"class": "NavMeshAgent"}, {"class": "BoxCollider", "size": [2, 2, 2]}]})"));
    struct Probe {
        const char* what;
        vec3 at;
        bool walkable;
    };
    // Blocked probes lie inside the shape and free ones well clear of it, since the mesh also
    // keeps an agent's radius away. The capsule lies along x from 27 to 33, so 32.5 is inside and
    // 34.5 is 1.5 m past its end. The turned box reaches 1.5 * 1.414 = 2.12 m from z = 35, to
    // 37.12, so 36.9 is inside.
    const Probe probes[] = {
        {"inside the sphere", {8, 0, 30}, false},
        {"beside the sphere", {8, 0, 27.5f}, true},
        {"inside the lying capsule, near its end", {32.5f, 0, 5}, false},
        {"past the capsule's end", {34.5f, 0, 5}, true},
        {"inside a box taller than an agent", {32, 0, 22}, false},
        {"in the turned box's corner", {30, 0, 36.9f}, false},  // 45 degrees: the corner reaches 2.1 m out
        {"past the turned box's corner", {30, 0, 38.8f}, true},
        {"under a moving body", {10, 0, 10}, true},
        {"under the child of a moving body", {11.3f, 0, 10}, true},
        {"under an agent's own collider", {14.5f, 0, 14}, true},
    };
    for (const Probe& p : probes) {
        vec3 hit;
        // The search radius is kept to 0.3 m so that a blocked probe is not answered with walkable
        // ground beside the obstacle.
        EXPECT_EQ(nav().samplePosition(scene(), p.at, 0.3f, hit), p.walkable) << p.what;
    }
    EXPECT_TRUE(agent("Beast").isOnNavMesh());
}

TEST_F(NavTest, SceneWithoutGeometryHasNoMeshAndSaysSoForItsAgents) {
    load(R"({"objects": [)" + agentAt("Walker", {0, 0, 0}) + "]}");
    EXPECT_FALSE(nav().hasNavMesh(scene()));
    EXPECT_FALSE(agent("Walker").isOnNavMesh());
    // Even a point right beside the agent is refused, and the distance stays infinite instead of
    // 0, so a caller cannot take the agent for one that has arrived.
    EXPECT_FALSE(agent("Walker").setDestination({1, 0, 1}));
    EXPECT_EQ(agent("Walker").remainingDistance(), kInf);
    // One line for the agent, although the mesh has been asked for and a destination refused in
    // between.
    EXPECT_EQ(logCount("'Walker' has a NavMeshAgent but scene 'Fixture' has no navigation mesh"), 1);
    // Stepping has to work with an agent that was never placed on a mesh.
    frames(3);
}

TEST_F(NavTest, WalksAroundTheWallReportingItsPath) {
    load(level(agentAt("Walker", {10, 0, 20})));
    NavMeshAgent& a = agent("Walker");
    ASSERT_TRUE(a.isOnNavMesh());
    // No destination yet: nothing to walk.
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    // Zero means there is nowhere to go; once a destination is set and its path still pending, the
    // distance is infinite instead.
    EXPECT_EQ(a.remainingDistance(), 0);

    const vec3 goal{30, 0, 20};
    ASSERT_TRUE(a.setDestination(goal));
    // setDestination() only resolves the point and files the request. The path is planned during
    // the next step, so code that reads hasPath() straight after the call sees false.
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), kInf);

    frames(1);
    EXPECT_TRUE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    float remaining = a.remainingDistance();
    // The straight line is 20 m; around the end of the wall it is nearer 30.
    EXPECT_GT(remaining, 27);
    EXPECT_LT(remaining, 33);

    bool crossedWall = false;
    bool decreasing = true;
    int frame = 0;
    bool arrived = stepUntil([&] {
        vec3 p = pos("Walker");
        // The wall is 0.5 m thick to either side of x = 20, so this band also catches an agent
        // whose centre comes within 0.4 m of a face.
        if (std::abs(p.x - 20) < 0.9f && p.z > 10 && p.z < 30) crossedWall = true;
        // The increment stands first so that it counts each call, path or no path. Comparing three
        // times a second, with 5 cm of slack, ignores small steering corrections.
        if (++frame % 20 == 0 && a.hasPath()) {
            float now = a.remainingDistance();
            if (now > remaining + 0.05f) decreasing = false;
            remaining = now;
        }
        // Arrival shows as the path being dropped, which is why the wait starts only after
        // hasPath() was seen true.
        return !a.hasPath();
    });
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(crossedWall);
    EXPECT_TRUE(decreasing);
    EXPECT_LT(flatDistance(pos("Walker"), goal), 0.1f);
    EXPECT_LE(a.remainingDistance(), 0.1f);
    EXPECT_NEAR(a.destination().x, 30, 0.01f);
    frames(60);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
    EXPECT_LT(flatDistance(pos("Walker"), goal), 0.15f);
}

TEST_F(NavTest, StopsWithinTheStoppingDistance) {
    load(level(agentAt("Walker", {5, 0, 5}, R"("stoppingDistance": 3)")));
    NavMeshAgent& a = agent("Walker");
    const vec3 goal{5, 0, 25};
    ASSERT_TRUE(a.setDestination(goal));
    // Wait for the path to appear first: hasPath() is also false while the request is pending, so
    // the wait for its end below would otherwise succeed before the agent had moved.
    ASSERT_TRUE(stepUntil([&] { return a.hasPath(); }, 5));
    ASSERT_TRUE(stepUntil([&] { return !a.hasPath(); }));
    frames(60);  // braking already brought it to rest: it does not drift on
    float left = flatDistance(pos("Walker"), goal);
    EXPECT_LE(left, 3.0f);
    // The lower bound shows that the agent halts at the edge of its 3 m ring and does not walk on
    // toward the point.
    EXPECT_GT(left, 2.5f);
    EXPECT_LE(a.remainingDistance(), 3.0f);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
}

TEST_F(NavTest, RepeatedDestinationsKeepThePath) {
    load(level(agentAt("Chaser", {5, 0, 5})));
    NavMeshAgent& a = agent("Chaser");
    ASSERT_TRUE(a.setDestination({5, 0, 30}));
    frames(1);
    // A chase sets a new point every step; the path it has stays while the next is planned.
    for (int i = 0; i < 120; ++i) {
        // The goal slides 0.1 m a frame along z = 30, from x = 5 to 16.9, and stays on the near
        // side of the wall throughout.
        ASSERT_TRUE(a.setDestination({5 + float(i) * 0.1f, 0, 30}));
        EXPECT_TRUE(a.hasPath()) << "step " << i;
        frames(1);
    }
    // Two seconds at 3.5 m/s are about 7 m, so passing z = 10 from z = 5 shows steady progress; an
    // agent that began anew with each request would lag behind.
    EXPECT_GT(pos("Chaser").z, 10);
}

TEST_F(NavTest, OffMeshPointsResolveToTheNearestMeshPoint) {
    load(level(agentAt("Walker", {10, 0, 5}) + "," + agentAt("Dropped", {-3, 4, 8}) + "," +
               agentAt("Tall", {30, 0, 5}, R"("baseOffset": 1.5)")));
    NavMeshAgent& a = agent("Walker");
    struct Case {
        vec3 target;
        vec3 expected;  // x and z of the resolved point
        float tolerance;
    };
    // The mesh ends about an agent radius inside the terrain's edges and around the wall.
    const Case cases[] = {
        {{10, 0, 46}, {10, 0, 39.3f}, 0.4f},
        {{-10, 0, 20}, {0.7f, 0, 20}, 0.4f},
        {{10, 9, 20}, {10, 0, 20}, 0.05f},   // high above the ground
        {{19.8f, 0, 20}, {19, 0, 20}, 0.4f},  // inside the wall: its nearer face
    };
    // No step runs between the cases: the point is resolved within the call, and each new request
    // replaces the one before.
    for (const Case& c : cases) {
        ASSERT_TRUE(a.setDestination(c.target)) << c.target.x << "," << c.target.z;
        vec3 d = a.destination();
        EXPECT_NEAR(d.x, c.expected.x, c.tolerance) << c.target.x << "," << c.target.z;
        EXPECT_NEAR(d.z, c.expected.z, c.tolerance) << c.target.x << "," << c.target.z;
        EXPECT_NEAR(d.y, 0, 0.3f);
    }
    vec3 before = a.destination();
    // Points some metres off the mesh are pulled onto it, but this one is far beyond reach. A
    // refused request must leave the earlier destination as it was.
    EXPECT_FALSE(a.setDestination({500, 0, 500}));
    EXPECT_EQ(a.destination(), before);

    // Placed beside and above the ground: snapped onto the mesh when enabled.
    EXPECT_TRUE(agent("Dropped").isOnNavMesh());
    EXPECT_NEAR(pos("Dropped").x, 0.7f, 0.4f);
    EXPECT_NEAR(pos("Dropped").y, 0, 0.3f);
    // The object stands baseOffset above the mesh: ground at 0 plus 1.5. The checks after walking
    // and after the warp show that the offset is kept.
    EXPECT_NEAR(pos("Tall").y, 1.5f, 0.3f);
    ASSERT_TRUE(agent("Tall").setDestination({30, 0, 8}));
    frames(60);
    EXPECT_NEAR(pos("Tall").y, 1.5f, 0.3f);
    EXPECT_GT(pos("Tall").z, 6);

    // A warp lands on the mesh at once and drops the path.
    ASSERT_TRUE(agent("Tall").warp({12, 5, 33}));
    EXPECT_FALSE(agent("Tall").hasPath());
    EXPECT_NEAR(pos("Tall").x, 12, 0.05f);
    EXPECT_NEAR(pos("Tall").y, 1.5f, 0.3f);
    // A warp is bound by reach like a destination: with no mesh near the point it reports false.
    EXPECT_FALSE(agent("Tall").warp({300, 0, 300}));
}

TEST_F(NavTest, RebuildTakesInNewGeometryAndKeepsAgentsOnTheirWay) {
    load(R"({"objects": [{"name": "Ground", "components": [{"class": "Terrain", "size": [40, 5, 40], "resolution": 41, "hilliness": 0}]},)" +
         agentAt("Walker", {5, 0, 20}) + "]}");
    NavMeshAgent& a = agent("Walker");
    ASSERT_TRUE(a.setDestination({35, 0, 20}));
    frames(1);
    // With no wall yet the way is the straight 30 m from x = 5 to 35, the figure the detour is
    // compared with later.
    EXPECT_NEAR(a.remainingDistance(), 30, 0.2f);

    GameObject& wall = scene().createObject("Wall");
    wall.transform.setPosition({20, 1, 20});
    // The lookup by name adds the component through its base type, hence the cast. The size must
    // be set before rebuild() reads the colliders.
    static_cast<BoxCollider&>(wall.addComponent(*engine_->registry().find("BoxCollider"))).size = {1, 2, 20};
    ASSERT_TRUE(nav().rebuild(scene()));
    EXPECT_TRUE(a.isOnNavMesh());
    // The rebuild drops the path, which belonged to the old mesh, but keeps the destination; the
    // next step plans again.
    EXPECT_TRUE(a.pathPending());
    frames(1);
    EXPECT_TRUE(a.hasPath());
    // Around the wall's end each leg is about sqrt(14.3^2 + 10.7^2) = 17.9 m, some 37 m in all
    // against 30 before.
    EXPECT_GT(a.remainingDistance(), 35);  // around the new wall
    EXPECT_NEAR(a.destination().x, 35, 0.01f);
}

TEST_F(NavTest, TimeScaleZeroHoldsAgents) {
    load(level(agentAt("Walker", {5, 0, 5})));
    NavMeshAgent& a = agent("Walker");
    ASSERT_TRUE(a.setDestination({5, 0, 35}));
    frames(30);
    engine_->setTimeScale(0);
    vec3 held = pos("Walker");
    // Makes sure the agent was under way; one that had never started would pass the check for
    // standing still just as well.
    EXPECT_GT(held.z, 5.5f);
    frames(60);
    // Compared exactly: with the time scale at 0 not even a rounding difference may creep into the
    // position.
    EXPECT_EQ(pos("Walker"), held);
    engine_->setTimeScale(1);
    frames(10);
    EXPECT_GT(pos("Walker").z, held.z + 0.3f);
}

TEST_F(NavTest, AgentsSteerInFullDetailOnlyNearOrMagnifiedInAView) {
    load(level(agentAt("Near", {8, 0, 4}) + "," + agentAt("Far", {35, 0, 30}) + "," + agentAt("Edge", {38, 0, 12})));
    // Seen from here Near is sqrt(8^2 + 4^2) = 8.9 m away, Far 46.1 m and Edge 39.9 m.
    const vec3 eye{0, 1.6f, 0};
    const vec3 towardFar = glm::normalize(vec3(35, 0, 30));
    struct Case {
        const char* what;
        int views;  // 0: no focus at all
        vec3 forward;
        float magnification;
        bool near, far;
    };
    // Far is 46 m out, Edge 40 m: Edge enters full detail when within the 40 m.
    const Case cases[] = {
        {"no view", 0, {1, 0, 0}, 1, true, true},
        {"the usual view toward Far", 1, towardFar, 1, true, false},
        {"a scope toward Far", 1, towardFar, 3, true, true},
        {"a scope the other way", 1, {0, 0, -1}, 3, true, false},
    };
    // The cases share one scene and their order counts, because detail is remembered. Without a
    // view Far is detailed; the next case must then push it out, and its 46.1 m lies just beyond
    // the way-out limit of 40 * 1.15 = 46 m.
    for (const Case& c : cases) {
        // A focus stays until it is cleared, so each case removes the last one before adding its
        // own.
        nav().clearFocus();
        if (c.views) nav().addFocus({eye, c.forward, 20, c.magnification});
        frames(2);
        EXPECT_EQ(Navigation::detailed(agent("Near")), c.near) << c.what;
        EXPECT_EQ(Navigation::detailed(agent("Far")), c.far) << c.what;
    }

    // Leaving detail takes 15% more distance than entering it: no flicker at the edge.
    nav().clearFocus();
    nav().addFocus({vec3(-4, 1.6f, 12), {0, 0, -1}, 20, 1});
    frames(2);
    // Far is 43 m from this eye, inside the way-out limit, but it had already left detail and
    // would have to come within 40 m to return.
    EXPECT_FALSE(Navigation::detailed(agent("Far")));
    EXPECT_TRUE(Navigation::detailed(agent("Edge"))) << "42 m: still within the way out";
    nav().clearFocus();
    // Moving the eye 4 m back puts Edge 46.03 m away, just past the 46 m limit.
    nav().addFocus({vec3(-8, 1.6f, 12), {0, 0, -1}, 20, 1});
    frames(2);
    EXPECT_FALSE(Navigation::detailed(agent("Edge"))) << "46 m: out";
    nav().clearFocus();
    // The same eye as two checks earlier with the opposite answer: at 42 m only the earlier state
    // decides.
    nav().addFocus({vec3(-4, 1.6f, 12), {0, 0, -1}, 20, 1});
    frames(2);
    EXPECT_FALSE(Navigation::detailed(agent("Edge"))) << "42 m: not yet back in";
}

TEST_F(NavTest, PlainAgentsStillWalkAroundWallsStopAndKeepApart) {
    // Every agent is far from the one view: none samples velocities.
    load(level(agentAt("Walker", {10, 0, 20}, R"("stoppingDistance": 1)") + "," + agentAt("East", {5, 0, 36}) + "," +
               agentAt("West", {35, 0, 36.3f})));
    // Without any focus all agents count as detailed, so a view has to be set to get plain
    // steering. This one is over 200 m away and looks the other way.
    nav().addFocus({vec3(20, 1.6f, -200), {0, 0, -1}, 30, 1});
    NavMeshAgent& walker = agent("Walker");
    const vec3 goal{30, 0, 20};
    ASSERT_TRUE(walker.setDestination(goal));
    ASSERT_TRUE(agent("East").setDestination({35, 0, 36}));
    ASSERT_TRUE(agent("West").setDestination({5, 0, 36}));
    bool crossedWall = false;
    float closest = kInf;
    // Stepped by hand for the full 25 s, not until arrival, so that the gap between East and West
    // is measured on each frame of their passing.
    for (int i = 0; i < 60 * 25; ++i) {
        frames(1);
        ASSERT_FALSE(Navigation::detailed(walker));
        vec3 p = pos("Walker");
        if (std::abs(p.x - 20) < 0.9f && p.z > 10 && p.z < 30) crossedWall = true;
        closest = std::min(closest, flatDistance(pos("East"), pos("West")));
    }
    EXPECT_FALSE(crossedWall);
    EXPECT_FALSE(walker.hasPath());
    EXPECT_LE(flatDistance(pos("Walker"), goal), 1.0f);
    // Within the 1 m stopping distance, yet not on the goal itself: plain steering honours the
    // ring too.
    EXPECT_GT(flatDistance(pos("Walker"), goal), 0.5f);
    // Head on along one line: they push past each other instead of through or into a standstill.
    EXPECT_GT(closest, 0.7f);
    EXPECT_GT(pos("East").x, 30);
    EXPECT_LT(pos("West").x, 10);
}

TEST_F(NavTest, RepeatedRequestsNearAnArrivalOrAnUnreachablePointKeepTheirAnswer) {
    load(level(agentAt("Walker", {5, 0, 5}, R"("stoppingDistance": 1)")));
    NavMeshAgent& a = agent("Walker");
    ASSERT_TRUE(a.setDestination({5, 0, 15}));
    ASSERT_TRUE(stepUntil([&] { return a.hasPath(); }, 5));
    ASSERT_TRUE(stepUntil([&] { return !a.hasPath(); }));
    frames(60);  // at rest
    // Arrived: a point a little beside the one asked for is the same stop, no new walk.
    const vec3 stoppedAt = pos("Walker");
    for (int i = 0; i < 30; ++i) {
        // The point is 5 cm from the one reached. A caller that repeats its request each frame
        // gets true without setting a resting agent in motion again.
        ASSERT_TRUE(a.setDestination({5.05f, 0, 15}));
        frames(1);
        EXPECT_FALSE(a.hasPath()) << i;
    }
    EXPECT_LT(flatDistance(pos("Walker"), stoppedAt), 0.02f);
    ASSERT_TRUE(a.setDestination({5, 0, 30}));  // really moved: walks again
    EXPECT_TRUE(stepUntil([&] { return a.hasPath(); }, 5));

    // No mesh near the point: refused, and so is a point beside it; the walk goes on.
    EXPECT_FALSE(a.setDestination({5, 0, 300}));
    EXPECT_FALSE(a.setDestination({6, 0, 300}));
    EXPECT_TRUE(a.hasPath());
    // The two refusals above left both the path and its goal at z = 30 in place.
    EXPECT_NEAR(a.destination().z, 30, 0.05f);
    EXPECT_TRUE(a.setDestination({5, 0, 45}));  // off the mesh, but near enough
    EXPECT_NEAR(a.destination().z, 39.3f, 0.4f);
}

TEST_F(NavTest, FieldChangesApplyOnTheNextFrameAndTheAgentFacesItsMotion) {
    load(level(agentAt("Walker", {2, 0, 35}, R"("acceleration": 100, "angularSpeed": 360)")));
    NavMeshAgent& a = agent("Walker");
    ASSERT_TRUE(a.setDestination({38, 0, 35}));
    frames(60);
    // No speed was given, so 3.5 m/s is the default; at an acceleration of 100 it is reached
    // within a few frames.
    EXPECT_NEAR(glm::length(a.velocity()), 3.5f, 0.2f);
    vec3 f = scene().find("Walker")->transform.forward();
    // At 360 degrees a second even a half turn takes 0.5 s, so after one second the agent must
    // face its motion.
    EXPECT_GT(f.x, 0.95f);  // heading +x

    // Fields are plain members without a setter, so the agent must pick up their new values while
    // stepping; nothing is called to announce the change.
    a.speed = 1;
    frames(2);
    EXPECT_NEAR(glm::length(a.velocity()), 1, 0.1f);

    a.isStopped = true;
    // Some frames to brake before the resting place is noted, so that the slowing itself is not
    // taken for drift.
    frames(10);
    vec3 stoppedAt = pos("Walker");
    frames(30);
    EXPECT_LT(flatDistance(pos("Walker"), stoppedAt), 0.01f);
    // Stopping is a pause: the path survives, and clearing the flag resumes the walk without
    // another setDestination().
    EXPECT_TRUE(a.hasPath());
    a.isStopped = false;
    frames(30);
    EXPECT_GT(pos("Walker").x, stoppedAt.x + 0.2f);
}

TEST_F(NavTest, AgentsLeaveTheCrowdOnDisableAndDestroyAndSurviveItsGrowth) {
    std::string agents;
    // Ten columns 1.5 m apart and seven rows 1.2 m apart; i / 10 is an integer division that gives
    // the row. A23 stands at x = 2 + 3 * 1.5 = 6.5, z = 2 + 2 * 1.2 = 4.4.
    for (int i = 0; i < 70; ++i) agents += (i ? "," : "") + agentAt(fmt::format("A{}", i), {2 + float(i % 10) * 1.5f, 0, 2 + float(i / 10) * 1.2f});
    load(level(agents));
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(agent(fmt::format("A{}", i)).isOnNavMesh()) << i;
    // Agents keep their column's x, so the seven of a column share one goal and press together
    // there.
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(agent(fmt::format("A{}", i)).setDestination({2 + float(i % 10) * 1.5f, 0, 36}));
    frames(2);

    scene().destroy(*scene().find("A0"));
    GameObject& a5 = *scene().find("A5");
    a5.setActive(false);
    frames(1);
    vec3 parked = a5.transform.position();
    frames(30);
    EXPECT_EQ(a5.transform.position(), parked);
    EXPECT_FALSE(a5.getComponent<NavMeshAgent>()->isOnNavMesh());
    a5.setActive(true);
    // Switching the object back on puts the agent onto the mesh at once, without a step in
    // between.
    EXPECT_TRUE(a5.getComponent<NavMeshAgent>()->isOnNavMesh());

    // Spawned into a full crowd: it grows and everyone keeps walking.
    for (int i = 70; i < 140; ++i) {
        GameObject& o = scene().createObject(fmt::format("A{}", i));
        // The position is set before the component is added, because the agent is placed on the
        // mesh as it is added. The new block starts at x = 22, beyond the wall from the first.
        o.transform.setPosition({22 + float(i % 10) * 1.5f, 0, 2 + float((i - 70) / 10) * 1.2f});
        o.addComponent(*engine_->registry().find("NavMeshAgent"));
        ASSERT_TRUE(o.getComponent<NavMeshAgent>()->isOnNavMesh()) << i;
    }
    // A0 was destroyed and A5 switched off meanwhile, so both are left out; the others must have
    // kept their paths while the crowd grew.
    for (int i = 1; i < 70; ++i) {
        if (i == 5) continue;
        EXPECT_TRUE(agent(fmt::format("A{}", i)).hasPath()) << i;
    }
    frames(60 * 10);
    for (int i = 1; i < 70; ++i) {
        if (i == 5) continue;
        // From z = 2 this is 18 m, about 5 s of free walking; the 10 s allow for crowding in the
        // columns.
        EXPECT_GT(pos(fmt::format("A{}", i)).z, 20) << i;
    }
}

TEST_F(NavTest, CacheIsWrittenReusedAndRebuiltWhenSettingsChange) {
    std::string scene = level(agentAt("Walker", {5, 0, 5}));
    load(scene);
    auto cacheDir = root_ / "data" / "navcache";
    ASSERT_TRUE(std::filesystem::is_directory(cacheDir));
    // Counts the entries of the folder: one file for each mesh key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheDir), {}), 1);

    // A fresh engine on the same data folder reads it back.
    makeEngine(root_ / "data");
    load(scene);
    // The new engine starts its counters at 0, so these two lines show that the mesh came from the
    // file alone.
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 0);
    EXPECT_EQ(nav().stats().cacheReads.load(), 1);
    EXPECT_EQ(logCount("navigation: read the mesh of scene 'Fixture'"), 1);
    ASSERT_TRUE(agent("Walker").setDestination({5, 0, 30}));
    frames(60);
    EXPECT_GT(pos("Walker").z, 6);

    // Other settings, another key: a new build beside the old file.
    load(level(agentAt("Walker", {5, 0, 5}), R"({"cellSize": 0.25})"));
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheDir), {}), 2);
    // Back to the first settings: the first file again; then other geometry, another build.
    load(scene);
    // Still the same engine, so the counters add up: one read after makeEngine() and one here.
    EXPECT_EQ(nav().stats().cacheReads.load(), 2);
    std::string moved = level(agentAt("Walker", {5, 0, 5}));
    // Edits the scene as text: 11 is the length of "[20, 1, 20]", and its first occurrence is the
    // wall's position. Only the geometry changes, so the new build shows that it is part of the
    // key.
    moved.replace(moved.find("[20, 1, 20]"), 11, "[21, 1, 20]");
    load(moved);
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 2);
}

TEST_F(NavTest, DamagedCacheFilesAreRebuiltWithALogLine) {
    std::string scene = level(agentAt("Walker", {5, 0, 5}));
    load(scene);
    auto cacheDir = root_ / "data" / "navcache";
    // One scene was loaded, so the first entry is the only one.
    auto file = std::filesystem::directory_iterator(cacheDir)->path();
    const auto good = std::filesystem::file_size(file);

    struct Damage {
        const char* what;
        std::function<void(std::fstream&)> apply;
        bool truncate;
    };
    const Damage damages[] = {
        {"cut short", nullptr, true},
        {"one byte flipped in a tile",
         [&](std::fstream& f) {
             f.seekg(std::streamoff(good / 2));
             char c = char(f.get());
             // A file stream needs a seek between reading and writing, and the read has moved the
             // position on by one.
             f.seekp(std::streamoff(good / 2));
             // Inverting all bits gives a different byte whatever was stored there.
             f.put(char(~c));
         },
         false},
        {"not a cache file", [](std::fstream& f) { f.seekp(0); f << "hello, world, this is not a navigation mesh at all"; }, false},
    };
    for (const Damage& d : damages) {
        if (d.truncate) std::filesystem::resize_file(file, good / 3);
        else {
            // Opened for both reading and writing so that the rest of the file is kept. The block
            // closes the stream, and so flushes the damage, before the engine reads the file.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            d.apply(f);
        }
        makeEngine(root_ / "data");
        load(scene);
        EXPECT_EQ(nav().stats().cacheRejected.load(), 1) << d.what;
        EXPECT_EQ(nav().stats().meshesBuilt.load(), 1) << d.what;
        EXPECT_EQ(logCount("is damaged"), 1) << d.what;
        // The local string named scene hides the fixture's method, hence the explicit this.
        EXPECT_TRUE(nav().hasNavMesh(this->scene())) << d.what;
        // Each round relies on this: the rewritten file is the intact one that the next kind of
        // damage starts from.
        EXPECT_EQ(std::filesystem::file_size(file), good) << d.what;  // written anew
    }
    makeEngine(root_ / "data");
    load(scene);
    EXPECT_EQ(nav().stats().cacheReads.load(), 1);
}

// A forged tile whose checksum matches: the counts in its header and the indices inside it are
// checked against the bytes, so Detour never reads past the tile.
TEST_F(NavTest, ForgedTilesWithMatchingChecksumsAreRebuilt) {
    std::string scene = level(agentAt("Walker", {5, 0, 5}));
    load(scene);
    auto file = std::filesystem::directory_iterator(root_ / "data" / "navcache")->path();
    std::vector<unsigned char> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first tile begins with Detour's magic 'DNAV' as a little-endian int, after its size.
    const unsigned char magic[] = {'V', 'A', 'N', 'D'};
    auto found = std::search(good.begin(), good.end(), std::begin(magic), std::end(magic));
    ASSERT_NE(found, good.end());
    // Offset of the tile's header in the file; the offsets below are counted from here.
    const std::size_t tile = std::size_t(found - good.begin());
    // Returns a reference into the buffer, so the same helper reads a count and overwrites it.
    auto intAt = [](std::vector<unsigned char>& b, std::size_t at) -> std::int32_t& {
        return *reinterpret_cast<std::int32_t*>(b.data() + at);
    };
    // Offsets in Detour's tile header; polygons follow the 100-byte header and the vertices.
    constexpr std::size_t kPolyCount = 24, kVertCount = 28, kMaxLinks = 32, kBvNodes = 48, kHeaderSize = 100;
    struct Forgery {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    const Forgery forgeries[] = {
        {"raised vertex count", [&](auto& b) { intAt(b, tile + kVertCount) += 1000; }},
        {"negative polygon count", [&](auto& b) { intAt(b, tile + kPolyCount) = -1; }},
        {"no links", [&](auto& b) { intAt(b, tile + kMaxLinks) = 0; }},
        {"one more bounding-volume node", [&](auto& b) { intAt(b, tile + kBvNodes) += 1; }},
        {"a vertex that is not a number", [&](auto& b) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             // The vertices follow the header as three floats each, so 4 bytes in is the y of the
             // first one.
             std::memcpy(b.data() + tile + kHeaderSize + 4, &nan, 4);
         }},
        {"infinite tile bounds", [&](auto& b) {
             const float inf = std::numeric_limits<float>::infinity();
             // Byte 72 of the header is where the tile's lower corner begins, so this sets its x.
             std::memcpy(b.data() + tile + 72, &inf, 4);
         }},
        {"polygon vertex past the vertices",
         [&](auto& b) {
             // A vertex takes 12 bytes, so the polygons begin at 100 + 12 * vertex count. Each
             // starts with a 4-byte link index, and its first vertex index comes right after.
             std::size_t polys = tile + kHeaderSize + 12 * std::size_t(intAt(b, tile + kVertCount));
             *reinterpret_cast<std::uint16_t*>(b.data() + polys + 4) = 0xfff0;
         }},
    };
    for (const Forgery& f : forgeries) {
        SCOPED_TRACE(f.what);
        // A fresh copy for each case, so that one change at a time is tested.
        std::vector<unsigned char> bytes = good;
        f.apply(bytes);
        std::uint64_t sum = 14695981039346656037ull;  // FNV-1a over every tile, stored last
        // The sum runs from the first tile's size field, 4 bytes before its header, up to the 8
        // bytes that hold the sum itself. Without the new sum the checksum would reject the file
        // first, and the checks on the content would not be reached.
        for (std::size_t i = tile - 4; i < bytes.size() - 8; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
        std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the engine opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       std::streamsize(bytes.size()));
        makeEngine(root_ / "data");
        load(scene);
        EXPECT_EQ(nav().stats().cacheRejected.load(), 1);
        EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
        // The message names the tile, which tells a rejection by its content from other damage.
        EXPECT_EQ(logCount("is damaged (tile 0:"), 1);
        EXPECT_TRUE(nav().hasNavMesh(this->scene()));
    }
}

TEST_F(NavTest, NoDataFolderMeansNoCache) {
    makeEngine({});
    load(level(""));
    EXPECT_TRUE(nav().hasNavMesh(scene()));
    load(level(""));
    EXPECT_TRUE(nav().hasNavMesh(scene()));
    // The same scene loaded twice is built twice: without a folder nothing is carried over from
    // one load to the next.
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 2);
    EXPECT_EQ(nav().stats().cacheReads.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "navcache"));
}

TEST_F(NavTest, AsyncLoadBuildsTheMeshBeforeTheSwitch) {
    std::ofstream(root_ / "content" / "scenes" / "Field.json") << level(agentAt("Walker", {5, 0, 5}));
    load(R"({"objects": []})", "Menu");
    auto handle = engine_->loadSceneAsync("Field");
    // Holds the finished scene back, so the state before the switch can be examined.
    handle->setAllowSceneActivation(false);
    ASSERT_TRUE(stepUntil(
        [&] {
            // Steps take hardly any real time, while the loader works on its own thread; the pause
            // gives it at least 2 ms a step, or 4 s over the 2000 steps.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return handle->progress() >= 0.9f;
        },
        2000));
    // Built on the loader's thread while the menu still runs.
    EXPECT_EQ(scene().name(), "Menu");
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
    handle->setAllowSceneActivation(true);
    ASSERT_TRUE(stepUntil([&] { return scene().name() == "Field"; }, 10));
    // Unchanged by the switch: the scene takes over the mesh that was built ahead.
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
    EXPECT_TRUE(agent("Walker").isOnNavMesh());
    ASSERT_TRUE(agent("Walker").setDestination({5, 0, 30}));
    frames(60);
    EXPECT_GT(pos("Walker").z, 6);
}

// The main menu's world has terrain but nothing that walks: its start builds no mesh. The first
// query builds it, with the same answer; an agent that arrives later finds it.
TEST_F(NavTest, ASceneWithoutAgentsBuildsItsMeshWhenFirstAsked) {
    load(level("", R"({"cellSize": "fine"})"));
    // A mesh can come from a build or from the cache, so both counters together show that none was
    // fetched.
    EXPECT_EQ(nav().stats().meshesBuilt.load() + nav().stats().cacheReads.load(), 0);
    EXPECT_EQ(logCount("settings.navigation.cellSize: expected a number"), 1) << "said as the scene loads";
    vec3 hit;
    EXPECT_TRUE(nav().samplePosition(scene(), {5, 0.5f, 5}, 1, hit));
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
    EXPECT_TRUE(nav().hasNavMesh(scene()));
    EXPECT_EQ(nav().stats().meshesBuilt.load(), 1);
    // The later build uses the settings without reporting them a second time.
    EXPECT_EQ(logCount("settings.navigation.cellSize: expected a number"), 1);

    load(level(""));
    GameObject& walker = scene().createObject("Late");
    walker.transform.setPosition({5, 0, 5});
    // Added while the scene runs and before anything has asked for this scene's mesh.
    auto& a = walker.addComponent<NavMeshAgent>();
    frames(1);
    EXPECT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.setDestination({5, 0, 30}));
    frames(60);
    EXPECT_GT(walker.transform.position().z, 6);
}

TEST_F(NavTest, BadSettingsAreReportedAndDefaultsKept) {
    // Four different mistakes in one object: a wrong type, a fraction where an integer is due, a
    // value out of range and an unknown key. Each must get its own line, so one mistake does not
    // hide the next.
    load(level(agentAt("Walker", {5, 0, 5}), R"({"cellSize": "fine", "tileSize": 2.5, "maxSlope": 120, "agentRadus": 1})"));
    EXPECT_EQ(logCount("scene 'Fixture': settings.navigation.cellSize: expected a number from 0.02 to 10, got \"fine\"; using 0.3"), 1);
    EXPECT_EQ(logCount("settings.navigation.tileSize: expected an integer"), 1);
    EXPECT_EQ(logCount("settings.navigation.maxSlope: expected a number from 0 to 90, got 120"), 1);
    EXPECT_EQ(logCount("settings.navigation.agentRadus: unknown key"), 1);
    EXPECT_TRUE(nav().hasNavMesh(scene()));
    EXPECT_TRUE(agent("Walker").isOnNavMesh());

    // Here the whole value has the wrong type. It is reported once, and the mesh is still built
    // when hasNavMesh() asks for it.
    load(level("", R"([1, 2])"));
    EXPECT_EQ(logCount("settings.navigation: expected an object"), 1);
    EXPECT_TRUE(nav().hasNavMesh(scene()));
}

}  // namespace
}  // namespace ws
