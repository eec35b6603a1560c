/*
 * Turns pointer notifications into state that other components can poll: pressed flags and a
 * per-frame drag distance. Presses and lifts arrive as callbacks between updates, while update()
 * fires the held bindings and measures the drag.
 */
#include "hunter/buttons.h"

#include "engine/core/engine.h"

namespace ws {

void FixedButton::describe(Describe<FixedButton>& d) { d.field("Pressed", &FixedButton::Pressed); }
void ScopeFixedButton::describe(Describe<ScopeFixedButton>& d) { d.field("Pressed", &ScopeFixedButton::Pressed); }

void ScopeFixedButton::onPointerDown(const PointerEvent&) {
    Pressed = engine().settings().values().scopeButton == "toggle" ? !Pressed : true;
}

void ScopeFixedButton::onPointerUp(const PointerEvent&) {
    // In toggle mode the lift must leave Pressed alone, or the scope would drop as soon as the
    // finger left the button.
    if (engine().settings().values().scopeButton != "toggle") Pressed = false;
}

void HoldEvents::describe(Describe<HoldEvents>& d) { d.field("whileHeld", &HoldEvents::whileHeld); }

void HoldEvents::update() {
    if (button_ && button_->Pressed) invokeBindings(engine(), whileHeld);
}

void FixedTouchField::describe(Describe<FixedTouchField>& d) {
    d.field("TouchDist", &FixedTouchField::TouchDist).field("PointerOld", &FixedTouchField::PointerOld).field("Pressed", &FixedTouchField::Pressed);
}

void FixedTouchField::onPointerDown(const PointerEvent& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
}

void FixedTouchField::onPointerUp(const PointerEvent& e) {
    if (e.pointerId == PointerId) Pressed = false;
}

void FixedTouchField::update() {
    if (!Pressed) {
        TouchDist = vec2(0);
        return;
    }
    const Input& input = engine().input();
    vec2 position = PointerOld;  // stays put when that pointer is no longer down
    input.pointerPosition(PointerId, position);
    // A finger going from x = 100 to 112 between updates gives 12; PointerOld then becomes 112, so
    // a resting finger gives 0 next frame.
    TouchDist = position - PointerOld;
    PointerOld = position;
}

}  // namespace ws
