// Input state for one frame: held keys, the touch list, the mouse, named buttons and axes.
//
// Front ends (the window, the script driver) feed events; the engine applies them at the
// start of a frame and delivers pointer down/up to the widget under the pointer.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace ws {

enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    Up, Down, Left, Right,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// "Space", "F", "LeftShift", "W", "Num1", "Up", "F11" ...; Key::Unknown for anything else.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

// Game-pad buttons by position (Xbox names); the triggers count as held past half way.
enum class PadButton {
    A, B, X, Y, LeftShoulder, RightShoulder, LeftTrigger, RightTrigger, Start, Back,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};
// "A", "RightTrigger", "DPadUp" ...; PadButton::Count for anything else.
PadButton padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);

enum class MouseButton { Left, Right, Middle, Count };
// "Left", "Right", "Middle"; MouseButton::Count for anything else.
MouseButton mouseButtonFromName(std::string_view name);
std::string_view mouseButtonName(MouseButton button);

// The mouse is pointer -1; touches use their finger ids (0, 1, ...); keys and pad buttons
// that press on-screen controls use ids from kSyntheticPointerBase up.
inline constexpr int kMousePointer = -1;
inline constexpr int kSyntheticPointerBase = 1000;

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

class Input {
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

    // Named buttons ("Jump") and axes ("Horizontal", "Vertical", "LookX", "LookY", -1..1).
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    float axis(std::string_view name) const;

    vec2 screenSize() const { return screen_; }

    bool padButton(PadButton b) const { return b < PadButton::Count && pad_[int(b)]; }
    bool padButtonDown(PadButton b) const { return padButton(b) && !prevPad_[int(b)]; }

    // --- the captured pointer (desktop mouse look) ---
    // While captured the mouse has no place on screen: it reports motion, its buttons and
    // its wheel, and presses no widget. A touch releases the capture.
    bool pointerCaptured() const { return captured_; }
    void setPointerCaptured(bool captured);
    // This frame's motion in pixels (y up) and wheel steps (up positive), while captured.
    vec2 mouseDelta() const { return mouseDelta_; }
    float mouseWheel() const { return wheel_; }
    bool mouseButton(MouseButton b) const { return b < MouseButton::Count && mouseButtons_[int(b)]; }
    bool mouseButtonDown(MouseButton b) const { return mouseButton(b) && !prevMouseButtons_[int(b)]; }

    // --- fed by front ends; pointer events queue until the next frame's input step ---
    // A press that begins and ends between two frames still counts: the key or button reads
    // as held for one frame, and a pointer that goes down and up is down for one frame and
    // up at the next, so every press is seen once however low the frame rate.
    void setKey(Key k, bool held) {
        pendingKeys_[int(k)] = held;
        if (held) latchedKeys_[int(k)] = true;
    }
    void setButton(std::string_view name, bool held);
    void setAxis(std::string_view name, float value);
    void setScreenSize(vec2 size) { screen_ = size; }
    void setPadButton(PadButton b, bool held);
    // A mouse button: while captured it is a button; otherwise the left one is the mouse
    // pointer going down or up where the mouse is.
    void mousePress(MouseButton b, bool down);
    void addMouseMotion(vec2 delta) { pendingMouseDelta_ += delta; }
    void addMouseWheel(float steps) { pendingWheel_ += steps; }
    void pointerDown(int pointerId, vec2 position);
    void pointerMove(int pointerId, vec2 position);
    void pointerUp(int pointerId, vec2 position);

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
    std::unordered_map<int, vec2> synthetic_;
};

}  // namespace ws
