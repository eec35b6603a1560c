/*
 * Switches the hunter between normal movement and a slow, lowered stalk. start records the level's
 * speeds and eye height, Toggle flips the state and calls apply for speeds and label, and update
 * moves the eye there gradually.
 */
#include "hunter/stalk.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/catalogue.h"
#include "hunter/controls.h"

namespace ws {

void Stalk::describe(Describe<Stalk>& d) {
    d.field("stalkSpeed", &Stalk::stalkSpeed)
        .field("eyeDrop", &Stalk::eyeDrop)
        .field("eye", &Stalk::eye)
        .field("label", &Stalk::label)
        .field("stalking", &Stalk::stalking);
    d.handler("Toggle", &Stalk::Toggle);
}

// The originals are recorded before apply, so a scene that starts out stalking still has speeds to
// go back to.
void Stalk::start() {
    controller_ = object().getComponent<SC_FPSController>();
    if (SC_FPSController* c = controller_.get()) walking_ = c->walkingSpeed, running_ = c->runningSpeed;
    if (GameObject* e = eye.get()) eyeHeight_ = e->transform.localPosition().y;
    apply();
}

void Stalk::Toggle() {
    stalking = !stalking;
    apply();
}

// The speeds change at once; the eye sinks and rises over a moment in update.
void Stalk::apply() {
    if (SC_FPSController* c = controller_.get()) {
        if (stalking) {
            // Recorded only on the way in; a second apply while stalking would otherwise save the
            // reduced speeds as the normal ones.
            if (!applied_) walking_ = c->walkingSpeed, running_ = c->runningSpeed;
            // Stalking never speeds anyone up: a walking speed of 1.5 under a stalk speed of 2
            // stays 1.5.
            c->walkingSpeed = std::min(stalkSpeed, walking_);
            c->runningSpeed = std::min(stalkSpeed, running_);
        } else if (applied_) {
            c->walkingSpeed = walking_;
            c->runningSpeed = running_;
        }
    }
    applied_ = stalking;
    if (Text* t = label.get()) t->text = stalking ? N_("STAND") : N_("STALK");
}

void Stalk::update() {
    const float target = stalking ? eyeDrop : 0;
    // Exact comparison works because min and max below land precisely on the target.
    if (drop_ == target) return;
    // Unscaled time keeps the eye's pace independent of the game's time scale; a drop of 0.5 takes
    // 0.2 s.
    const float step = 2.5f * engine().unscaledDeltaTime();
    drop_ = drop_ < target ? std::min(target, drop_ + step) : std::max(target, drop_ - step);
    if (GameObject* e = eye.get()) {
        vec3 at = e->transform.localPosition();
        at.y = eyeHeight_ - drop_;
        e->transform.setLocalPosition(at);
    }
}

void registerStalk(Registry& registry) { registry.add<Stalk>("Stalk"); }

}  // namespace ws
