// Particle systems: short bursts and streams of small coloured sprites (blood, dust from an
// impact, the muzzle flash). Simulated in scaled time by the particles subsystem; the
// renderer draws what particles() holds. Works headless.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/module.h"

namespace ws {

template <class T>
class Describe;
class Engine;

struct Particle {
    vec3 position{0};  // world space: particles stay where they were emitted
    vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
};

class ParticleSystem : public Component {
public:
    float duration = 1;     // seconds of emission per play (per cycle when looping)
    bool loop = false;
    bool playOnAwake = true;
    int burst = 20;         // emitted at once when a cycle starts
    float rate = 0;         // emitted per second while emitting
    float lifetime = 0.6f;
    float speed = 3;        // metres per second
    float spread = 25;      // half-angle in degrees of the cone around the object's forward axis
    float size = 0.1f;      // metres, at birth
    float endSize = 0.05f;  // at death
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float gravity = 0;      // metres per second squared, downward
    int maxParticles = 1000;
    static void describe(Describe<ParticleSystem>& d);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void play();  // restarts: clears live particles and begins a new cycle
    // Back to a new component's state, keeping the room of its particle list (a recycled copy).
    void recycle();
    void stop();  // no more emission; live particles finish their lives
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return int(particles_.size()); }
    std::span<const Particle> particles() const { return particles_; }

    // Size and colour of a particle at its age (for drawing).
    float sizeOf(const Particle& p) const;
    Color colorOf(const Particle& p) const;

    // One step of `dt` scaled seconds (the subsystem calls it each frame).
    void simulate(float dt);

private:
    void emit(int count);
    float random01();
    std::vector<Particle> particles_;
    float elapsed_ = 0;
    float rateCarry_ = 0;
    bool emitting_ = false;
    std::uint32_t seed_ = 0x9e3779b9u;
};

// The particles module: ParticleSystem and the subsystem that simulates every enabled one.
Module particlesModule();

}  // namespace ws
