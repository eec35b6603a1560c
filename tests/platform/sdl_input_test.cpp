// Device events to engine input, without a window: SDL events are built by hand.
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"
#include "engine/platform/desktop/sdl_input.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

// Keeps a copy of each event, so tests can look at ids and positions after the frame that
// delivered them.
class PointerLog : public Component {
public:
    void onPointerDown(const PointerEvent& e) override { downs.push_back(e); }
    void onPointerUp(const PointerEvent& e) override { ups.push_back(e); }
    std::vector<PointerEvent> downs, ups;
};

SDL_Event key(SDL_Scancode code, bool down) {
    // Starting from an all-zero event leaves every field the test does not set at zero instead of
    // at a random value. The other helpers do the same.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, from 0 to 1, with y growing downward.
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the member that is filled in has to match the type. Buttons come
    // out as the left one; a test that wants another changes the event afterwards.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = value;
    return e;
}
SDL_Event padButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = Uint8(button);
    return e;
}

class DeviceInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene text names PointerLog as a class, so it has to be registered before the load.
        world.engine().registry().add<PointerLog>("PointerLog");
        // Half of a 640x360 window on each side, each with a pointer recorder; a joystick bottom left.
        world.load(R"({"objects": [{"name": "HUD", "components": [{"class": "Canvas"}], "children": [
          {"name": "Left", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [0, 0]}, {"class": "PointerLog"}]},
          {"name": "Right", "components": [{"class": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"class": "PointerLog"}]},
          {"name": "Stick", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "position": [100, 100], "size": [100, 100]},
                                           {"class": "Joystick", "keys": "WASD"}]}]}]})");
        devices.setWindowSize(640, 360, 640, 360);
    }
    PointerLog& log(std::string_view path) { return *world.object(path).getComponent<PointerLog>(); }
    test::RenderWorld world;
    // Declared after world because it takes that engine's input; members are built in this order
    // and destroyed in reverse.
    DeviceInput devices{world.engine().input()};
};

TEST_F(DeviceInputTest, TwoFingersReachTheirOwnWidgetsWithSmallIds) {
    // SDL's finger ids can be any number, while the engine hands out the lowest free one. 0.25 of
    // 640 is x = 160, in the left half; the second finger lands at x = 480, y = (1 - 0.25) * 360 =
    // 270.
    devices.handle(finger(SDL_FINGERDOWN, 7001, 0.25f, 0.5f));
    devices.handle(finger(SDL_FINGERDOWN, 42, 0.75f, 0.25f));
    world.frames(1);
    ASSERT_EQ(log("HUD/Left").downs.size(), 1u);
    ASSERT_EQ(log("HUD/Right").downs.size(), 1u);
    EXPECT_EQ(log("HUD/Left").downs[0].pointerId, 0);
    EXPECT_EQ(log("HUD/Right").downs[0].pointerId, 1);
    EXPECT_EQ(log("HUD/Right").downs[0].position, vec2(480, 270)) << "y counts from the bottom";
    ASSERT_EQ(world.engine().input().touchCount(), 2);

    devices.handle(finger(SDL_FINGERMOTION, 42, 0.8f, 0.25f));
    devices.handle(finger(SDL_FINGERUP, 7001, 0.25f, 0.5f));
    // All three events arrive before one frame. The lift frees id 0 while the other finger still
    // holds 1, so the new finger gets 0 again.
    devices.handle(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
    world.frames(1);
    EXPECT_EQ(log("HUD/Left").ups.size(), 1u);
    ASSERT_EQ(log("HUD/Left").downs.size(), 2u);
    EXPECT_EQ(log("HUD/Left").downs[1].pointerId, 0) << "a freed id is given to the next finger";
    const Touch* moved = world.engine().input().touchById(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->position, vec2(512, 270));
    // A lifted finger has no pointer any more, which is reported as -1.
    EXPECT_EQ(devices.pointerOfFinger(7001), -1);
}

TEST_F(DeviceInputTest, MouseIsPointerMinusOneAndTouchCopiesAreIgnored) {
    devices.setWindowSize(640, 360, 1280, 720);  // high-DPI: two pixels per point
    // Mouse events come in window points and are doubled to pixels, then y is flipped: (500, 60)
    // becomes (1000, 720 - 120 = 600).
    devices.handle(mouse(SDL_MOUSEBUTTONDOWN, 500, 60));
    // SDL marks mouse events it makes up from touches with this id. Taken as real, this one would
    // press the left widget as well.
    devices.handle(mouse(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_TOUCH_MOUSEID));
    world.frames(1);
    ASSERT_EQ(log("HUD/Right").downs.size(), 1u);
    EXPECT_EQ(log("HUD/Right").downs[0].pointerId, kMousePointer);
    EXPECT_EQ(log("HUD/Right").downs[0].position, vec2(1000, 600));
    EXPECT_TRUE(log("HUD/Left").downs.empty());
    EXPECT_EQ(world.engine().input().screenSize(), vec2(1280, 720));
    // This is pixel (200, 120), over the left half, yet the release still belongs to the right
    // widget.
    devices.handle(mouse(SDL_MOUSEMOTION, 100, 300));
    devices.handle(mouse(SDL_MOUSEBUTTONUP, 100, 300));
    world.frames(1);
    EXPECT_EQ(world.engine().input().mousePosition(), vec2(200, 120));
    EXPECT_EQ(log("HUD/Right").ups.size(), 1u) << "the up goes to the widget the press went to";
}

TEST_F(DeviceInputTest, CapturedMouseGivesRelativeMotionButtonsAndWheelAndPressesNoWidget) {
    devices.setWindowSize(640, 360, 1280, 720);
    Input& in = world.engine().input();
    in.setPointerCaptured(true);
    SDL_Event move = mouse(SDL_MOUSEMOTION, 0, 0);
    // Captured motion is scaled and flipped like a position: (5, 3) in points becomes (10, -6) in
    // pixels.
    move.motion.xrel = 5, move.motion.yrel = 3;  // SDL's y grows downward
    devices.handle(move);
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 500, 60);
    right.button.button = SDL_BUTTON_RIGHT;
    devices.handle(right);
    // Lies over the right widget, so only the capture keeps it from being pressed.
    devices.handle(mouse(SDL_MOUSEBUTTONDOWN, 500, 60));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    devices.handle(wheel);
    world.frames(1);
    EXPECT_EQ(in.mouseDelta(), vec2(10, -6)) << "pixels, y up";
    EXPECT_TRUE(in.mouseButton(MouseButton::Left));
    EXPECT_TRUE(in.mouseButton(MouseButton::Right));
    EXPECT_EQ(in.mouseWheel(), 1.0f);
    EXPECT_TRUE(log("HUD/Right").downs.empty());

    // The same touch that ends the capture is also delivered to the widget under it.
    devices.handle(finger(SDL_FINGERDOWN, 3, 0.75f, 0.5f));
    world.frames(1);
    EXPECT_FALSE(in.pointerCaptured()) << "a touch releases the capture";
    EXPECT_EQ(log("HUD/Right").downs.size(), 1u);
}

TEST_F(DeviceInputTest, KeysAndPadDriveAxesButtonsAndTheJoystick) {
    Input& in = world.engine().input();
    auto& stick = *world.object("HUD/Stick").getComponent<Joystick>();
    devices.handle(key(SDL_SCANCODE_W, true));
    devices.handle(key(SDL_SCANCODE_SPACE, true));
    world.frames(2);
    EXPECT_TRUE(in.key(Key::W));
    EXPECT_FLOAT_EQ(stick.vertical(), 1) << "W pushes the joystick forward";
    EXPECT_TRUE(in.key(Key::Space));
    devices.handle(key(SDL_SCANCODE_W, false));
    devices.handle(key(SDL_SCANCODE_SPACE, false));
    world.frames(2);
    EXPECT_FLOAT_EQ(stick.vertical(), 0);
    EXPECT_FALSE(in.key(Key::Space));

    // SDL reports stick up as negative, so the sign is turned. The lowest value is one further
    // from zero than the highest, yet the axis must still read exactly 1.
    devices.handle(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    // 3000 / 32767 is about 0.09, below the dead zone of 0.15, so it reads as zero.
    devices.handle(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000));  // inside the dead zone
    devices.handle(padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    devices.handle(padAxis(SDL_CONTROLLER_AXIS_RIGHTY, 16384));
    // SDL sends triggers as axes, but the engine also offers them as buttons once pulled far
    // enough.
    devices.handle(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    devices.handle(padButton(SDL_CONTROLLER_BUTTON_A, true));
    devices.handle(padButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true));
    world.frames(1);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1) << "stick up is forward";
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(in.axis("LookX"), 1);
    // Half deflection is rescaled from the edge of the dead zone, (0.5 - 0.15) / 0.85 = 0.41, so
    // values start at 0 there and still reach 1 at full travel. It is negative because the stick
    // points down.
    EXPECT_NEAR(in.axis("LookY"), -(0.5f - 0.15f) / 0.85f, 1e-3f);
    EXPECT_TRUE(in.button("pad:RightTrigger"));
    EXPECT_TRUE(in.padButton(PadButton::A));
    EXPECT_TRUE(in.button("pad:A"));
    EXPECT_FALSE(in.button("Jump")) << "what A does is the action map's business";
    EXPECT_TRUE(in.button("pad:LeftShoulder"));

    // Covers the ends of the digit row on purpose of order: SDL places 0 after 9, so a plain
    // offset counted from 0 would give wrong keys.
    for (auto [code, expected] : {std::pair{SDL_SCANCODE_F11, Key::F11}, {SDL_SCANCODE_0, Key::Num0}, {SDL_SCANCODE_9, Key::Num9},
                                  {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_UP, Key::Up}, {SDL_SCANCODE_Z, Key::Z}})
        EXPECT_EQ(keyFromScancode(code), expected) << keyName(expected);
}

TEST_F(DeviceInputTest, CloseRequestsEndTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // handle returns false only to ask for the loop to end. Quitting and closing the window both
    // do so, while an ordinary key press returns true.
    EXPECT_FALSE(devices.handle(quit));
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_FALSE(devices.handle(close));
    EXPECT_TRUE(devices.handle(key(SDL_SCANCODE_A, true)));
}

}  // namespace
}  // namespace ws
