// Input state for one frame: held keys, the touch list, the mouse, game-pad buttons, named
// buttons and axes.
//
// Front ends (the window's event pump through the platform's input sink, the script driver)
// feed events; the engine applies them at the start of a frame and delivers pointer down/up to
// the widget under the pointer. What a key or button means is an action (actions.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/input_events.h"

namespace ws {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    vec2 position{0};       // screen pixels, origin bottom-left
    vec2 deltaPosition{0};  // since last frame
    TouchPhase phase = TouchPhase::Began;
};

struct PointerEvent {
    int pointerId = kMousePointer;
    vec2 position{0};
};

class Input : public InputSink {
public:
    Input();
    // --- read by components ---
    bool key(Key k) const { return keys_[int(k)]; }
    bool keyDown(Key k) const { return keys_[int(k)] && !prevKeys_[int(k)]; }  // this frame
    bool keyUp(Key k) const { return !keys_[int(k)] && prevKeys_[int(k)]; }

    // Touches held this frame, in the order they went down (mouse not included).
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return int(touches_.size()); }
    const Touch* touchById(int fingerId) const;

    vec2 mousePosition() const { return mouse_; }
    // Where a held pointer is (the mouse, a touch, or a key or stick pressing a control);
    // false when that pointer is not down.
    bool pointerPosition(int pointerId, vec2& out) const;
    bool mouseHeld() const { return mouseHeld_; }

    // Named buttons that a front end holds by name (the driver's `button down Jump`; an
    // action counts the button of its own name), "pad:A" ... for game-pad buttons, and axes
    // ("Horizontal", "Vertical", "LookX", "LookY", -1..1).
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    float axis(std::string_view name) const;

    vec2 screenSize() const { return screen_; }
    // Screen pixels per point of the window (a CSS pixel in a browser): 3 on many phones, 1 on
    // most desktops. Sizes a player reads, like the smallest text, are in points.
    float pixelsPerPoint() const { return pixelsPerPoint_; }

    bool padButton(PadButton b) const { return b < PadButton::Count && pad_[int(b)]; }
    bool padButtonDown(PadButton b) const { return padButton(b) && !prevPad_[int(b)]; }

    // --- the captured pointer (desktop mouse look) ---
    // While captured the mouse has no place on screen: it reports motion, its buttons and
    // its wheel, and presses no widget. A touch releases the capture.
    bool pointerCaptured() const override { return captured_; }
    void setPointerCaptured(bool captured) override;
    // This frame's motion in pixels (y up) and wheel steps (up positive), while captured.
    vec2 mouseDelta() const { return mouseDelta_; }
    float mouseWheel() const { return wheel_; }
    bool mouseButton(MouseButton b) const { return b < MouseButton::Count && mouseButtons_[int(b)]; }
    bool mouseButtonDown(MouseButton b) const { return mouseButton(b) && !prevMouseButtons_[int(b)]; }

    // --- fed by front ends; pointer events queue until the next frame's input step ---
    // A press that begins and ends between two frames still counts: the key or button reads
    // as held for one frame, and a pointer that goes down and up is down for one frame and
    // up at the next, so every press is seen once however low the frame rate.
    void setKey(Key k, bool held) override {
        if (k <= Key::Unknown || k >= Key::Count) return;
        pendingKeys_[int(k)] = held;
        if (held) latchedKeys_[int(k)] = true;
    }
    // "pad:A" ... hold game-pad buttons; any other name is a named button.
    void setButton(std::string_view name, bool held);
    void setAxis(std::string_view name, float value) override;
    void setScreenSize(vec2 size, float pixelsPerPoint = 1) override {
        screen_ = size;
        pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    }
    void setPadButton(PadButton b, bool held) override;
    // A mouse button: while captured it is a button; otherwise the left one is the mouse
    // pointer going down or up where the mouse is.
    void mousePress(MouseButton b, bool down) override;
    void addMouseMotion(vec2 delta) override { pendingMouseDelta_ += delta; }
    void addMouseWheel(float steps) override { pendingWheel_ += steps; }
    void pointerDown(int pointerId, vec2 position) override;
    void pointerMove(int pointerId, vec2 position) override;
    void pointerUp(int pointerId, vec2 position) override;

    // --- engine side ---
    struct QueuedPointer {
        enum Kind { Down, Move, Up } kind;
        PointerEvent event;
    };
    // Applies queued events to the frame state; returns downs and ups in arrival order (valid
    // until the next call: the buffers are kept, so steady frames allocate nothing).
    const std::vector<QueuedPointer>& beginFrame();

private:
    bool keys_[int(Key::Count)]{};
    bool prevKeys_[int(Key::Count)]{};
    bool pendingKeys_[int(Key::Count)]{};
    bool latchedKeys_[int(Key::Count)]{};  // went down since the last frame
    std::vector<Touch> touches_;
    vec2 mouse_{0};
    vec2 latestMouse_{0};  // where the last queued mouse event put it
    bool mouseHeld_ = false;
    vec2 screen_{1280, 720};
    float pixelsPerPoint_ = 1;
    bool pad_[int(PadButton::Count)]{}, prevPad_[int(PadButton::Count)]{}, pendingPad_[int(PadButton::Count)]{};
    bool latchedPad_[int(PadButton::Count)]{};  // went down since the last frame
    bool captured_ = false;
    vec2 mouseDelta_{0}, pendingMouseDelta_{0};
    float wheel_ = 0, pendingWheel_ = 0;
    bool mouseButtons_[int(MouseButton::Count)]{}, prevMouseButtons_[int(MouseButton::Count)]{},
        pendingMouseButtons_[int(MouseButton::Count)]{}, latchedMouseButtons_[int(MouseButton::Count)]{};
    // Looked up by string_view without building a string: components ask every frame.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using ByName = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;
    ByName<bool> buttons_, prevButtons_, pendingButtons_;
    std::vector<std::string> latchedButtons_;  // went down since the last frame
    ByName<float> axes_;
    std::vector<QueuedPointer> queue_;
    std::vector<QueuedPointer> deferred_;  // the ends of presses that began in the same frame
    // Scratch of beginFrame, kept so that steady frames allocate nothing.
    std::vector<QueuedPointer> batch_, delivered_;
    std::vector<int> downNow_, heldBack_;
    std::vector<vec2> startOfFrame_;
    std::vector<bool> beganNow_;
    // Held by keys and sticks, a handful at most: a list that keeps its room, since a key press
    // on a control must not allocate.
    std::vector<std::pair<int, vec2>> synthetic_;
};

}  // namespace ws
