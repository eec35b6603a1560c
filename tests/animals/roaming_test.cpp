// Waypoint roaming: the cycle advances only while the fire button is held.
#include <gtest/gtest.h>

#include "animals/roaming.h"
#include "engine/nav/navigation.h"
#include "hunter/buttons.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;

// These repeat the positions of P0, P1 and P2 in the scene below, in the same order; change both
// together, or heading() reports the wrong waypoint.
const vec3 kPoints[] = {{40, 0, 10}, {40, 0, 40}, {10, 0, 40}};

// The points argument is a JSON array pasted in as it stands, so a case can pass an empty or a
// shortened list. The zebra starts at (10, 0, 10), 30 m from P0.
std::string roamScene(std::string_view points, int destPoint = 0) {
    return test::flatLevel(fmt::format(
        R"({{"name": "P0", "position": [40, 0, 10]}}, {{"name": "P1", "position": [40, 0, 40]}}, {{"name": "P2", "position": [10, 0, 40]}},
      {{"name": "Fire", "components": [{{"class": "FixedButton"}}]}},
      {{"name": "Zebra", "position": [10, 0, 10], "components": [{{"class": "NavMeshAgent", "speed": 10, "acceleration": 40}},
        {{"class": "Ways", "points": {}, "destPoint": {}, "FireButton": "Fire"}}]}})",
        points, destPoint));
}

// The waypoint the agent is heading for, -1 when none is near its destination.
int heading(World& w) {
    // This looks at where the agent is bound, not where it stands. The waypoints lie at least 30 m
    // apart, so no destination can match two of them.
    const vec3 d = w.get<NavMeshAgent>("Zebra").destination();
    for (int i = 0; i < 3; ++i)
        if (flatDistance(d, kPoints[i]) < 0.5f) return i;
    return -1;
}

TEST(Ways, WalksTheCycleWhileFireIsHeldAndFinishesTheLegWhenReleased) {
    World w;
    w.load(roamScene(R"(["P0", "P1", "P2"])"));
    auto& fire = w.get<FixedButton>("Fire");
    auto& ways = w.get<Ways>("Zebra");
    w.seconds(1);
    EXPECT_EQ(heading(w), -1);
    EXPECT_EQ(ways.destPoint, 0);

    fire.Pressed = true;
    std::vector<int> legs;
    for (int i = 0; i < 60 * 14; ++i) {
        w.frames(1);
        // Only changes are recorded, so a leg counts once however many frames it lasts. A moment
        // without a waypoint would add -1 and fail the order check below.
        if (int h = heading(w); legs.empty() || h != legs.back()) legs.push_back(h);
    }
    // 30 m legs at 10 m/s: the whole cycle and a bit, never skipping a waypoint.
    ASSERT_GE(legs.size(), 4u);
    // At least four legs are needed to see the wrap: 0, 1, 2 and then 0 again.
    for (std::size_t i = 0; i < legs.size(); ++i) EXPECT_EQ(legs[i], int(i % 3)) << "leg " << i;

    fire.Pressed = false;
    const int goingTo = heading(w);
    // While the zebra walks, destPoint already holds the waypoint after the current one, which is
    // why the next press must lead there.
    const int next = ways.destPoint;
    // Five seconds cover even the longest leg, the diagonal from P2 to P0 of about 42 m at 10 m/s.
    w.seconds(5);
    EXPECT_EQ(heading(w), goingTo);
    EXPECT_EQ(ways.destPoint, next);
    EXPECT_LT(flatDistance(w.object("Zebra").transform.position(), kPoints[goingTo]), 1);

    fire.Pressed = true;
    w.frames(2);
    EXPECT_EQ(heading(w), next);
}

TEST(Ways, OddCyclesAndBadIndicesNeitherStallNorCrash) {
    struct Case {
        const char* what;
        const char* points;
        int destPoint;
        int firstLeg;  // -1: no leg at all
        bool complains;
        bool single = false;
    };
    // Bad indices wrap round the list in both directions: with three points, 4 leads to 1 and -1
    // leads to 2, each with a logged complaint. An empty list is no error and logs nothing.
    const Case cases[] = {
        {"no waypoints", "[]", 0, -1, false},
        {"one waypoint", R"(["P1"])", 0, 1, false, true},
        {"index past the end", R"(["P0", "P1", "P2"])", 4, 1, true},
        {"negative index", R"(["P0", "P1", "P2"])", -1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.load(roamScene(c.points, c.destPoint));
        w.frames(2);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(2);
        EXPECT_EQ(heading(w), c.firstLeg);
        EXPECT_EQ(w.logged("Ways on 'Zebra': destPoint"), c.complains);
        w.seconds(6);
        const vec3 at = w.object("Zebra").transform.position();
        if (c.firstLeg < 0) {
            EXPECT_LT(flatDistance(at, vec3(10, 0, 10)), 0.05f);
        }
        if (c.single) {
            // Arriving gives the same destination again: the animal stays at its one waypoint.
            EXPECT_EQ(heading(w), 1);
            EXPECT_EQ(w.get<Ways>("Zebra").destPoint, 0);
            EXPECT_LT(flatDistance(at, kPoints[1]), 1);
        }
    }
}

}  // namespace
}  // namespace ws
