// Input as the devices report it: keys, game-pad buttons and sticks, mouse buttons, motion and
// wheel, and pointers (the mouse and fingers), with the sink that takes them. The window's event
// pump feeds a sink; the engine's frame input is one, and applies what it took at the start of
// the next frame. Names of keys and buttons are the ones content files and scripts use.
#pragma once

#include <string_view>

#include <glm/vec2.hpp>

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

// The game pad's sticks as named axes, -1..1 past the dead zone: the left stick walks, the
// right one looks.
inline constexpr std::string_view kAxisHorizontal = "Horizontal", kAxisVertical = "Vertical", kAxisLookX = "LookX",
                                  kAxisLookY = "LookY";

// Takes device input as it happens. Positions are screen pixels from the bottom-left.
class InputSink {
public:
    virtual ~InputSink() = default;
    // `pixelsPerPoint`: how many of those pixels make one point of the window (a CSS pixel).
    virtual void setScreenSize(glm::vec2 pixels, float pixelsPerPoint = 1) = 0;
    virtual void setKey(Key key, bool held) = 0;
    virtual void setPadButton(PadButton button, bool held) = 0;
    virtual void setAxis(std::string_view name, float value) = 0;
    // While the pointer is captured (mouse look) the mouse reports motion and buttons instead
    // of a place; the window asks the system for the capture the game wants.
    virtual bool pointerCaptured() const = 0;
    virtual void setPointerCaptured(bool captured) = 0;
    virtual void mousePress(MouseButton button, bool down) = 0;
    virtual void addMouseMotion(glm::vec2 pixels) = 0;
    virtual void addMouseWheel(float steps) = 0;
    virtual void pointerDown(int pointerId, glm::vec2 position) = 0;
    virtual void pointerMove(int pointerId, glm::vec2 position) = 0;
    virtual void pointerUp(int pointerId, glm::vec2 position) = 0;
};

}  // namespace ws
