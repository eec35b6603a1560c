// Ground layers of the terrain mesh: snow lies on high flat ground but not on steep faces or
// low ground, and a trail wears its colour into a band along its line.
#include "engine/render/meshes.h"
#include "engine/world/terrain.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

TEST(TerrainLayers, SnowHoldsOnHighFlatGroundAndTrailsFollowTheirLine) {
    test::RenderWorld world;
    // Flat ground with one flat-topped dome 10 m high (its flanks about 50 degrees at the
    // steepest); pure colours per layer make each one easy to tell apart.
    world.load(R"({"objects": [{"name": "Ground", "components": [{"class": "Terrain",
        "size": [100, 20, 100], "resolution": 101, "hilliness": 0, "bumps": [[25, 25, 20, 10]],
        "color": [0.4, 0.3, 0, 1], "dryColor": [0.4, 0.3, 0, 1], "rockColor": [0, 1, 0, 1],
        "snowColor": [0, 0, 1, 1], "snowHeight": 3,
        "trail": [[0, 70], [100, 70]], "trailWidth": 4, "trailColor": [1, 0, 0, 1]}]}]})");
    const Terrain* terrain = world.object("Ground").getComponent<Terrain>();
    ASSERT_NE(terrain, nullptr);
    MeshData mesh;
    buildTerrainMesh(*terrain, mesh);
    ASSERT_EQ(mesh.vertices.size(), 101u * 101u);
    auto at = [&](int x, int z) { return mesh.vertices[std::size_t(z) * 101 + x].color; };

    vec4 top = at(25, 25), flank = at(25, 39), low = at(80, 20), trail = at(50, 70), beside = at(50, 76);
    EXPECT_GT(top.b, 0.7f) << "the dome's flat top is snow";
    EXPECT_LT(flank.b, 0.3f) << "its steepest flank, above the snow line, is bare";
    EXPECT_GT(flank.g, flank.b);
    EXPECT_LT(low.b, 0.05f) << "ground below the snow line";
    EXPECT_GT(trail.r, 0.6f) << "on the trail's line";
    EXPECT_LT(beside.r, 0.4f) << "6 m off a 4 m trail";

    EXPECT_NEAR(terrain->trailCover(50, 70), 1.0f, 1e-4f);
    EXPECT_NEAR(terrain->trailCover(50, 80), 0.0f, 1e-4f);
    EXPECT_GT(terrain->trailCover(50, 71.5f), terrain->trailCover(50, 72.4f));
}

}  // namespace
}  // namespace ws
