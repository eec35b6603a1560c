// Ground cover and the sun's shadows under a real window: the cover grows on the grass at
// medium and high quality and leaves a worn trail bare; things cast long shadows from the sun
// at high; low quality draws exactly what it drew without either.
#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/core/reflect.h"
#include "engine/render/window.h"
#include "engine/world/ground_cover.h"
#include "engine/world/mesh_renderer.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

// Flat grass with a trail 1.6 m wide, seen from 3 m straight above: the trail runs up the
// middle of the picture, bare within half a metre of its line.
constexpr const char* kMeadow = R"({
  "settings": {
    "sky": {"top": [0.2, 0.4, 0.8], "horizon": [0.7, 0.8, 0.9]},
    "light": {"direction": [-0.3, -0.9, 0.3], "color": [1, 1, 1], "ambient": [0.5, 0.5, 0.5]},
    "fog": {"color": [0.7, 0.8, 0.9], "start": 80, "end": 300}
  },
  "objects": [
    {"name": "Ground", "position": [-100, 0, -100], "components": [
      {"class": "Terrain", "size": [200, 5, 200], "hilliness": 0, "color": [0.3, 0.5, 0.2, 1], "dryColor": [0.3, 0.5, 0.2, 1],
       "trail": [[0, -100], [0, 100]], "trailWidth": 1.6, "trailColor": [0.5, 0.4, 0.3, 1]},
      {"class": "GroundCover"}]},
    {"name": "Camera", "position": [0, 3, 0], "rotation": [90, 0, 0], "components": [{"class": "Camera"}]}
  ]})";

class GroundCoverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test target runs under xvfb-run)";
        std::string error;
        window = Window::open(world.engine(), {320, 240, false}, error);
        ASSERT_TRUE(window) << error;
    }
    std::vector<std::uint8_t> shoot(const char* quality, float density, const std::string& name) {
        world.object("Ground").getComponent<GroundCover>()->density = density;
        return shoot(quality, name);
    }
    std::vector<std::uint8_t> shoot(const char* quality, const std::string& name) {
        std::string error;
        EXPECT_TRUE(world.engine().settings().set("video.quality", quality, error)) << error;
        for (int i = 0; i < 3; ++i) {
            window->pollEvents();
            world.engine().step(1.0f / 60.0f);
            window->present();
        }
        auto file = std::filesystem::path(WS_TEST_BIN_DIR) / "screenshots" / (name + ".png");
        EXPECT_TRUE(window->saveScreenshot(file, error)) << error;
        int w = 0, h = 0, channels = 0;
        std::uint8_t* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
        if (!data) throw std::runtime_error("cannot read back " + file.string());
        std::vector<std::uint8_t> rgb(data, data + std::size_t(w) * h * 3);
        stbi_image_free(data);
        return rgb;
    }
    // Pixels that differ in columns [x0, x1).
    static int changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = x0; x < x1; ++x) {
                std::size_t i = (std::size_t(y) * 320 + x) * 3;
                n += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) + std::abs(int(a[i + 2]) - int(b[i + 2])) > 12;
            }
        return n;
    }

    test::RenderWorld world{makeNativePlatform()};
    std::unique_ptr<Window> window;
};

TEST_F(GroundCoverWindow, GrowsOnGrassAtMediumAndHighAndLeavesLowAndTheTrailAsTheyWere) {
    world.load(kMeadow);
    for (const char* quality : {"medium", "high"}) {
        SCOPED_TRACE(quality);
        auto bare = shoot(quality, 0, std::string("cover_bare_") + quality);
        auto grown = shoot(quality, 1, std::string("cover_grown_") + quality);
        EXPECT_GT(changed(bare, grown, 0, 60), 60 * 240 / 10) << "the grass left of the trail";
        EXPECT_GT(changed(bare, grown, 260, 320), 60 * 240 / 10) << "the grass right of the trail";
        EXPECT_LT(changed(bare, grown, 145, 175), 30 * 240 / 50) << "the trail's middle";
    }
    auto bare = shoot("low", 0, "cover_bare_low");
    auto grown = shoot("low", 1, "cover_grown_low");
    EXPECT_EQ(changed(bare, grown, 0, 320), 0);
}

TEST_F(GroundCoverWindow, TheFrameFiguresCountTheClumpsThatGrowNotTheCellsSent) {
    // The same grids are sent at any density; a thinner meadow grows fewer clumps, and the
    // trail none, so the figures fall with the density.
    world.load(kMeadow);
    auto instances = [&](float density) {
        shoot("high", density, "cover_count");
        return world.engine().renderStats().instances;
    };
    const long bare = instances(0);
    const long full = instances(1) - bare, thin = instances(0.3f) - bare;
    ASSERT_GT(full, 200);
    EXPECT_GT(thin, full * 0.2) << thin << " of " << full;
    EXPECT_LT(thin, full * 0.42) << thin << " of " << full;
}

TEST_F(GroundCoverWindow, NothingGrowsPastTheTerrainsEdge) {
    // Four metres past the edge of a small meadow, looking away from it: all the camera sees and
    // all the cover could send lies past the edge, where no grass may float on the edge's last
    // height, drawn or counted.
    world.load(R"({
      "settings": {"sky": {"top": [0.2, 0.4, 0.8], "horizon": [0.7, 0.8, 0.9]},
                   "light": {"direction": [-0.3, -0.9, 0.3], "color": [1, 1, 1], "ambient": [0.5, 0.5, 0.5]}},
      "objects": [
        {"name": "Ground", "position": [-10, 0, -10], "components": [
          {"class": "Terrain", "size": [20, 5, 20], "resolution": 33, "hilliness": 0, "color": [0.3, 0.5, 0.2, 1], "dryColor": [0.3, 0.5, 0.2, 1]},
          {"class": "GroundCover", "height": 0.8}]},
        {"name": "Camera", "position": [14, 1.2, 0], "rotation": [0, 90, 0], "components": [{"class": "Camera"}]}
      ]})");
    for (const char* quality : {"medium", "high"}) {
        SCOPED_TRACE(quality);
        auto bare = shoot(quality, 0, std::string("cover_edge_bare_") + quality);
        const long before = world.engine().renderStats().instances;
        auto grown = shoot(quality, 1, std::string("cover_edge_grown_") + quality);
        EXPECT_EQ(changed(bare, grown, 0, 320), 0);
        EXPECT_EQ(world.engine().renderStats().instances, before) << "clumps counted past the edge";
    }
}

TEST_F(GroundCoverWindow, PostsCastTheirShadowsOnTheGroundAtHighAndNotAtLow) {
    // A row of tall posts to the left of a camera looking along bare ground, the sun low in
    // the west: the posts' shadows reach across the ground in front of the camera; nothing but
    // their shadows differs between the two pictures.
    std::string posts;
    for (int i = 0; i < 6; ++i)
        posts += R"(,{"name": "Post", "position": [-6, 3, )" + std::to_string(4 + i * 3) +
                 R"(], "scale": [0.6, 6, 0.6], "components": [{"class": "MeshRenderer", "mesh": "box", "color": [0.4, 0.3, 0.2]}]})";
    world.load(R"({
      "settings": {
        "sky": {"top": [0.2, 0.4, 0.8], "horizon": [0.7, 0.8, 0.9]},
        "light": {"direction": [0.8, -0.5, 0.1], "color": [1, 1, 1], "ambient": [0.4, 0.4, 0.4]},
        "fog": {"color": [0.7, 0.8, 0.9], "start": 80, "end": 300}
      },
      "objects": [
        {"name": "Ground", "position": [-100, 0, -100], "components": [
          {"class": "Terrain", "size": [200, 5, 200], "hilliness": 0, "color": [0.6, 0.55, 0.45, 1], "dryColor": [0.6, 0.55, 0.45, 1]},
          {"class": "GroundCover", "density": 0}]},
        {"name": "Camera", "position": [1, 1.7, 0], "rotation": [20, 0, 0], "components": [{"class": "Camera"}]})" + posts + "]}");
    auto castShadows = [&](bool on) {
        for (auto& o : world.engine().scene()->roots())
            if (o->name == "Post") o->getComponent<MeshRenderer>()->castShadows = on;
    };
    for (const char* quality : {"low", "high"}) {
        SCOPED_TRACE(quality);
        castShadows(false);
        auto without = shoot(quality, std::string("shadow_without_") + quality);
        castShadows(true);
        auto with = shoot(quality, std::string("shadow_with_") + quality);
        const int shaded = changed(without, with, 0, 320);
        if (std::string_view(quality) == "low") EXPECT_EQ(shaded, 0);
        else EXPECT_GT(shaded, 320 * 240 / 50) << "the long shadows across the ground";
    }
}

}  // namespace
}  // namespace ws
