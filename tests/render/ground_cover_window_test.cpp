// Ground cover under a real window: it grows on the grass at medium and high quality, leaves a
// worn trail bare, and low quality draws exactly what it drew without it.
#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/core/reflect.h"
#include "engine/render/window.h"
#include "engine/world/ground_cover.h"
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
        world.load(kMeadow);
    }
    std::vector<std::uint8_t> shoot(const char* quality, float density, const std::string& name) {
        std::string error;
        EXPECT_TRUE(world.engine().settings().set("video.quality", quality, error)) << error;
        world.object("Ground").getComponent<GroundCover>()->density = density;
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

}  // namespace
}  // namespace ws
