/*
 * Maps keys, pad buttons and mouse buttons to their names and back, with one table per enum
 * indexed by the enumerator's value. Names must match exactly, case included. A name that is not
 * found comes back as Key::Unknown or as the enum's Count, so a caller tests the result instead of
 * handling an error.
 */
#include "engine/platform/input_events.h"

#include <array>

namespace ws {

namespace {

// Entries must stand in the order of Key: keyName(Key::B) reads index 2. A name too many fails to
// compile, but one too few leaves an empty name at the end.
constexpr std::array<std::string_view, int(Key::Count)> kKeyNames = {
    "Unknown",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
    "Space", "Enter", "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "Up", "Down", "Left", "Right",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

constexpr std::array<std::string_view, int(PadButton::Count)> kPadNames = {
    "A", "B", "X", "Y", "LeftShoulder", "RightShoulder", "LeftTrigger", "RightTrigger", "Start", "Back",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
};
constexpr std::array<std::string_view, int(MouseButton::Count)> kMouseNames = {"Left", "Right", "Middle"};

}  // namespace

Key keyFromName(std::string_view name) {
    // Starts past "Unknown", which the return below covers anyway.
    for (int i = 1; i < int(Key::Count); ++i)
        if (kKeyNames[std::size_t(i)] == name) return Key(i);
    return Key::Unknown;
}

std::string_view keyName(Key key) {
    int i = int(key);
    if (i < 0 || i >= int(Key::Count)) return kKeyNames[0];
    return kKeyNames[std::size_t(i)];
}

PadButton padButtonFromName(std::string_view name) {
    for (int i = 0; i < int(PadButton::Count); ++i)
        if (kPadNames[std::size_t(i)] == name) return PadButton(i);
    return PadButton::Count;
}

std::string_view padButtonName(PadButton button) {
    // Count reads as "None", which the table does not hold, so padButtonFromName turns it back
    // into Count.
    return button < PadButton::Count ? kPadNames[std::size_t(button)] : std::string_view("None");
}

MouseButton mouseButtonFromName(std::string_view name) {
    for (int i = 0; i < int(MouseButton::Count); ++i)
        if (kMouseNames[std::size_t(i)] == name) return MouseButton(i);
    return MouseButton::Count;
}

std::string_view mouseButtonName(MouseButton button) {
    return button < MouseButton::Count ? kMouseNames[std::size_t(button)] : std::string_view("None");
}

}  // namespace ws
