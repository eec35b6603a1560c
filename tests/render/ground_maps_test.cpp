// What the ground cover may grow on: the grass of the drawn ground, never its rock, trails or a
// water's bed, and reeds only in the band round a waterline.
#include "engine/render/ground_maps.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

TEST(GroundMaps, GrassGrowsOnGrassAndReedsAlongTheWaterline) {
    test::RenderWorld world;
    // Flat ground with a steep dome in one corner, a trail along z = 70 and a basin
    // (a negative bump) under a pond.
    world.load(R"({"objects": [
        {"name": "Ground", "components": [{"class": "Terrain", "size": [100, 20, 100], "resolution": 101, "hilliness": 0,
            "flatCenter": 1, "bumps": [[25, 25, 16, 12], [75, 25, 16, -3]],
            "trail": [[0, 70], [100, 70]], "trailWidth": 4}]},
        {"name": "Pond", "position": [75, -0.2, 25], "components": [{"class": "Water", "size": [30, 30]}]}]})");
    const Terrain* terrain = world.object("Ground").getComponent<Terrain>();
    const Water* pond = world.object("Pond").getComponent<Water>();
    ASSERT_TRUE(terrain && pond);
    GroundMaps maps;
    buildGroundMaps(*terrain, {pond}, maps);
    ASSERT_EQ(maps.size, 101);

    EXPECT_GT(maps.grass(50, 50), 0.9f) << "open flat grass";
    EXPECT_NEAR(maps.height(50, 50), terrain->heightAt(50, 50), 1e-4f);
    EXPECT_LT(maps.grass(25, 36), 0.1f) << "the dome's steep flank is rock";
    EXPECT_LT(maps.grass(50, 70), 0.2f) << "on the trail";
    EXPECT_GT(maps.grass(50, 77), 0.9f) << "7 m off the trail";
    EXPECT_EQ(maps.grass(75, 25), 0.0f) << "the pond's bed";
    EXPECT_EQ(maps.reeds(75, 25), 0.0f) << "the deep middle of the pond";
    EXPECT_EQ(maps.reeds(50, 50), 0.0f) << "dry ground far from the water";

    // Somewhere on the basin's slope the ground crosses the waterline: reeds stand there.
    float most = 0;
    for (int x = 75; x < 100; ++x) most = std::max(most, maps.reeds(x, 25));
    EXPECT_GT(most, 0.8f);
}

}  // namespace
}  // namespace ws
