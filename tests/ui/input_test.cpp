// Frame input: key names, the touch list, the mouse and the order of pointer events.
#include <gtest/gtest.h>

#include "engine/ui/input.h"

namespace ws {
namespace {

using Q = Input::QueuedPointer;

TEST(KeyNames, EveryKeyRoundTripsAndUnknownNamesAreUnknown) {
    // Counting starts at 1, so the value 0 is left out of the round trip; the table below checks
    // that the name "Unknown" maps to Key::Unknown.
    for (int i = 1; i < int(Key::Count); ++i) {
        Key k = Key(i);
        SCOPED_TRACE(std::string(keyName(k)));
        EXPECT_EQ(keyFromName(keyName(k)), k);
    }
    struct Case {
        const char* name;
        Key key;
    };
    // Names match by exact case, so "a" and "space" are unknown although "A" and "Space" are keys.
    const Case cases[] = {
        {"A", Key::A},       {"Z", Key::Z},         {"Num0", Key::Num0},   {"Num9", Key::Num9},
        {"Space", Key::Space}, {"LeftShift", Key::LeftShift}, {"RightAlt", Key::RightAlt},
        {"Up", Key::Up},     {"F1", Key::F1},       {"F12", Key::F12},     {"Escape", Key::Escape},
        {"a", Key::Unknown}, {"space", Key::Unknown}, {"F13", Key::Unknown}, {"", Key::Unknown},
        {"Unknown", Key::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(keyFromName(c.name), c.key) << c.name;
}

TEST(Input, KeysAndButtonsChangeAtFrameStartWithDownAndUpForOneFrame) {
    Input in;
    in.setKey(Key::W, true);
    in.setButton("pad:A", true);
    EXPECT_FALSE(in.key(Key::W));  // not before the frame applies it
    in.beginFrame();
    EXPECT_TRUE(in.key(Key::W));
    EXPECT_TRUE(in.keyDown(Key::W));
    EXPECT_TRUE(in.button("pad:A"));
    EXPECT_TRUE(in.buttonDown("pad:A"));
    in.beginFrame();
    EXPECT_TRUE(in.key(Key::W));
    EXPECT_FALSE(in.keyDown(Key::W));
    EXPECT_FALSE(in.buttonDown("pad:A"));
    in.setKey(Key::W, false);
    in.beginFrame();
    EXPECT_TRUE(in.keyUp(Key::W));
    in.setKey(Key::Space, true);  // a key holds no named button: actions give keys their meaning
    in.setButton("Jump", true);
    in.beginFrame();
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_TRUE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.button("Space"));
    in.setButton("Jump", false);
    in.beginFrame();
    EXPECT_FALSE(in.button("Jump"));
    in.setAxis("Horizontal", 3);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 0);
}

TEST(Input, TouchListKeepsOrderPhasesAndDeltasAndLeavesTheMouseOut) {
    Input in;
    in.pointerDown(3, {100, 100});
    in.pointerDown(kMousePointer, {50, 60});
    in.pointerDown(0, {200, 200});
    auto events = in.beginFrame();
    // The mouse press is one of the three events but gets no touch entry, hence two touches, in
    // the order the fingers went down and not by finger id.
    ASSERT_EQ(events.size(), 3u);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touches()[0].fingerId, 3);
    EXPECT_EQ(in.touches()[1].fingerId, 0);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(in.touches()[0].deltaPosition, vec2(0));
    EXPECT_TRUE(in.mouseHeld());
    EXPECT_EQ(in.mousePosition(), vec2(50, 60));
    EXPECT_EQ(in.touchById(kMousePointer), nullptr);

    in.pointerMove(3, {110, 95});
    in.pointerMove(3, {120, 90});  // two moves in a frame add up
    events = in.beginFrame();
    // Both moves still arrive as separate events; only the touch entry sums them, from (100, 100)
    // to (120, 90), giving (20, -10).
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(in.touchById(3)->phase, TouchPhase::Moved);
    EXPECT_EQ(in.touchById(3)->deltaPosition, vec2(20, -10));
    EXPECT_EQ(in.touchById(0)->phase, TouchPhase::Stationary);

    // The finger lifts where it last moved to, so the Ended entry has no movement. The entry stays
    // for this one frame so that code polling the list can see the end.
    in.pointerUp(3, {120, 90});
    in.beginFrame();
    EXPECT_EQ(in.touchById(3)->phase, TouchPhase::Ended);
    EXPECT_EQ(in.touchById(3)->deltaPosition, vec2(0));
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);  // an ended touch is gone the frame after
    EXPECT_EQ(in.touches()[0].fingerId, 0);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
}

// A tap that begins and ends between two frames is down for one frame and up at the next, so a
// hold button polled once a frame still sees it; other pointers are not held back.
TEST(Input, TapWithinOneFrameIsDownForOneFrameThenUp) {
    Input in;
    in.pointerDown(1, {10, 10});
    in.pointerDown(kMousePointer, {5, 5});
    // Finger 1's end lands in the same frame as its start, so it waits for the next beginFrame.
    // Its later press at (30, 30) must wait too, or a second Down would come before the Up.
    in.pointerUp(1, {12, 10});
    in.pointerDown(2, {40, 40});
    in.pointerUp(kMousePointer, {6, 5});
    in.pointerDown(1, {30, 30});  // the same finger again, after its held-back end
    auto events = in.beginFrame();
    // Of the six queued events only the first Downs come out now; finger 2 passes although it was
    // queued after the held-back Up.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event.pointerId, 1);
    EXPECT_EQ(events[1].event.pointerId, kMousePointer);
    EXPECT_EQ(events[2].event.pointerId, 2);
    for (auto& e : events) EXPECT_EQ(e.kind, Q::Down);
    EXPECT_TRUE(in.mouseHeld());
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touchById(1)->phase, TouchPhase::Began);

    // The held-back three follow in the order they were queued: Up of 1, Up of the mouse, Down of
    // 1.
    events = in.beginFrame();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Q::Up);
    EXPECT_EQ(events[0].event.position, vec2(12, 10));
    EXPECT_EQ(events[1].kind, Q::Up);
    EXPECT_EQ(events[1].event.pointerId, kMousePointer);
    EXPECT_EQ(events[2].kind, Q::Down);  // the second press of finger 1
    EXPECT_FALSE(in.mouseHeld());
    // Finger 1's Up and new Down fall in the same frame, so looking it up gives the new touch at
    // its new position and not the ended one.
    EXPECT_EQ(in.touchById(1)->phase, TouchPhase::Began);
    EXPECT_EQ(in.touchById(1)->position, vec2(30, 30));
    EXPECT_TRUE(in.beginFrame().empty());
}

TEST(Input, KeyAndButtonTappedBetweenFramesAreHeldForOneFrame) {
    Input in;
    in.setKey(Key::Escape, true);
    in.setKey(Key::Escape, false);
    in.setButton("Start", true);
    in.setButton("Start", false);
    in.setPadButton(PadButton::B, true);
    in.setPadButton(PadButton::B, false);
    // Right presses count only while the mouse is captured, so capture has to come first.
    in.setPointerCaptured(true);
    in.mousePress(MouseButton::Right, true);
    in.mousePress(MouseButton::Right, false);
    in.beginFrame();
    EXPECT_TRUE(in.keyDown(Key::Escape));
    EXPECT_TRUE(in.buttonDown("Start"));
    EXPECT_TRUE(in.padButtonDown(PadButton::B));
    EXPECT_TRUE(in.mouseButtonDown(MouseButton::Right));
    in.beginFrame();
    EXPECT_TRUE(in.keyUp(Key::Escape));
    EXPECT_FALSE(in.button("Start"));
    EXPECT_FALSE(in.padButton(PadButton::B));
    EXPECT_FALSE(in.mouseButton(MouseButton::Right));
    // Released and pressed again between frames: still held, no extra press.
    in.setKey(Key::F, true);
    in.beginFrame();
    in.setKey(Key::F, false);
    in.setKey(Key::F, true);
    in.beginFrame();
    EXPECT_TRUE(in.key(Key::F));
    EXPECT_FALSE(in.keyDown(Key::F));
}

TEST(Input, CapturedMouseMovesAndPressesButtonsInsteadOfAPointer) {
    Input in;
    in.pointerMove(kMousePointer, {100, 100});
    in.mousePress(MouseButton::Left, true);  // on a control: the mouse pointer goes down
    auto events = in.beginFrame();
    // The move and the press make two events. mousePress carries no position, so the Down takes
    // the one from the last pointerMove.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Q::Down);
    EXPECT_EQ(events[1].event.position, vec2(100, 100));

    in.setPointerCaptured(true);  // the held pointer lets go, so no control stays pressed
    in.mousePress(MouseButton::Left, false);
    in.mousePress(MouseButton::Right, true);
    in.addMouseMotion({3, -2});
    in.addMouseMotion({1, 0});
    in.addMouseWheel(2);
    events = in.beginFrame();
    // The single event is the Up caused by capturing. The Left release, the Right press, the
    // motion and the wheel add no pointer events while captured.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Q::Up);
    EXPECT_FALSE(in.mouseHeld());
    EXPECT_TRUE(in.mouseButton(MouseButton::Right));
    EXPECT_TRUE(in.mouseButtonDown(MouseButton::Right));
    EXPECT_FALSE(in.mouseButton(MouseButton::Left));
    EXPECT_EQ(in.mouseDelta(), vec2(4, -2));
    EXPECT_EQ(in.mouseWheel(), 2.0f);
    in.beginFrame();
    EXPECT_EQ(in.mouseDelta(), vec2(0)) << "motion counts for the frame it arrived in";
    EXPECT_EQ(in.mouseWheel(), 0.0f);
    EXPECT_TRUE(in.mouseButton(MouseButton::Right));
    EXPECT_FALSE(in.mouseButtonDown(MouseButton::Right));

    // A finger on the screen hands the game back to touch.
    in.pointerDown(0, {10, 10});
    in.beginFrame();
    EXPECT_FALSE(in.pointerCaptured());
    in.mousePress(MouseButton::Right, true);  // not captured: the right button presses nothing
    EXPECT_TRUE(in.beginFrame().empty());
}

TEST(Input, PadButtonsByNameAndThroughTheirNamedInput) {
    for (int i = 0; i < int(PadButton::Count); ++i) EXPECT_EQ(padButtonFromName(padButtonName(PadButton(i))), PadButton(i));
    // PadButton::Count doubles as the answer for an unknown name; names are case-sensitive, so "a"
    // finds nothing.
    EXPECT_EQ(padButtonFromName("a"), PadButton::Count);
    Input in;
    in.setButton("pad:Start", true);
    in.setPadButton(PadButton::DPadUp, true);
    in.beginFrame();
    // Start was set by name only, yet it reads as a pad button too, so a "pad:" name reaches the
    // enum query as well.
    EXPECT_TRUE(in.padButton(PadButton::Start));
    EXPECT_TRUE(in.padButtonDown(PadButton::DPadUp));
    EXPECT_TRUE(in.button("pad:Start"));
}

}  // namespace
}  // namespace ws
