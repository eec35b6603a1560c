// Crocodiles ride at the surface of water, and walk the ground elsewhere.
#include <gtest/gtest.h>

#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

TEST(FloatInWater, RidesJustUnderTheSurfaceOnlyWhereWaterCoversADeeperBed) {
    struct Case {
        const char* where;
        vec3 at;
        float expectedY;
    };
    // A pond 20 m square at height 1, its centre at (0, 1, 0); the draft is 0.3 m.
    const Case cases[] = {
        {"on the bed 2 m down", {2, -1, 3}, 0.7f},
        {"in the shallows, already above the draft", {2, 0.8f, 3}, 0.8f},
        {"beside the pond", {15, -1, 3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        World w;
        w.load(R"({"objects": [
          {"name": "Pond", "position": [0, 1, 0], "components": [{"class": "Water", "size": [20, 20]}]},
          {"name": "Croc", "position": [)" + std::to_string(c.at.x) + ", " + std::to_string(c.at.y) + ", " + std::to_string(c.at.z) +
               R"(], "components": [{"class": "FloatInWater", "draft": 0.3}]}]})");
        w.frames(2);
        vec3 p = w.object("Croc").transform.position();
        EXPECT_NEAR(p.y, c.expectedY, 1e-4);
        EXPECT_FLOAT_EQ(p.x, c.at.x);
        EXPECT_FLOAT_EQ(p.z, c.at.z);
    }
}

}  // namespace
}  // namespace ws
