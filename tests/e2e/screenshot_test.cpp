// Level 1 in a real window under Xvfb: the picture holds the sky, the ground and the overlay.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    ~Picture() { stbi_image_free(pixels); }
    // Pixel at x from the left and y from the bottom, as the overlay is laid out.
    const unsigned char* at(int x, int yFromBottom) const { return pixels + ((height - 1 - yFromBottom) * width + x) * 3; }
};

TEST(Level1Screenshot, ShowsTheLandscapeAndTheHuntersOverlay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (make test runs this under Xvfb)";
    fs::path dir = fs::temp_directory_path() / ("wildscope-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path png = dir / "level1.png";
    std::string command = std::string(WS_TEST_BIN_DIR) + "/app/wildscope --scene 1Level --frames 20 --screenshot " +
                          png.string() + " --data-dir " + (dir / "data").string() + " > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture p;
    int channels = 0;
    p.pixels = stbi_load(png.string().c_str(), &p.width, &p.height, &channels, 3);
    ASSERT_NE(p.pixels, nullptr);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    auto rgb = [&](int x, int y) {
        const unsigned char* c = p.at(x, y);
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    auto sky = rgb(900, 700);
    EXPECT_GT(sky[2], sky[0]) << "sky is blue at the top";
    auto ground = rgb(640, 250);
    EXPECT_GT(ground[1], ground[2]) << "grass below the horizon";
    // The right-hand buttons sit above the rifle: FIRE centred at (1175, 205), SCOPE at (1150, 390).
    auto fire = rgb(1175 + 50, 205);
    EXPECT_GT(fire[0], 150);
    EXPECT_LT(fire[1], 110) << "the red fire button";
    auto scope = rgb(1150 + 40, 390);
    EXPECT_GT(scope[2], scope[0] + 40) << "the blue scope button";
    int bright = 0;  // the white "FIRE" letters
    for (int x = 1175 - 50; x < 1175 + 50; ++x)
        for (int y = 190; y < 220; ++y)
            if (rgb(x, y)[1] > 220) ++bright;
    EXPECT_GT(bright, 40);
    fs::remove_all(dir);
}

// The animals' generated meshes are drawn with their coats: a zebra's stripes are black and
// white. The gallery runs from a content folder that is the shipped one plus the gallery scene.
TEST(GalleryScreenshot, ZebraShowsItsStripes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (make test runs this under Xvfb)";
    fs::path dir = fs::temp_directory_path() / ("wildscope-gallery-" + std::to_string(::getpid()));
    fs::path content = dir / "content";
    fs::create_directories(content / "scenes");
    for (auto& entry : fs::directory_iterator(WS_CONTENT_DIR))
        if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), content / entry.path().filename());
    fs::copy_file(fs::path(WS_CONTENT_DIR).parent_path() / "scripts" / "gallery" / "Animal Gallery.json", content / "scenes" / "Animal Gallery.json");
    std::ofstream(content / "scenes" / "catalog.json") << R"(["Animal Gallery"])";
    fs::path png = dir / "zebra.png";
    std::ofstream(dir / "look.script") << "load \"Animal Gallery\"\nframes 3\nteleport Camera -24.5 1.1 -4.5\nface Camera 0 3\n"
                                          "frames 2\nscreenshot " << png.string() << "\n";
    std::string command = std::string(WS_TEST_BIN_DIR) + "/app/wildscope --window --content " + content.string() + " --script " +
                          (dir / "look.script").string() + " --data-dir " + (dir / "data").string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture p;
    int channels = 0;
    p.pixels = stbi_load(png.string().c_str(), &p.width, &p.height, &channels, 3);
    ASSERT_NE(p.pixels, nullptr);
    int black = 0, white = 0;
    for (int x = p.width / 2 - 200; x < p.width / 2 + 200; ++x)
        for (int y = p.height / 2 - 150; y < p.height / 2 + 150; ++y) {
            const unsigned char* c = p.at(x, y);
            bool grey = std::abs(c[0] - c[1]) < 24 && std::abs(c[1] - c[2]) < 24;
            black += grey && c[1] < 70;
            white += grey && c[1] > 170;
        }
    EXPECT_GT(black, 2000) << "black stripes";
    EXPECT_GT(white, 2000) << "white stripes";
    fs::remove_all(dir);
}

}  // namespace
