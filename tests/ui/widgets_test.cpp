// Widgets in a headless engine: layout at several screen sizes, hit-testing, pointer routing,
// buttons, sliders, the joystick, key presses of on-screen controls and bindings.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/ui/interface_draw.h"
#include "engine/ui/ui.h"
#include "engine/world/world.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

// Records what reaches it: handler calls and pointer notifications.
class Probe : public Component {
public:
    int hits = 0;
    std::vector<float> taken;
    // Events are kept as whole copies, so a test can check the pointer id and position after later
    // frames have run.
    std::vector<PointerEvent> downs, ups;
    // Bindings in scene text name a handler as Class.handler. The part after the dot comes from
    // here, the part before it from the name the fixture registers.
    static void describe(Describe<Probe>& d) { d.handler("Hit", &Probe::hit).handler("Take", &Probe::take); }
    void hit() { ++hits; }
    void take(float v) { taken.push_back(v); }
    void onPointerDown(const PointerEvent& e) override { downs.push_back(e); }
    void onPointerUp(const PointerEvent& e) override { ups.push_back(e); }
};

// A component with handlers but no pointer hooks: it does not make its object a widget.
class Quiet : public Component {
public:
    int hits = 0;
    static void describe(Describe<Quiet>& d) { d.handler("Hit", &Quiet::hit); }
    void hit() { ++hits; }
};

class Widgets : public ::testing::Test {
protected:
    Widgets() {
        dataDir = fs::temp_directory_path() /
                  ("ws-ui-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        engine = std::make_unique<Engine>(EngineConfig{WS_CONTENT_DIR, dataDir, true});
        engine->addModule(contentModule());
        engine->log().setEchoToStderr(false);
        engine->addModule(worldModule());
        engine->addModule(uiModule());
        engine->registry().add<Probe>("Probe");
        engine->registry().add<Quiet>("Quiet");
    }
    ~Widgets() override {
        engine.reset();
        fs::remove_all(dataDir);
    }

    // Takes just the JSON array of objects and wraps it into a scene. The load errors are joined
    // into the assertion message, so a broken fixture explains itself.
    void load(const std::string& objects) {
        bool ok = engine->loadSceneFromText("Fixture", R"({"objects": )" + objects + "}");
        std::string errors;
        for (auto& e : engine->lastLoadErrors()) errors += e + "\n";
        ASSERT_TRUE(ok) << errors;
    }
    void frame() { engine->step(1.0f / 60); }
    // Throws on a wrong path instead of returning null: the test then fails with the path in the
    // message rather than crashing on a null reference.
    GameObject& object(std::string_view path) {
        GameObject* o = engine->scene()->findByPath(path);
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }
    template <class T>
    T& get(std::string_view path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("no component on " + std::string(path));
        return *c;
    }
    // Down and up between two frames: the press is held for one frame and ends at the next.
    void tap(vec2 at, int pointer = 0) {
        engine->input().pointerDown(pointer, at);
        engine->input().pointerUp(pointer, at);
        frame();
        frame();
    }
    // Searches the lines the engine's log still holds for a substring, so a match may come from
    // any earlier step of the same test.
    bool logged(std::string_view text) const {
        for (auto& l : engine->log().lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void expectRect(const ScreenRect& r, vec2 min, vec2 max) {
        EXPECT_NEAR(r.min.x, min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, max.y, 1e-3f);
    }

    fs::path dataDir;
    std::unique_ptr<Engine> engine;
};

// The scale is 2 to the power of the blend of the two ratios' base-2 logarithms, with match 0
// taking the width and 1 the height. For 640x720 at 0.5 the ratios are 0.5 and 1, the logs -1 and
// 0, the blend -0.5 and the scale 0.707; a plain average would give 0.75.
TEST_F(Widgets, CanvasScaleBlendsWidthAndHeightRatiosInLogSpace) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas", "referenceResolution": [1280, 720]}]}])");
    Canvas& canvas = get<Canvas>("UI");
    struct Case {
        vec2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1},        {{2560, 1440}, 0.5f, 2},  {{640, 720}, 0, 0.5f},
        {{640, 720}, 1, 1},            {{640, 720}, 0.5f, std::sqrt(0.5f)},
        {{2560, 720}, 0.5f, std::sqrt(2.0f)}, {{1280, 1440}, 0.25f, std::pow(2.0f, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        // No frame runs between setting the size and reading the scale, so scaleFactor() has to
        // work from the current screen size and match value, not from one cached during a step.
        engine->input().setScreenSize(c.screen);
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f);
    }
}

// A landscape screen of a squarer shape than the reference (a 4:3 tablet) keeps the whole
// reference width: the blend alone would lay 1280 reference pixels of panels over 1108.
TEST_F(Widgets, CanvasKeepsTheReferenceWidthOnASquarerScreenOfItsOrientation) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas", "referenceResolution": [1280, 720]}]}])");
    Canvas& canvas = get<Canvas>("UI");
    struct Case {
        vec2 screen;
        bool keep;
        float scale;
    };
    const Case cases[] = {
        {{1024, 768}, true, 0.8f},
        {{1024, 768}, false, std::sqrt(0.8f * 768 / 720)},
        {{1280, 800}, true, 1},
        {{2560, 720}, true, std::sqrt(2.0f)},  // wider: the blend as ever
        {{400, 800}, true, std::sqrt(400.0f / 1280 * 800 / 720)},  // portrait against a landscape reference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << (c.keep ? " keeping the width" : ""));
        engine->input().setScreenSize(c.screen);
        canvas.keepReferenceWidth = c.keep;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f);
    }
}

TEST_F(Widgets, RectsFollowAnchorsPivotsAndParentsAtTwoScreenSizes) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas"}], "children": [
      {"name": "Corner", "components": [{"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
        "pivot": [1, 1], "position": [-10, -10], "size": [100, 50]}]},
      {"name": "Strip", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5],
        "size": [-20, -20]}], "children": [
        {"name": "Middle", "components": [{"class": "RectTransform", "position": [0, 10], "size": [100, 40]}]}]}]},
      {"name": "Loose", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "size": [30, 30]}]}])");
    engine->input().setScreenSize({1280, 720});
    // The anchor is the screen's top right corner, as y grows upwards. The position moves the
    // pivot to (1270, 710), and with the pivot at (1, 1) the 100x50 rect extends left and down
    // from there.
    expectRect(get<RectTransform>("UI/Corner").screenRect(), {1170, 660}, {1270, 710});
    // With anchors apart, size is added to the span between them. The span is 1280x360, so -20
    // leaves 1260x340 centred in it, a margin of 10 on all sides.
    expectRect(get<RectTransform>("UI/Strip").screenRect(), {10, 10}, {1270, 350});
    // Anchored to its parent's centre, (640, 180), not the screen's. The offset of 10 gives (640,
    // 190), and half the size on either side gives 590..690 by 170..210.
    expectRect(get<RectTransform>("UI/Strip/Middle").screenRect(), {590, 170}, {690, 210});
    expectRect(get<RectTransform>("Loose").screenRect(), {0, 0}, {30, 30});  // no canvas: scale 1

    // Offsets and sizes double with the scale while anchors follow the screen: Corner's far edge
    // is 2560 - 2 * 10 = 2540.
    engine->input().setScreenSize({2560, 1440});  // scale 2
    expectRect(get<RectTransform>("UI/Corner").screenRect(), {2340, 1320}, {2540, 1420});
    expectRect(get<RectTransform>("UI/Strip").screenRect(), {20, 20}, {2540, 700});
    expectRect(get<RectTransform>("UI/Strip/Middle").screenRect(), {1180, 340}, {1380, 420});
    expectRect(get<RectTransform>("Loose").screenRect(), {0, 0}, {30, 30});
}

// Two canvases whose widgets all cover the screen centre.
const char* kStack = R"([
  {"name": "Front", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
    {"name": "Top", "components": [{"class": "RectTransform", "size": [100, 100]}, {"class": "Probe"}]}]},
  {"name": "Back", "components": [{"class": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"class": "RectTransform", "size": [600, 600]}, {"class": "Image"}], "children": [
      {"name": "Earlier", "components": [{"class": "RectTransform", "size": [300, 300]}, {"class": "Probe"}]},
      {"name": "Later", "components": [{"class": "RectTransform", "size": [200, 200]}, {"class": "Button"}]},
      {"name": "Ghost", "components": [{"class": "RectTransform", "size": [500, 500]}, {"class": "Image", "raycastTarget": false},
        {"class": "Text"}, {"class": "Quiet"}]}]}]}])";

TEST_F(Widgets, TopmostWidgetWinsByCanvasOrderThenHierarchyOrder) {
    load(kStack);
    Scene& scene = *engine->scene();
    vec2 centre(640, 360);
    EXPECT_EQ(widgetAt(scene, centre), &object("Front/Top"));  // sort order beats hierarchy order
    // Switching widgets off one at a time uncovers the next in order. Picking sees the change at
    // once, with no frame in between.
    object("Front/Top").setActive(false);
    EXPECT_EQ(widgetAt(scene, centre), &object("Back/Panel/Later"));  // later sibling over earlier
    object("Back/Panel/Later").setActive(false);
    EXPECT_EQ(widgetAt(scene, centre), &object("Back/Panel/Earlier"));  // child over parent
    // At x 840 Earlier (up to 790) and Later (up to 740) are out of reach. Ghost reaches 890, but
    // its Image is not a raycast target and neither Text nor Quiet makes it a widget, so Panel is
    // found beneath it.
    EXPECT_EQ(widgetAt(scene, {640 + 200, 360}), &object("Back/Panel"));  // Ghost takes no pointers
    // Panel is 600 wide and ends at x 940, so 960 lies outside everything.
    EXPECT_EQ(widgetAt(scene, {640 + 320, 360}), nullptr);
    object("Back").setActive(false);  // an inactive ancestor hides the whole tree
    EXPECT_EQ(widgetAt(scene, centre), nullptr);
}

// The widget on top is the one drawn last: across two canvases of one sort order, the later
// root's; within a tree, a later sibling's over anything deep in an earlier sibling.
TEST_F(Widgets, HitTestFollowsTheDrawingOrderAcrossRootsAndDepths) {
    load(R"([
      {"name": "A", "components": [{"class": "Canvas"}], "children": [
        {"name": "Deep", "components": [{"class": "RectTransform", "size": [400, 400]}], "children": [
          {"name": "Deeper", "components": [{"class": "RectTransform", "size": [300, 300]}, {"class": "Probe"}]}]},
        {"name": "Shallow", "components": [{"class": "RectTransform", "size": [100, 100]}, {"class": "Image"}]}]},
      {"name": "B", "components": [{"class": "Canvas"}], "children": [
        {"name": "Cover", "components": [{"class": "RectTransform", "size": [50, 50]}, {"class": "Button"}]}]}])");
    Scene& scene = *engine->scene();
    const vec2 centre(640, 360);
    EXPECT_EQ(widgetAt(scene, centre), &object("B/Cover"));  // the later root, at the same sort order
    get<RectTransform>("B/Cover").hidden = true;
    EXPECT_EQ(widgetAt(scene, centre), &object("A/Shallow"));  // a later sibling over a deeper earlier one
    get<RectTransform>("A/Shallow").hidden = true;
    EXPECT_EQ(widgetAt(scene, centre), &object("A/Deep/Deeper"));
    get<RectTransform>("A/Deep").hidden = true;  // a hidden ancestor hides its children from pointers
    EXPECT_EQ(widgetAt(scene, centre), nullptr);
    get<RectTransform>("A/Deep").hidden = false;
    scene.destroy(object("A/Deep/Deeper"));  // going at the end of the frame: no longer hit
    EXPECT_EQ(widgetAt(scene, centre), nullptr);
}

TEST_F(Widgets, PointerUpGoesToTheObjectThatGotTheDown) {
    load(kStack);
    Probe& top = get<Probe>("Front/Top");
    Probe& earlier = get<Probe>("Back/Panel/Earlier");
    // Later sits above Earlier and its edge reaches x 740, the very point the mouse presses below,
    // so it has to be out of the way.
    object("Back/Panel/Later").setActive(false);
    // Two pointers go down in the same frame to show that they are tracked separately by id. Top
    // spans x 590..690, so 740 misses it and lands on Earlier.
    engine->input().pointerDown(4, {640, 360});      // on Top
    engine->input().pointerDown(kMousePointer, {640 + 100, 360});  // beside Top: Earlier
    frame();
    ASSERT_EQ(top.downs.size(), 1u);
    EXPECT_EQ(top.downs[0].pointerId, 4);
    ASSERT_EQ(earlier.downs.size(), 1u);
    EXPECT_EQ(earlier.downs[0].pointerId, kMousePointer);
    // The up event carries the place of the lift, (740, 360), though it is delivered to Top, which
    // does not cover that point.
    engine->input().pointerUp(4, {640 + 100, 360});  // lifted over Earlier
    frame();
    ASSERT_EQ(top.ups.size(), 1u);
    EXPECT_EQ(top.ups[0].position, vec2(740, 360));
    EXPECT_TRUE(earlier.ups.empty());
    engine->input().pointerUp(kMousePointer, {0, 0});  // lifted over nothing
    frame();
    EXPECT_EQ(earlier.ups.size(), 1u);
    EXPECT_EQ(top.ups.size(), 1u);
}

// Icon covers the middle of the button, so a press there has to climb to the parent. Sink has no
// RectTransform and takes part through bindings alone; its two components show that a binding
// picks the component by class name.
const char* kButton = R"([{"name": "UI", "components": [{"class": "Canvas"}], "children": [
  {"name": "Go", "components": [{"class": "RectTransform", "size": [200, 100]},
    {"class": "Button", "onClick": [{"target": "Sink", "call": "Probe.Hit"}, {"target": "Sink", "call": "Probe.Take", "arg": 1.5},
                                    {"target": "Sink", "call": "Quiet.Hit"}]}],
   "children": [{"name": "Icon", "components": [{"class": "RectTransform", "size": [50, 50]}, {"class": "Image"}]}]}]},
  {"name": "Sink", "components": [{"class": "Probe"}, {"class": "Quiet"}]}])";

TEST_F(Widgets, ButtonClicksOnPressAndReleaseInsideWhileInteractable) {
    load(kButton);
    Probe& sink = get<Probe>("Sink");
    Button& button = get<Button>("UI/Go");
    tap({640, 360});  // on the icon: bubbles to the button
    EXPECT_EQ(sink.hits, 1);
    EXPECT_EQ(sink.taken, std::vector<float>{1.5f});
    EXPECT_EQ(get<Quiet>("Sink").hits, 1);
    EXPECT_TRUE(sink.downs.empty());  // the sink is not under the pointer

    // This point is inside the button (x 540..740, y 310..410) but off the icon, so the button is
    // hit directly.
    engine->input().pointerDown(0, {700, 380});
    frame();
    EXPECT_TRUE(button.pressed());
    engine->input().pointerUp(0, {1000, 380});  // released off the button
    frame();
    EXPECT_FALSE(button.pressed());
    EXPECT_EQ(sink.hits, 1);

    // Both routes are blocked, the pointer's and a direct click() from code, so the count stays at
    // 1.
    button.interactable = false;
    tap({640, 360});
    button.click();
    EXPECT_EQ(sink.hits, 1);
    EXPECT_FALSE(button.pressed());

    button.interactable = true;
    button.click();
    EXPECT_EQ(sink.hits, 2);
}

TEST_F(Widgets, BindingsReadWithClearErrorsAndPrintBack) {
    struct Case {
        const char* binding;
        const char* error;
    };
    const Case cases[] = {
        {R"("Sink")", "expected a binding"},
        {R"({"call": "Probe.Hit"})", "no \"target\""},
        {R"({"target": "Nowhere", "call": "Probe.Hit"})", "no object 'Nowhere'"},
        {R"({"target": "Sink"})", "no \"call\""},
        {R"({"target": "Sink", "call": "ProbeHit"})", "not of the form Class.handler"},
        {R"({"target": "Sink", "call": "Nope.Hit"})", "no class 'Nope'"},
        {R"({"target": "Sink", "call": "Probe.Miss"})", "class Probe has no handler 'Miss'"},
        {R"({"target": "Sink", "call": "Probe.Take", "arg": "2"})", "binding arg: expected a number"},
        {R"({"target": "Sink", "call": "Probe.Take", "args": 2})", "unknown key 'args'"},
    };
    // The scene around the binding is valid, with a Sink that has a Probe, so the binding under
    // test is the one reason for the load to fail. The first error must carry both the case's text
    // and the field name, which tells a scene's author where to look.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        bool ok = engine->loadSceneFromText(
            "Broken", std::string(R"({"objects": [{"name": "Sink", "components": [{"class": "Probe"}]},
              {"name": "B", "components": [{"class": "Button", "onClick": [)") + c.binding + "]}]}]}");
        ASSERT_FALSE(ok);
        ASSERT_FALSE(engine->lastLoadErrors().empty());
        const std::string& error = engine->lastLoadErrors()[0];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("onClick"), std::string::npos) << error;
    }
    // A good scene must still load after the run of failed ones.
    load(kButton);
    const auto& onClick = get<Button>("UI/Go").onClick;
    // The printed form is the target, the call and the fixed argument in brackets, which stay
    // empty when the binding has none.
    EXPECT_EQ(FieldTraits<Binding>::print(onClick[0]), "Sink Probe.Hit()");
    EXPECT_EQ(FieldTraits<Binding>::print(onClick[1]), "Sink Probe.Take(1.5)");
}

TEST_F(Widgets, BindingToAMissingTargetOrComponentIsLoggedAndSkipped) {
    load(kButton);
    Probe& sink = get<Probe>("Sink");
    // These are built in code, not read from a scene, so that the problems turn up at call time: a
    // target without the component, a destroyed target and a sound one, placed last to prove that
    // the first two do not stop the loop.
    std::vector<Binding> bindings(3);
    bindings[0].target = &object("UI/Go");  // has no Probe
    bindings[0].call = "Probe.Hit";
    GameObject& doomed = engine->scene()->createObject("Doomed");
    doomed.addComponent<Probe>();
    bindings[1].target = &doomed;
    bindings[1].call = "Probe.Hit";
    bindings[2].target = &object("Sink");
    bindings[2].call = "Probe.Take";
    engine->scene()->destroy(doomed);
    frame();
    // The 7 is the value passed along by the caller. The last binding has no argument of its own,
    // so Take receives it.
    invokeBindings(*engine, bindings, 7);
    EXPECT_TRUE(logged("binding UI/Go Probe.Hit(): object 'UI/Go' has no Probe; skipped"));
    EXPECT_TRUE(logged("the target object was destroyed; skipped"));
    EXPECT_EQ(sink.taken, std::vector<float>{7});  // the sound binding still runs, with the value
}

TEST_F(Widgets, SliderClampsRoundsAndCallsBindingsOnlyOnChange) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas"}], "children": [
      {"name": "Zoom", "components": [{"class": "RectTransform", "size": [500, 20]},
        {"class": "Slider", "minValue": 10, "maxValue": 60, "value": 90, "wholeNumbers": true,
         "onValueChanged": [{"target": "Sink", "call": "Probe.Take"}]}]}]},
      {"name": "Sink", "components": [{"class": "Probe"}]}])");
    Slider& slider = get<Slider>("UI/Zoom");
    Probe& sink = get<Probe>("Sink");
    EXPECT_EQ(slider.value, 60);  // the scene's value is kept inside the range
    // From 60, 33.4 rounds to 33 and calls. 33.2 is 33 again, -5 clamps to 10 and calls, and 10
    // changes nothing, so two values are recorded from four sets.
    slider.setValue(33.4f);
    slider.setValue(33.2f);  // rounds to the same whole number: no call
    slider.setValue(-5);
    slider.setValue(10);
    EXPECT_EQ(sink.taken, (std::vector<float>{33, 10}));
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0);

    // The screen rect spans x 390..890; dragging follows the pointer's x.
    sink.taken.clear();
    // The pointer is halfway along the 500 pixels, so the value is 10 + 0.5 * 50 = 35. The press
    // itself sets it, without a move.
    engine->input().pointerDown(2, {640, 360});
    frame();
    EXPECT_EQ(slider.value, 35);
    engine->input().pointerMove(2, {1200, 300});  // beyond the end, off the rect
    frame();
    EXPECT_EQ(slider.value, 60);
    // The release position counts as well: (490 - 390) / 500 = 0.2, which gives 10 + 0.2 * 50 =
    // 20.
    engine->input().pointerUp(2, {490, 300});
    frame();
    EXPECT_EQ(slider.value, 20);
    engine->input().pointerMove(2, {890, 360});  // not dragging any more
    frame();
    EXPECT_EQ(slider.value, 20);
    EXPECT_EQ(sink.taken, (std::vector<float>{35, 60, 20}));

    // The handler a scene can bind to.
    const HandlerInfo* set = slider.classInfo().handler("SetValue");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->takesFloat);
    // Calling through the handler rounds just as a direct call does: 44.6 becomes 45.
    set->invoke(slider, 44.6f);
    EXPECT_EQ(slider.value, 45);
}

TEST_F(Widgets, JoystickAxesFromThumbKeysAndPad) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas"}], "children": [
      {"name": "Stick", "components": [{"class": "RectTransform", "size": [300, 200]},
        {"class": "Joystick", "deadZone": 0.1, "handleRange": 0.5}]}]}])");
    Joystick& stick = get<Joystick>("UI/Stick");
    Input& in = engine->input();
    // Radius is half the smaller side: 100 pixels around (640, 360).
    in.pointerDown(0, {690, 380});
    frame();
    EXPECT_TRUE(stick.held());
    // The offset of (50, 20) pixels over the radius of 100 gives (0.5, 0.2). Its length, about
    // 0.54, is past the dead zone, and the value is passed on without being rescaled for that
    // zone.
    EXPECT_NEAR(stick.horizontal(), 0.5f, 1e-5f);
    EXPECT_NEAR(stick.vertical(), 0.2f, 1e-5f);
    // The thumb is drawn at the axis value times handleRange: 0.5 * 0.5.
    EXPECT_NEAR(stick.thumbOffset().x, 0.25f, 1e-5f);
    in.pointerMove(0, {640, 360 - 400});  // far below: clamped to the unit circle
    frame();
    EXPECT_NEAR(stick.horizontal(), 0, 1e-5f);
    EXPECT_NEAR(stick.vertical(), -1, 1e-5f);
    // An offset of (5, 5) over 100 has length 0.07, below the dead zone of 0.1, so both axes read
    // exactly zero.
    in.pointerMove(0, {645, 365});  // inside the dead zone
    in.setKey(Key::W, true);        // keys do not fight a finger
    frame();
    EXPECT_EQ(stick.horizontal(), 0);
    EXPECT_EQ(stick.vertical(), 0);
    in.pointerUp(0, {700, 360});
    frame();
    EXPECT_FALSE(stick.held());
    EXPECT_NEAR(stick.vertical(), 1, 1e-5f);  // W now drives it

    // W and A together make (-1, 1), which is brought back to length 1, so a diagonal is no
    // stronger than a single key.
    in.setKey(Key::A, true);
    frame();
    EXPECT_NEAR(stick.horizontal(), -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(stick.vertical(), std::sqrt(0.5f), 1e-5f);

    // W and A are still down here, yet vertical must fall to 0: the pad replaces both axes instead
    // of mixing with the keys.
    in.setAxis("Horizontal", 0.6f);  // the game pad's stick wins when moved
    frame();
    EXPECT_NEAR(stick.horizontal(), 0.6f, 1e-5f);
    EXPECT_NEAR(stick.vertical(), 0, 1e-5f);
    in.setAxis("Horizontal", 0);
    in.setKey(Key::W, false);
    in.setKey(Key::A, false);
    frame();
    EXPECT_EQ(stick.horizontal(), 0);
    EXPECT_EQ(stick.vertical(), 0);
}

TEST_F(Widgets, KeyOrPadButtonPressesItsOwnWidgetThroughThePointerPath) {
    load(R"([{"name": "UI", "components": [{"class": "Canvas"}], "children": [
      {"name": "Fire", "components": [{"class": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
        "position": [-100, 100], "size": [80, 80]}, {"class": "Probe"}, {"class": "PressWithKey", "key": "F", "padButton": "RightTrigger"}]},
      {"name": "Cover", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"class": "Image"}]},
      {"name": "Go", "components": [{"class": "RectTransform", "size": [80, 80]},
        {"class": "Button", "onClick": [{"target": "UI/Fire", "call": "Probe.Hit"}]}, {"class": "PressWithKey", "key": "Enter"}]},
      {"name": "Typo", "components": [{"class": "RectTransform"}, {"class": "Probe"}, {"class": "PressWithKey", "key": "Fire"}]}]}])");
    Probe& fire = get<Probe>("UI/Fire");
    Input& in = engine->input();
    in.setKey(Key::F, true);
    frame();
    // Pressed at its own centre even though a full-screen image lies on top of it.
    ASSERT_EQ(fire.downs.size(), 1u);
    // Key presses use pointer ids from a range of their own, so they can be told apart from
    // fingers.
    EXPECT_GE(fire.downs[0].pointerId, kSyntheticPointerBase);
    // The anchor is the bottom right corner, (1280, 0), and the offset (-100, 100) puts the centre
    // at (1180, 100).
    EXPECT_EQ(fire.downs[0].position, vec2(1180, 100));
    // Holding the key for another frame must not repeat the down or send an early up.
    frame();
    EXPECT_EQ(fire.downs.size(), 1u);
    EXPECT_TRUE(fire.ups.empty());
    in.setKey(Key::F, false);
    frame();
    ASSERT_EQ(fire.ups.size(), 1u);
    EXPECT_EQ(fire.ups[0].pointerId, fire.downs[0].pointerId);

    // Input names pad buttons with a "pad:" prefix, while the component's padButton field holds
    // the bare name.
    in.setButton("pad:RightTrigger", true);
    frame();
    EXPECT_EQ(fire.downs.size(), 2u);
    // The up arrives inside setActive itself, as no frame runs before the count is checked.
    // Without it the widget would stay held after its key stops being watched.
    object("UI/Fire").setActive(false);  // switched off while held: it lets go
    EXPECT_EQ(fire.ups.size(), 2u);

    // Fire stays switched off from here on. The button's binding still reaches its Probe, so an
    // inactive target does not stop a handler call.
    in.setKey(Key::Enter, true);
    frame();
    EXPECT_TRUE(get<Button>("UI/Go").pressed());
    in.setKey(Key::Enter, false);
    frame();
    EXPECT_EQ(fire.hits, 1);  // a key press and release is a click
    // A wrong key name does not fail the load, which succeeded above; it is reported in the log
    // with the object's path.
    EXPECT_TRUE(logged("PressWithKey on 'UI/Typo': unknown key 'Fire'"));
}

// What a renderer is given: plain shapes in drawing order, canvases by sort order, nothing of
// a hidden or switched-off widget.
TEST_F(Widgets, InterfaceIsDrawnAsShapesInCanvasOrder) {
    load(R"([
      {"name": "Top", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
        {"name": "Zoom", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "size": [400, 20]}, {"class": "Slider", "value": 0.25}]},
        {"name": "Hidden", "components": [{"class": "RectTransform"}, {"class": "Image"}], "children": [
          {"name": "Inside", "components": [{"class": "RectTransform"}, {"class": "Image"}]}]},
        {"name": "Off", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "off", "enabled": false}]}]},
      {"name": "Bottom", "components": [{"class": "Canvas"}], "children": [
        {"name": "Map", "components": [{"class": "RectTransform"}, {"class": "RawImage", "texture": "Map", "shape": "circle"}]},
        {"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "left\nright",
          "alignment": "left", "bold": true}]}]}])");
    engine->input().setScreenSize({1280, 720});
    get<RectTransform>("Top/Hidden").hidden = true;
    InterfaceDrawList list;
    std::vector<InterfaceItem> items;
    list.build(*engine, items);
    using Kind = InterfaceItem::Kind;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, Kind::Picture);  // the lower canvas first, though later in the file
    EXPECT_EQ(*items[0].picture, "Map");
    EXPECT_EQ(items[0].corner, -1);
    EXPECT_EQ(items[1].kind, Kind::Text);
    EXPECT_EQ(items[1].text, "left\nright");
    EXPECT_TRUE(items[1].bold);
    EXPECT_EQ(items[1].align, InterfaceItem::Align::Left);
    // The slider: its track, the track filled to the value, and the knob at the value.
    for (int i = 2; i < 5; ++i) EXPECT_EQ(items[std::size_t(i)].kind, Kind::Quad);
    EXPECT_EQ(items[2].fill, 1);
    EXPECT_EQ(items[3].fill, 0.25f);
    EXPECT_EQ(items[4].corner, -1);
    EXPECT_NEAR(items[4].rect.center().x, 100, 1e-3f);
    EXPECT_NEAR(items[4].rect.center().y, 10, 1e-3f);

    get<Slider>("Top/Zoom").value = 1;  // built afresh from the widgets every time
    list.build(*engine, items);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_NEAR(items[4].rect.center().x, 400, 1e-3f);
}

}  // namespace
}  // namespace ws
