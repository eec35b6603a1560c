// The renderer under a real window (Xvfb and Mesa's software GL ES in CI): screenshots of a
// small fixture scene, checked pixel by pixel.
#include <algorithm>
#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/core/reflect.h"
#include "engine/world/terrain.h"
#include "engine/ui/ui.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/window.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

// A full-screen pass like the night-vision effect: through `shader`, or a plain copy when
// the shader cannot be found.
// `lensAfter` frames go by before the lens radius is first set (unset, it is 0: all dark).
class ShaderPass : public Component {
public:
    std::string shader;
    int lensAfter = 0;
    static void describe(Describe<ShaderPass>& d) { d.field("shader", &ShaderPass::shader).field("lensAfter", &ShaderPass::lensAfter); }
    void onRenderImage(RenderImage& source, RenderImage& destination) override {
        Shader* found = Shader::find(engine(), shader);
        if (!found) {
            Graphics::blit(source, destination);
            return;
        }
        if (!material) material = std::make_unique<Material>(found);
        material->setVector("_Luminance", vec4(0.44f));
        if (frames_++ >= lensAfter) material->setFloat("_LensRadius", 0.84f);
        Graphics::blit(source, destination, material.get());
    }
    std::unique_ptr<Material> material;

private:
    int frames_ = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // (x, y) with y from the bottom, as the game counts.
    const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(height - 1 - y) * width + x) * 3]; }
    bool red(int x, int y) const { auto* p = at(x, y); return p[0] > 140 && p[1] < 90 && p[2] < 90; }
};

// Camera, terrain, a red box straight ahead, a few trees, and a canvas with a white panel
// at the bottom left and a label at the top right. `extra` adds objects; `cameraExtra`
// adds components to the main camera; `boxLayer` puts the box on a layer.
std::string fixtureScene(const std::string& extra = "", const std::string& cameraExtra = "", int boxLayer = 0,
                         int cullingMask = -1,
                         const std::string& light = R"({"direction": [-0.35, -0.8, 0.5], "color": [1, 0.95, 0.85], "ambient": [0.45, 0.5, 0.56]})") {
    std::string trees;
    const float spots[][2] = {{-9, 6}, {-14, 14}, {8, 9}, {15, 20}, {-4, 24}, {22, 4}, {-22, 10}};
    for (auto& s : spots) {
        trees += R"(,{"name": "Tree", "position": [)" + std::to_string(s[0]) + ", 0, " + std::to_string(s[1]) + R"(], "children": [
            {"name": "Trunk", "position": [0, 1, 0], "scale": [0.35, 1, 0.35], "components": [{"class": "MeshRenderer", "mesh": "cylinder", "color": [0.4, 0.27, 0.16]}]},
            {"name": "Crown", "position": [0, 3.4, 0], "scale": [2.6, 3.2, 2.6], "components": [{"class": "MeshRenderer", "mesh": "cone", "color": [0.16, 0.38, 0.17]}]}]})";
    }
    return R"({
      "settings": {
        "sky": {"top": [0.18, 0.38, 0.75], "horizon": [0.72, 0.83, 0.93]},
        "light": )" + light + R"(,
        "fog": {"color": [0.72, 0.82, 0.9], "start": 60, "end": 300}
      },
      "objects": [
        {"name": "Ground", "position": [-100, 0, -100], "components": [{"class": "Terrain", "size": [200, 5, 200], "hilliness": 0.35, "seed": 4}]},
        {"name": "Camera", "position": [0, 2, -8], "rotation": [4, 0, 0], "components": [{"class": "Camera", "cullingMask": )" +
           std::to_string(cullingMask) + "}" + cameraExtra + R"(]},
        {"name": "Box", "layer": )" + std::to_string(boxLayer) + R"(, "position": [0, 0.8, 0], "rotation": [0, 30, 0], "scale": [1.6, 1.6, 1.6],
         "components": [{"class": "MeshRenderer", "mesh": "box", "color": [0.85, 0.1, 0.08]}]})" + trees + extra + R"(,
        {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
          {"name": "Panel", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [40, 40], "size": [240, 80]},
            {"class": "Image", "color": [1, 1, 1, 1], "shape": "round"}]},
          {"name": "Label", "components": [
            {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "position": [-40, -30], "size": [400, 80]},
            {"class": "Text", "text": "Kills 0/2", "fontSize": 56, "bold": true}]}
        ]}
      ]
    })";
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test target runs under xvfb-run)";
        world.engine().registry().add<ShaderPass>("ShaderPass");
        std::string error;
        window = Window::open(world.engine(), {640, 360, false}, error);
        ASSERT_TRUE(window) << error;
    }

    // Loads the scene, stands everything on the terrain, renders a few frames and reads
    // the saved screenshot back.
    Picture render(const std::string& scene, const std::string& name) {
        world.load(scene);
        return shoot(name);
    }

    // The loaded scene, stood on its terrain, a few frames later.
    Picture shoot(const std::string& name) {
        auto* terrain = world.object("Ground").getComponent<Terrain>();
        for (auto& o : world.engine().scene()->roots()) {
            if (o == &world.object("Ground") || o->name == "HUD") continue;
            vec3 p = o->transform.position();
            o->transform.setPosition({p.x, p.y + terrain->heightAt(p.x, p.z), p.z});
        }
        return capture(name, 3);
    }

    // The picture after `frames` more frames.
    Picture capture(const std::string& name, int frames) {
        for (int i = 0; i < frames; ++i) {
            window->pollEvents();
            world.engine().step(1.0f / 60.0f);
            window->present();
        }
        auto file = std::filesystem::path(WS_TEST_BIN_DIR) / "screenshots" / (name + ".png");
        std::string error;
        EXPECT_TRUE(window->saveScreenshot(file, error)) << error;
        Picture pic;
        int channels = 0;
        std::uint8_t* data = stbi_load(file.c_str(), &pic.width, &pic.height, &channels, 3);
        if (!data) throw std::runtime_error("cannot read back " + file.string());
        pic.rgb.assign(data, data + std::size_t(pic.width) * pic.height * 3);
        stbi_image_free(data);
        return pic;
    }

    test::RenderWorld world{makeNativePlatform()};
    std::unique_ptr<Window> window;
};

TEST_F(WindowTest, FixtureSceneShowsSkyBoxPanelAndText) {
    Picture pic = render(fixtureScene(), "fixture");
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 360);
    const std::uint8_t* sky = pic.at(320, 350);
    EXPECT_GT(sky[2], 150);
    EXPECT_GT(sky[2], sky[0] + 40) << "the top of the picture is sky blue";
    EXPECT_TRUE(pic.red(320, 180)) << "the box is straight ahead";
    const std::uint8_t* ground = pic.at(320, 20);
    EXPECT_GT(ground[1], ground[2]) << "grass below the box";
    // Panel: reference rect (40,40)-(280,120) at half scale.
    for (auto [x, y] : {std::pair{30, 30}, {80, 40}, {130, 50}}) {
        const std::uint8_t* p = pic.at(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 3 * 240) << "white panel at " << x << "," << y;
    }
    EXPECT_FALSE(pic.red(150, 70));
    // Label: top right, reference rect 400x80 under (1240, 690).
    int bright = 0, outside = 0;
    for (int y = 300; y < 350; ++y)
        for (int x = 400; x < 630; ++x) {
            const std::uint8_t* p = pic.at(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++bright;
        }
    for (int y = 300; y < 350; ++y)
        for (int x = 100; x < 330; ++x) {
            const std::uint8_t* p = pic.at(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++outside;
        }
    EXPECT_GT(bright, 150) << "text pixels in the label's rectangle";
    EXPECT_EQ(outside, 0);
}

// A new sky is worked out per pixel until its cube has been drawn, a face a frame; then it is
// read from the cube. Both must look the same, and a sky changed mid-scene shows at once and
// stays changed once its own cube is done (not the old cube).
TEST_F(WindowTest, TheSkyLooksTheSameBeforeAndAfterItsCubeAndFollowsAChange) {
    world.load(fixtureScene());
    const Picture perPixel = capture("sky_first_frame", 1);
    const Picture fromCube = capture("sky_from_cube", 10);
    double total = 0;
    int worst = 0, samples = 0;
    for (int y = 300; y < 360; y += 2)
        for (int x = 0; x < 640; x += 2)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(perPixel.at(x, y)[c]) - int(fromCube.at(x, y)[c]));
                total += d, worst = std::max(worst, d), ++samples;
            }
    EXPECT_LT(total / samples, 2.0) << "the cube's sky is the per-pixel sky";
    EXPECT_LT(worst, 24);
    EXPECT_GT(fromCube.at(320, 350)[2], fromCube.at(320, 350)[0] + 40) << "a blue sky";

    sceneLook(*world.engine().scene()).skyTop = Color{0.8f, 0.25f, 0.1f, 1};
    for (auto [name, frames] : {std::pair{"sky_changed", 1}, {"sky_changed_cube", 10}}) {
        const Picture changed = capture(name, frames);
        const std::uint8_t* top = changed.at(320, 350);
        EXPECT_GT(top[0], top[2] + 40) << "the new red sky after " << frames << " frames";
    }
}

TEST_F(WindowTest, InterfaceWidgetsDrawTheirParts) {
    std::string hud = R"(,
        {"name": "Controls", "components": [{"class": "Canvas", "sortOrder": 2}], "children": [
          {"name": "Zoom", "components": [
            {"class": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, 300], "size": [800, 40]},
            {"class": "Slider", "minValue": 10, "maxValue": 50, "value": 20}]},
          {"name": "Stick", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "position": [1000, 160], "size": [200, 200]},
            {"class": "Joystick"}]},
          {"name": "Fire", "components": [
            {"class": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "position": [-120, 120], "size": [120, 120]},
            {"class": "Image", "color": [1, 1, 1, 1], "shape": "circle"}, {"class": "Button", "interactable": false}]}]})";
    Picture pic = render(fixtureScene(hud), "widgets");
    // Slider across x 120..520 at y 150: a quarter filled.
    auto* fill = pic.at(150, 150);
    auto* track = pic.at(420, 150);
    EXPECT_GT(fill[0], 200);
    EXPECT_LT(fill[2], 150) << "warm fill left of the value";
    EXPECT_LT(int(track[0]), int(fill[0]) - 60) << "dark track right of the value";
    auto* knob = pic.at(220, 150);
    EXPECT_GT(knob[0] + knob[1] + knob[2], 3 * 235) << "white handle at the value";
    // Disabled button: its white image is dimmed, and round (the corner shows the scene).
    auto* button = pic.at(580, 60);
    EXPECT_LT(button[0] + button[1] + button[2], 3 * 235);
    EXPECT_GT(button[0] + button[1] + button[2], 3 * 120);
    auto* corner = pic.at(552, 32);
    EXPECT_GT(corner[1], corner[0]) << "outside the circle: grass";
}

TEST_F(WindowTest, SpotLightLightsWhatItPointsAtAtNight) {
    const std::string night = R"({"color": [0.02, 0.02, 0.04], "ambient": [0.04, 0.04, 0.06]})";
    auto torch = [](bool active) {
        return std::string(R"(,{"name": "Torch", "active": )") + (active ? "true" : "false") +
               R"(, "position": [0, 2, -8], "rotation": [4, 0, 0], "components": [
                 {"class": "Light", "type": "spot", "color": [1, 1, 1], "intensity": 2, "range": 30, "spotAngle": 40}]})";
    };
    Picture dark = render(fixtureScene(torch(false), "", 0, -1, night), "night_dark");
    Picture lit = render(fixtureScene(torch(true), "", 0, -1, night), "night_torch");
    auto* before = dark.at(320, 180);
    auto* after = lit.at(320, 180);
    EXPECT_LT(before[0], 40) << "a night scene is dark";
    EXPECT_GT(after[0], before[0] + 80) << "the box in the beam is lit";
    EXPECT_LT(std::abs(int(lit.at(5, 200)[1]) - int(dark.at(5, 200)[1])), 8) << "outside the cone nothing changes";
}

TEST_F(WindowTest, CullingMaskHidesTheBoxLayer) {
    Picture pic = render(fixtureScene("", "", 9, ~(1 << 9)), "culled");
    EXPECT_FALSE(pic.red(320, 180));
}

TEST_F(WindowTest, RenderTargetCameraIsShownByRawImage) {
    std::string scope = R"(,
        {"name": "ScopeCam", "position": [0, 1.2, -2.5], "components": [
          {"class": "Camera", "targetTexture": "scope", "fieldOfView": 30, "clearSky": false, "clearColor": [0, 0, 1]}]},
        {"name": "ScopeHUD", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
          {"name": "Lens", "components": [
            {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [40, -40], "size": [200, 200]},
            {"class": "RawImage", "texture": "scope", "shape": "circle"}]}]})";
    Picture pic = render(fixtureScene(scope), "render_target");
    // Lens on screen: (20, 240)-(120, 340); the scope camera sees nothing but the box.
    EXPECT_TRUE(pic.red(70, 290));
    EXPECT_TRUE(pic.red(30, 290));
    EXPECT_FALSE(pic.red(22, 338)) << "the corner lies outside the round lens";
    EXPECT_TRUE(pic.red(320, 180)) << "the main view is unchanged";
}

TEST_F(WindowTest, FullScreenPassTurnsThePictureGreen) {
    Picture pic = render(fixtureScene("", R"(, {"class": "ShaderPass", "shader": "nightvision"})"), "night_vision");
    for (auto [x, y] : {std::pair{320, 180}, {320, 300}, {200, 100}}) {
        const std::uint8_t* p = pic.at(x, y);
        EXPECT_GT(p[1], p[0] + 40) << x << "," << y;
        EXPECT_GT(p[1], p[2] + 40) << x << "," << y;
    }
    const std::uint8_t* corner = pic.at(2, 2);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << "outside the lens is dark";
    // The interface is drawn after the pass, untouched.
    const std::uint8_t* panel = pic.at(80, 40);
    EXPECT_GT(panel[0] + panel[1] + panel[2], 3 * 240);
}

// A map camera drawn on every other frame: the texture keeps its picture on the frames
// between, and a texture that comes back into view is drawn on its first frame back.
TEST_F(WindowTest, ARefreshRateDrawsItsCameraOnEveryOtherFrameAndAtOnceWhenShownAgain) {
    std::string map = R"(,
        {"name": "MapCam", "position": [0, 1.2, -2.5], "components": [
          {"class": "Camera", "targetTexture": "map", "fieldOfView": 30, "clearSky": false, "clearColor": [0, 0, 1]},
          {"class": "RefreshRate", "frames": 2}]},
        {"name": "MapHUD", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
          {"name": "Map", "components": [
            {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [40, -40], "size": [200, 200]},
            {"class": "RawImage", "texture": "map", "shape": "circle"}]}]})";
    render(fixtureScene(map), "map_rate");  // frames 1 to 3: the map draws on 1 and 3
    auto frame = [&] {
        window->pollEvents();
        world.engine().step(1.0f / 60.0f);
        window->present();
        return world.engine().renderStats().draws;
    };
    const long resting = frame(), drawn = frame(), resting2 = frame();  // frames 4, 5, 6
    EXPECT_GT(drawn, resting) << "the map camera draws on frame 5";
    EXPECT_EQ(resting2, resting);
    std::string error;
    auto file = std::filesystem::path(WS_TEST_BIN_DIR) / "screenshots" / "map_rate_resting.png";
    ASSERT_TRUE(window->saveScreenshot(file, error)) << error;
    int w = 0, h = 0, channels = 0;
    std::uint8_t* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    ASSERT_TRUE(data);
    const std::uint8_t* lens = &data[(std::size_t(h - 1 - 290) * w + 70) * 3];
    EXPECT_TRUE(lens[0] > 140 && lens[1] < 90 && lens[2] < 90) << "on a resting frame the map still shows the box";
    stbi_image_free(data);

    GameObject& hud = world.object("MapHUD");
    hud.setActive(false);
    frame();  // frame 7: hidden, so not drawn
    hud.setActive(true);
    EXPECT_EQ(frame(), drawn) << "frame 8 draws the map again at once, though frame 7 was its turn";
}

// The renderer keeps where each parameter of a material goes; one added after the first
// frames must still reach the shader.
TEST_F(WindowTest, APassParameterSetOnlyFromTheThirdFrameReachesTheShader) {
    Picture pic = render(fixtureScene("", R"(, {"class": "ShaderPass", "shader": "nightvision", "lensAfter": 2})"), "late_lens");
    const std::uint8_t* p = pic.at(320, 180);
    EXPECT_GT(p[1], p[0] + 40) << "the lens is open: the radius set on the last frame was used";
    const std::uint8_t* corner = pic.at(2, 2);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30);
}

TEST_F(WindowTest, PassWithMissingShaderLeavesThePicture) {
    Picture plain = render(fixtureScene(), "plain");
    Picture passed = render(fixtureScene("", R"(, {"class": "ShaderPass", "shader": "no_such_shader"})"), "missing_shader");
    ASSERT_EQ(plain.rgb.size(), passed.rgb.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.rgb.size(); ++i) worst = std::max(worst, std::abs(int(plain.rgb[i]) - int(passed.rgb[i])));
    EXPECT_LE(worst, 2);
    EXPECT_TRUE(world.logged("shader 'no_such_shader'"));
}

TEST_F(WindowTest, GraphicsQualitySetsShadowsAndRenderScaleAtOnce) {
    auto viewSize = [&] {
        int w = 0, h = 0;
        static_cast<GlRenderer&>(renderSystemOf(world.engine())->backend()).viewSize(w, h);
        return std::pair{w, h};
    };
    auto brightIn = [](const Picture& pic, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = pic.at(x, y);
                n += p[0] > 235 && p[1] > 235 && p[2] > 235;
            }
        return n;
    };
    Settings& settings = world.engine().settings();
    std::string error;
    // Row per quality: its name, whether ground shadows are drawn, the 3D view's size.
    struct Case {
        const char* quality;
        bool shadows;
        std::pair<int, int> view;
    };
    const Case cases[] = {{"high", true, {640, 360}}, {"low", false, {384, 216}}, {"medium", true, {512, 288}}};
    long highDraws = 0, lowDraws = 0;
    int highLabel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        ASSERT_TRUE(settings.set("video.quality", c.quality, error)) << error;
        Picture pic = render(fixtureScene(), std::string("quality_") + c.quality);
        const RenderStats stats = world.engine().renderStats();
        EXPECT_EQ(viewSize(), c.view);
        ASSERT_EQ(pic.width, 640) << "the screen itself stays at the window's size";
        EXPECT_TRUE(pic.red(320, 180)) << "the scaled-up view still shows the box ahead";
        const std::uint8_t* sky = pic.at(320, 350);
        EXPECT_GT(sky[2], sky[0] + 40) << "and the sky over it";
        int label = brightIn(pic, 400, 300, 630, 350);
        if (c.shadows && c.view.first == 640) {
            highDraws = stats.draws, highLabel = label;
            continue;
        }
        // Shadows cost draws (the sun's shadow map at medium and high); the interface is drawn at
        // full size, as sharp as before.
        if (c.shadows) EXPECT_GT(stats.draws, lowDraws);
        else EXPECT_LT(stats.draws, highDraws), lowDraws = stats.draws;
        EXPECT_NEAR(label, highLabel, highLabel / 20) << "the label's crisp white pixels";
    }
}

TEST_F(WindowTest, RoundPrimitivesFarOffOrThinAreDrawnWithFewerSides) {
    // Triangles drawn with one more object in the fixture, at low quality, which draws no
    // shadows, so differences between two of these are the forms' own.
    std::string error;
    ASSERT_TRUE(world.engine().settings().set("video.quality", "low", error)) << error;
    auto drawnWith = [&](const std::string& mesh, vec3 at, vec3 scale) {
        world.load(fixtureScene(fmt::format(R"(,{{"name": "Extra", "position": [{}, {}, {}], "scale": [{}, {}, {}],
            "components": [{{"class": "MeshRenderer", "mesh": "{}", "color": [0.9, 0.1, 0.9]}}]}})",
                                            at.x, at.y, at.z, scale.x, scale.y, scale.z, mesh)));
        shoot("sides");
        return world.engine().renderStats().triangles;
    };
    // A ball 2 m wide: 24 sides within about 13 m, 12 out to about 39 m, 8 out to about 78 m,
    // then 6.
    const long near = drawnWith("sphere", {0, 3, -2}, vec3(2)), mid = drawnWith("sphere", {0, 3, 20}, vec3(2)),
               far = drawnWith("sphere", {0, 3, 60}, vec3(2)), farthest = drawnWith("sphere", {0, 3, 100}, vec3(2));
    EXPECT_EQ(near - mid, 16 * 24 * 2 - 8 * 12 * 2);
    EXPECT_EQ(mid - far, 8 * 12 * 2 - 6 * 8 * 2);
    EXPECT_EQ(far - farthest, 6 * 8 * 2 - 3 * 6 * 2);
    // A 4 m post and a rail as long but a tenth as thick, 10 m off: the rail's sides are
    // chosen by its girth, not by its length.
    const long post = drawnWith("cylinder", {3, 2, 2}, {1, 4, 1}), rail = drawnWith("cylinder", {3, 2, 2}, {0.1f, 4, 0.1f});
    EXPECT_EQ(post - rail, 12 * 4 - 6 * 4);
}

TEST_F(WindowTest, FocusRimAndLockPictureAreDrawn) {
    std::string menu = R"(,
        {"name": "Menu", "components": [{"class": "Canvas", "sortOrder": 2}], "children": [
          {"name": "Focused", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [400, 300], "size": [200, 80]},
            {"class": "Image", "color": [0.1, 0.1, 0.4, 1]}, {"class": "Button"}]},
          {"name": "Plain", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [800, 300], "size": [200, 80]},
            {"class": "Image", "color": [0.1, 0.1, 0.4, 1]}, {"class": "Button"}]},
          {"name": "Lock", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [400, 500], "size": [120, 120]},
            {"class": "Image", "color": [1, 1, 1, 1], "shape": "lock"}]}]})";
    world.load(fixtureScene(menu));
    world.object("Menu/Focused").getComponent<Button>()->focused = true;
    Picture pic = shoot("focus_and_lock");
    auto warm = [&](int x, int y) {
        const std::uint8_t* p = pic.at(x, y);
        return p[0] > 200 && p[1] > 150 && p[2] < 120;
    };
    auto white = [&](int x, int y) {
        const std::uint8_t* p = pic.at(x, y);
        return p[0] > 230 && p[1] > 230 && p[2] > 230;
    };
    // Buttons at (200, 150)-(300, 190) and (400, 150)-(500, 190) on the half-size screen.
    EXPECT_TRUE(warm(198, 170)) << "a warm rim just outside the focused button";
    EXPECT_TRUE(warm(250, 192));
    EXPECT_FALSE(warm(398, 170)) << "none around the other";
    EXPECT_FALSE(warm(250, 170)) << "the button itself keeps its colour";
    // The padlock in (200, 250)-(260, 310): body, keyhole, shackle and the hole inside it.
    EXPECT_TRUE(white(215, 262)) << "body";
    EXPECT_FALSE(white(230, 267)) << "keyhole";
    EXPECT_TRUE(white(230, 307)) << "top of the shackle";
    EXPECT_TRUE(white(217, 292)) << "side of the shackle";
    EXPECT_FALSE(white(230, 296)) << "the scene shows through the shackle";
}

}  // namespace
}  // namespace ws

namespace ws {
namespace {

TEST_F(WindowTest, ShadowsFarInTheFogAreHiddenLikeTheGroundTheyLieOn) {
    // A box 27 m off, beyond the fog's end: the box, the ground and the box's shadow all read
    // as the fog's colour, with no dark patch floating in the mist.
    Settings& settings = world.engine().settings();
    std::string error;
    ASSERT_TRUE(settings.set("video.quality", "high", error)) << error;
    const int fog[3] = {178, 184, 191};
    Picture pic = render(R"({
      "settings": {
        "sky": {"top": [0.5, 0.55, 0.6], "horizon": [0.7, 0.72, 0.75]},
        "light": {"direction": [-0.3, -0.9, 0.2], "color": [1, 1, 1], "ambient": [0.5, 0.5, 0.5]},
        "fog": {"color": [0.698, 0.722, 0.749], "start": 4, "end": 18}
      },
      "objects": [
        {"name": "Ground", "position": [-100, 0, -100], "components": [{"class": "Terrain", "size": [200, 5, 200], "hilliness": 0}]},
        {"name": "Camera", "position": [0, 12, -25], "rotation": [24, 0, 0], "components": [{"class": "Camera"}]},
        {"name": "Box", "position": [0, 1.5, 0], "scale": [3, 3, 3], "components": [{"class": "MeshRenderer", "mesh": "box", "color": [0.1, 0.1, 0.1]}]}
      ]})", "shadow_in_fog");
    EXPECT_GT(world.engine().renderStats().draws, 0);
    int off = 0;
    for (int y = 100; y < 260; ++y)
        for (int x = 220; x < 420; ++x) {
            const std::uint8_t* p = pic.at(x, y);
            for (int c = 0; c < 3; ++c) off += std::abs(int(p[c]) - fog[c]) > 6;
        }
    EXPECT_EQ(off, 0) << "pixels around the box and its shadow that stand out of the fog";
}

}  // namespace
}  // namespace ws
