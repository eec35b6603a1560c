// The edge of a level: the hunter and the animals stay inside it, the hunter on the ground,
// and every level starts him well inside it.
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/nav/navigation.h"
#include "engine/ui/input.h"
#include "engine/world/terrain.h"
#include "hunter/boundary.h"
#include "progress/levels.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

vec2 flat(vec3 p) { return {p.x, p.z}; }

TEST(LevelBoundary, SetsWhatLiesOutsideBackJustInsideTheNearestSide) {
    // An L-shaped outline: the bay at the top right is outside.
    LevelBoundary b;
    b.edge = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    b.margin = 1;
    struct Case {
        vec2 at, expected;
        bool exact = true;
    };
    const Case cases[] = {
        {{5, 5}, {5, 5}},      // inside with room to spare: untouched
        {{5, -3}, {5, 1}},     // behind the bottom side
        {{25, 5}, {19, 5}},    // beyond the right side
        {{15, 14}, {15, 9}},   // in the bay, nearest to its floor
        {{5, 19.5f}, {5, 19}}, // inside but closer than the margin
        {{-4, -4}, {0, 0}, false},  // past a corner: anywhere inside will do
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        const vec2 got = b.keepInside(c.at);
        EXPECT_TRUE(b.contains(got));
        if (c.exact) {
            EXPECT_NEAR(got.x, c.expected.x, 1e-3f);
            EXPECT_NEAR(got.y, c.expected.y, 1e-3f);
        }
    }
}

// Every level carries an edge, and starts the hunter at least 25 m inside it: 3 s of walking
// backwards from the start does not reach it.
TEST(LevelBoundary, EveryLevelStartsTheHunterWellInside) {
    for (const LevelInfo& info : levels()) {
        SCOPED_TRACE(std::string(info.playScene));
        std::ifstream file(std::string(WS_CONTENT_DIR) + "/scenes/" + std::string(info.playScene) + ".json");
        ASSERT_TRUE(file);
        const nlohmann::json level = nlohmann::json::parse(file);
        LevelBoundary b;
        vec2 start{0};
        bool found = false;
        for (const auto& o : level["objects"]) {
            if (o.value("prefab", "") == "hunter") start = {o["position"][0].get<float>(), o["position"][2].get<float>()};
            for (const auto& c : o.value("components", nlohmann::json::array()))
                if (c.value("class", "") == "LevelBoundary") {
                    for (const auto& p : c["edge"]) b.edge.push_back({p[0].get<float>(), p[1].get<float>()});
                    found = true;
                }
        }
        ASSERT_TRUE(found) << "no LevelBoundary";
        EXPECT_TRUE(b.contains(start));
        EXPECT_GE(b.distanceToEdge(start), 25.0f);
    }
}

// The natural escape from a charge: walking backwards, and on along the edge. He stops at the
// edge, on the ground, and the shots and the clock go on as before.
TEST(LevelBoundary, WalkingBackwardsFromTheStartEndsAtTheEdgeOnTheGround) {
    for (const char* scene : {"1Level", "9Level"}) {
        SCOPED_TRACE(scene);
        World w;
        w.loadShipped(scene);
        w.frames(2);
        auto& edge = w.get<LevelBoundary>("Boundary");
        auto& terrain = w.get<Terrain>("Terrain");
        GameObject& hunter = w.object("Hunter");
        Input& in = w.engine().input();
        in.setKey(Key::S, true);
        in.setKey(Key::LeftShift, true);
        float lowest = 1e9f;
        for (int i = 0; i < 60 * 8; ++i) {
            w.frames(1);
            const vec3 p = hunter.transform.position();
            lowest = std::min(lowest, p.y - terrain.heightAt(p.x, p.z));
            ASSERT_TRUE(edge.contains(flat(p))) << "at " << p.x << "," << p.z << " after " << i << " frames";
        }
        in.setKey(Key::S, false);
        in.setKey(Key::A, true);  // and sideways along the edge, into the corner
        for (int i = 0; i < 60 * 12; ++i) {
            w.frames(1);
            const vec3 p = hunter.transform.position();
            lowest = std::min(lowest, p.y - terrain.heightAt(p.x, p.z));
            ASSERT_TRUE(edge.contains(flat(p))) << "at " << p.x << "," << p.z << " after " << i << " frames";
        }
        EXPECT_GT(lowest, -0.1f);
        EXPECT_LT(edge.distanceToEdge(flat(hunter.transform.position())), 3.0f);  // he did reach it
    }
}

TEST(LevelBoundary, AHunterUnderTheGroundStandsOnItAgain) {
    World w;
    w.loadShipped("6Level");
    w.frames(2);
    GameObject& hunter = w.object("Hunter");
    auto& terrain = w.get<Terrain>("Terrain");
    hunter.transform.setPosition(vec3(10, terrain.heightAt(10, -60) - 30, -60));
    w.frames(2);
    const vec3 p = hunter.transform.position();
    EXPECT_GT(p.y, terrain.heightAt(p.x, p.z) - 0.1f);
}

TEST(LevelBoundary, AnAnimalSentBeyondTheEdgeStaysInside) {
    World w;
    w.loadShipped("1Level");
    w.frames(2);
    auto& edge = w.get<LevelBoundary>("Boundary");
    NavMeshAgent* agent = w.scene().allComponentsOf<NavMeshAgent>().front();
    agent->setDestination(vec3(0, 0, -150));
    for (int i = 0; i < 60 * 40; ++i) {
        agent->setDestination(vec3(0, 0, -150));
        w.frames(1);
        ASSERT_TRUE(edge.contains(flat(agent->transform().position())));
    }
    EXPECT_LT(edge.distanceToEdge(flat(agent->transform().position())), 5.0f);  // it went as far as it could
}

}  // namespace
}  // namespace ws
