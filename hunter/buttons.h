// The overlay's hold buttons and the look panel: each reacts only to the pointer notifications
// the engine delivers for its rectangle.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/input.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;

// Fire and reload: pressed from a pointer going down on it until that pointer is lifted.
class FixedButton : public Component {
public:
    bool Pressed = false;
    static void describe(Describe<FixedButton>& d);
    void onPointerDown(const PointerEvent&) override { Pressed = true; }
    void onPointerUp(const PointerEvent&) override { Pressed = false; }
};

// Calls its bindings every frame while the hold button on its object is pressed, so that
// presentation handlers (the rifle's fire and reload events) follow the same hold.
class HoldEvents : public Component {
public:
    std::vector<Binding> whileHeld;
    static void describe(Describe<HoldEvents>& d);
    void start() override { button_ = object().getComponent<FixedButton>(); }
    void update() override;

private:
    Ref<FixedButton> button_;
};

// The scope button behaves exactly like the fire button; with the setting controls.scope at
// "toggle" (for a player who cannot hold a button) one press raises the scope and the next
// lowers it, and the lift does nothing.
class ScopeFixedButton : public Component {
public:
    bool Pressed = false;
    static void describe(Describe<ScopeFixedButton>& d);
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
};

// The invisible look panel: how far the finger that went down on it moved since last frame.
// It follows that finger by its pointer id, so lifting another finger (the joystick thumb)
// never makes the view jump; the mouse uses the mouse position.
class FixedTouchField : public Component {
public:
    vec2 TouchDist{0};
    vec2 PointerOld{0};
    bool Pressed = false;
    static void describe(Describe<FixedTouchField>& d);

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void update() override;

protected:
    int PointerId = 0;
};

}  // namespace ws
