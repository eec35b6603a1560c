// Headless rendering: cameras' full-screen passes run with recording images, shaders come
// from content, scene settings are checked, and StickDrag turns a stick into a drag.
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

// Records what each pass call received and blits through a material when it has a shader.
class RecordingPass : public Component {
public:
    // An empty name, the default, selects the plain copy in onRenderImage, and so does a name that
    // Shader::find cannot resolve.
    std::string shader;
    float lensRadius = 0.84f;
    // Scene JSON can set these two fields by name. The counter, the image pointers and the
    // material are left to the tests.
    static void describe(Describe<RecordingPass>& d) {
        d.field("shader", &RecordingPass::shader).field("lensRadius", &RecordingPass::lensRadius);
    }
    void onRenderImage(RenderImage& source, RenderImage& destination) override {
        ++calls;
        // Just the addresses are kept, overwritten on each call, so a pass that stops running
        // still shows the images of its last run.
        lastSource = &source;
        lastDestination = &destination;
        Shader* found = shader.empty() ? nullptr : Shader::find(engine(), shader);
        if (!found) {
            Graphics::blit(source, destination);
            return;
        }
        // The material is built from the first shader found and then reused, so a test can compare
        // its address with the one in the blit record. Changing `shader` later would not rebuild
        // it.
        if (!material) material = std::make_unique<Material>(found);
        material->setVector("_Luminance", vec4(0.44f));
        // Written on each call, so a new lensRadius reaches the next frame's blit and replaces
        // whatever a test set on the material directly.
        material->setFloat("_LensRadius", lensRadius);
        Graphics::blit(source, destination, material.get());
    }
    int calls = 0;
    RenderImage* lastSource = nullptr;
    RenderImage* lastDestination = nullptr;
    std::unique_ptr<Material> material;
};

class HeadlessRender : public ::testing::Test {
protected:
    // The class must be registered before a test loads its scene, because the scene's JSON names
    // it.
    void SetUp() override { world.engine().registry().add<RecordingPass>("RecordingPass"); }
    // The component pointer is dereferenced unchecked, so the path must lead to an object that
    // carries a RecordingPass. Where an object has two, the test goes through components()
    // instead.
    RecordingPass& pass(std::string_view path) { return *world.object(path).getComponent<RecordingPass>(); }
    test::RenderWorld world;
};

TEST_F(HeadlessRender, PassRunsEachFrameWithRecordingImages) {
    world.load(R"({"objects": [
      {"name": "Cam", "components": [{"class": "Camera"}, {"class": "RecordingPass", "shader": "nightvision"}]},
      {"name": "NoCamera", "components": [{"class": "RecordingPass"}]}]})");
    world.frames(3);
    RecordingPass& p = pass("Cam");
    EXPECT_EQ(p.calls, 3);
    EXPECT_EQ(pass("NoCamera").calls, 0) << "only objects with a camera run passes";
    ASSERT_TRUE(p.lastSource && p.lastDestination);
    EXPECT_NE(p.lastSource, p.lastDestination);
    // No window is opened here, so 1280x720 is the size the headless platform gives the camera's
    // images.
    EXPECT_EQ(p.lastDestination->width(), 1280);
    EXPECT_EQ(p.lastDestination->height(), 720);
    // This reference follows the image's current record: after one more frame the same `blit` is
    // expected to hold the new radius, 0.5, and no longer 0.84.
    const RenderImage::Blit& blit = p.lastDestination->lastBlit();
    EXPECT_EQ(blit.source, p.lastSource);
    EXPECT_EQ(blit.material, p.material.get());
    EXPECT_EQ(blit.shaderName, "nightvision");
    // The record is a snapshot: later changes to the material do not rewrite it.
    p.lensRadius = 0.5f;
    world.frames(1);
    // No frame runs after this, so the record must still say 0.5. Reading 9 would mean that it
    // looks into the live material.
    p.material->setFloat("_LensRadius", 9);
    auto lens = std::find_if(blit.floats.begin(), blit.floats.end(), [](auto& f) { return f.first == "_LensRadius"; });
    ASSERT_NE(lens, blit.floats.end());
    EXPECT_FLOAT_EQ(lens->second, 0.5f);
    ASSERT_EQ(blit.vectors.size(), 1u);
    EXPECT_EQ(blit.vectors[0].second, vec4(0.44f));
}

TEST_F(HeadlessRender, DisabledPassOrCameraIsSkippedAndPassesChain) {
    world.load(R"({"objects": [
      {"name": "Off", "components": [{"class": "Camera"}, {"class": "RecordingPass"}]},
      {"name": "Chain", "components": [{"class": "Camera"}, {"class": "RecordingPass"}, {"class": "RecordingPass"}]}]})");
    world.object("Off").getComponent<Camera>()->setEnabled(false);
    world.frames(1);
    EXPECT_EQ(pass("Off").calls, 0);
    // Components keep the order of the JSON: index 0 is the camera, 1 and 2 are the passes. The
    // index is needed to tell two components of the same class apart.
    auto& chain = world.object("Chain").components();
    auto* first = dynamic_cast<RecordingPass*>(chain[1].get());
    auto* second = dynamic_cast<RecordingPass*>(chain[2].get());
    EXPECT_EQ(first->lastDestination, second->lastSource) << "the second pass reads what the first wrote";
    EXPECT_EQ(second->lastDestination->lastBlit().source, second->lastSource);
    // The second pass now keeps its pointers from frame one, so its lastSource still names the
    // image between the passes. The last check compares the first pass's new destination with that
    // image.
    second->setEnabled(false);
    world.frames(1);
    EXPECT_EQ(first->calls, 2);
    EXPECT_EQ(second->calls, 1);
    EXPECT_NE(first->lastDestination, second->lastSource) << "alone, the first pass fills the camera's destination";
}

TEST_F(HeadlessRender, ShadersLoadFromContentAndMissingOnesAreLoggedOnce) {
    Shader* night = Shader::find(world.engine(), "nightvision");
    ASSERT_NE(night, nullptr);
    // The same pointer comes back for the same name, so code may compare shaders by address.
    EXPECT_EQ(Shader::find(world.engine(), "nightvision"), night);
    const auto& floats = night->floatParameters();
    EXPECT_NE(std::find(floats.begin(), floats.end(), "_LensRadius"), floats.end());
    EXPECT_NE(std::find(floats.begin(), floats.end(), "_Time"), floats.end());
    const auto& vectors = night->vectorParameters();
    EXPECT_NE(std::find(vectors.begin(), vectors.end(), "_Luminance"), vectors.end());

    // Each bad name is asked for twice: the second lookup must fail like the first, without adding
    // another line to the log. The count below covers no_such_shader.
    for (const char* bad : {"no_such_shader", "../escape", ""}) {
        EXPECT_EQ(Shader::find(world.engine(), bad), nullptr) << bad;
        EXPECT_EQ(Shader::find(world.engine(), bad), nullptr) << bad;
    }
    auto lines = std::count_if(world.engine().log().lines().begin(), world.engine().log().lines().end(),
                               [](const std::string& l) { return l.find("shader 'no_such_shader'") != std::string::npos; });
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(world.logged("no_such_shader.frag")) << "the message names the file looked for";
}

TEST_F(HeadlessRender, SkyMaterialStartsFromSettingsAndKeepsChanges) {
    // A number beside "material" in the sky settings becomes a float parameter of that material,
    // so _Rotation starts at 12.5.
    world.load(R"({"settings": {"sky": {"material": "sky", "_Rotation": 12.5}}, "objects": []})");
    Material* sky = skyMaterial(*world.engine().scene());
    ASSERT_NE(sky, nullptr);
    EXPECT_FLOAT_EQ(sky->getFloat("_Rotation"), 12.5f);
    sky->setFloat("_Rotation", 40);
    world.frames(2);
    // Getting the same object back after two frames shows that the material is not rebuilt from
    // the settings, which would bring 12.5 back.
    EXPECT_EQ(skyMaterial(*world.engine().scene()), sky);
    EXPECT_FLOAT_EQ(sky->getFloat("_Rotation"), 40);
    // A parameter that was never set reads as 0 instead of failing.
    EXPECT_FLOAT_EQ(sky->getFloat("_Unset"), 0);
}

TEST_F(HeadlessRender, BadLookSettingsAreReportedWithTheirPlace) {
    // RenderWorld::load fails the test if the scene is refused, so this also checks that wrong
    // look settings are reported without stopping the load. A light direction of all zeros has the
    // right form but points nowhere.
    world.load(R"({"settings": {"fog": {"start": "far", "end": 5}, "light": {"direction": [0, 0, 0], "color": "green"},
                   "sky": "blue"}, "objects": [{"name": "Cam", "components": [{"class": "Camera"}]}]})");
    world.frames(1);
    EXPECT_TRUE(world.logged("scene 'Fixture': settings.fog.start: expected a number"));
    EXPECT_TRUE(world.logged("settings.light.direction"));
    EXPECT_TRUE(world.logged("settings.light.color"));
    EXPECT_TRUE(world.logged("settings.sky: expected an object"));
}

// Records pointer downs and ups that reach its widget.
class PointerLog : public Component {
public:
    void onPointerDown(const PointerEvent& e) override { events.push_back({true, e}); }
    void onPointerUp(const PointerEvent& e) override { events.push_back({false, e}); }
    // True marks a down and false an up, in order of arrival. Moves are not recorded, so a long
    // drag adds nothing between its press and its release.
    std::vector<std::pair<bool, PointerEvent>> events;
};

TEST_F(HeadlessRender, StickDragHoldsASyntheticPointerOnItsWidget) {
    world.engine().registry().add<PointerLog>("PointerLog");
    // Look panel: the right half of a 1280x720 screen.
    world.load(R"({"objects": [{"name": "HUD", "components": [{"class": "Canvas"}], "children": [
      {"name": "Look", "components": [
        {"class": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]},
        {"class": "StickDrag", "keys": "Arrows", "speed": 600}, {"class": "PointerLog"}]}]}]})");
    auto& log = world.object("HUD/Look").getComponent<PointerLog>()->events;
    auto& drag = *world.object("HUD/Look").getComponent<StickDrag>();
    Input& in = world.engine().input();

    world.frames(2);
    EXPECT_TRUE(log.empty()) << "nothing while the stick rests";

    // The axis keeps this value until it is set again, so the stick stays pushed through all the
    // frames below.
    in.setAxis("LookX", 1);
    world.frames(3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].first);
    EXPECT_EQ(log[0].second.pointerId, StickDrag::kPointerId);
    // The anchors span x from 640 to 1280 and y from 0 to 720, which puts the centre at (960,
    // 360).
    EXPECT_EQ(log[0].second.position, vec2(960, 360)) << "pressed at the widget's centre";
    EXPECT_TRUE(drag.dragging());

    // 320 px to the right edge at 600 px/s: the pointer is lifted and pressed at the centre again.
    world.frames(40);
    // At 60 frames a second the pointer moves 10 px a frame, so it needs a little over 32 frames
    // to pass the edge. The 43 frames so far cover one lift and the new press.
    ASSERT_GE(log.size(), 3u);
    EXPECT_FALSE(log[1].first);
    EXPECT_GT(log[1].second.position.x, 1280);
    EXPECT_TRUE(log[2].first);
    EXPECT_EQ(log[2].second.position, vec2(960, 360));

    in.setAxis("LookX", 0);
    world.frames(2);
    EXPECT_FALSE(log.back().first) << "released with the stick";
    EXPECT_FALSE(drag.dragging());

    // Cleared so that the counts below cover the keys alone. Two frames move the pointer about 20
    // px, far from the edge 360 px above, so one press and one release are expected.
    log.clear();
    in.setKey(Key::Up, true);
    world.frames(2);
    ASSERT_EQ(log.size(), 1u) << "the arrow keys drag as well";
    in.setKey(Key::Up, false);
    world.frames(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[1].first);
}

}  // namespace
}  // namespace ws
