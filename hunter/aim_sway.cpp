#include "hunter/aim_sway.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "hunter/buttons.h"

namespace ws {

void AimSway::describe(Describe<AimSway>& d) {
    d.field("steadyButton", &AimSway::steadyButton)
        .field("amplitude", &AimSway::amplitude)
        .field("breathSeconds", &AimSway::breathSeconds)
        .field("steadyShare", &AimSway::steadyShare)
        .field("holdSeconds", &AimSway::holdSeconds)
        .field("windedSeconds", &AimSway::windedSeconds)
        .field("windedShare", &AimSway::windedShare)
        .field("rifleShare", &AimSway::rifleShare);
}

void AimSway::start() {
    base_ = transform().localRotation;
    written_ = base_;
}

float AimSway::breathLeft() const { return winded() ? 0 : std::max(0.0f, holdSeconds - held_); }

void AimSway::update() {
    const float dt = deltaTime();
    const bool pressed = steadyButton && steadyButton->Pressed;
    if (!pressed) waitForRelease_ = false;
    windedLeft_ = std::max(0.0f, windedLeft_ - dt);
    holding_ = pressed && !waitForRelease_ && windedLeft_ <= 0;
    if (holding_) {
        held_ += dt;
        if (held_ >= holdSeconds) {
            holding_ = false;
            waitForRelease_ = true;
            windedLeft_ = windedSeconds;
            held_ = 0;
        }
    } else {
        // The breath comes back as fast as it was held.
        held_ = std::max(0.0f, held_ - dt);
    }
    const float target = holding_ ? steadyShare : windedLeft_ > 0 ? windedShare : 1.0f;
    // Settling takes a moment, so a held breath stills the view over a quarter second.
    share_ += (target - share_) * std::min(1.0f, dt * 5);
    swayAt(time());
}

void AimSway::swayAt(double t) {
    constexpr double kTau = 6.283185307179586;
    const float a = amplitude * rifleShare * share_;
    const double breath = std::max(0.5, double(breathSeconds));
    // The breath lifts and lowers the view; a slower wander and a faint tremor ride on it.
    const float pitch = a * float(std::sin(kTau * t / breath) + 0.35 * std::sin(kTau * t / 2.9 + 1.3));
    const float yaw = a * float(0.6 * std::sin(kTau * t / 6.7 + 0.7) + 0.25 * std::sin(kTau * t / 3.7 + 2.1));
    offset_ = vec2(pitch, yaw);
    // Something else turned the camera since the last frame (a script's aim): that is the new
    // rest, and the sway rides on it.
    const quat now = transform().localRotation;
    if (now != written_) base_ = now;
    written_ = base_ * quatFromEuler(vec3(pitch, yaw, 0));
    transform().localRotation = written_;
}

void registerAimSway(Registry& registry) { registry.add<AimSway>("AimSway"); }

}  // namespace ws
