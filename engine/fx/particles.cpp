/*
 * Emits, moves and retires short-lived sprites on the CPU. A system enters the subsystem's list
 * when enabled and leaves it when disabled or destroyed; each frame the subsystem passes the time
 * step to simulate, which ages and moves the live particles before emitting new ones. Emission,
 * whether from a burst or from the rate, goes through emit, which enforces the particle limit. The
 * list holds plain pointers, so a system has to be taken out before it dies.
 */
#include "engine/fx/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace ws {

namespace {

// Keeps the enabled systems in one list so that a frame touches only them.
class ParticlesSubsystem : public Subsystem {
public:
    const char* name() const override { return "particles"; }
    void frameStep(float dt) override {
        for (ParticleSystem* system : systems_) system->simulate(dt);
    }
    void sceneEnding(Scene& scene) override {
        std::erase_if(systems_, [&](ParticleSystem* s) { return &s->scene() == &scene; });
    }
    void add(ParticleSystem* s) {
        // Enabling twice must not list a system twice, or it would be simulated twice per frame.
        if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
    }
    void remove(ParticleSystem* s) { std::erase(systems_, s); }

private:
    std::vector<ParticleSystem*> systems_;
};

}  // namespace

void ParticleSystem::describe(Describe<ParticleSystem>& d) {
    d.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("burst", &ParticleSystem::burst)
        .field("rate", &ParticleSystem::rate)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("size", &ParticleSystem::size)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("gravity", &ParticleSystem::gravity)
        .field("maxParticles", &ParticleSystem::maxParticles);
}

void ParticleSystem::awake() {
    // Copies of one template would otherwise spray identical patterns.
    seed_ ^= object().slot() * 2654435761u + 1u;
    if (playOnAwake) play();
}

void ParticleSystem::onEnable() {
    if (auto* sub = engine().subsystem<ParticlesSubsystem>()) sub->add(this);
}

void ParticleSystem::onDisable() {
    if (auto* sub = engine().subsystem<ParticlesSubsystem>()) sub->remove(this);
}

// Removing a system that is no longer listed does nothing, so destroying after disabling is
// harmless.
void ParticleSystem::onDestroy() { onDisable(); }

// Destroys and rebuilds the object in place, so every member returns to its initialiser, seed_
// included. The particle list is moved out first because the destructor would free its storage.
void ParticleSystem::recycle() {
    std::vector<Particle> room = std::move(particles_);
    this->~ParticleSystem();
    new (this) ParticleSystem();
    room.clear();
    particles_ = std::move(room);
}

void ParticleSystem::play() {
    particles_.clear();
    // Only the up-front reservation is clamped to 100000; emit limits the count by maxParticles
    // itself.
    particles_.reserve(std::size_t(std::clamp(maxParticles, 0, 100000)));
    elapsed_ = 0;
    rateCarry_ = 0;
    emitting_ = true;
    emit(burst);
}

void ParticleSystem::stop() { emitting_ = false; }

float ParticleSystem::random01() {
    seed_ = seed_ * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return float(seed_ >> 8) / float(1u << 24);
}

void ParticleSystem::emit(int count) {
    count = std::min(count, maxParticles - particleCount());
    if (count <= 0) return;
    vec3 origin = transform().position();
    quat rotation = transform().rotation();
    // A spread of 180 gives a cosine of -1, which covers the whole sphere.
    float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    for (int i = 0; i < count; ++i) {
        // Uniform over the cone's cap, not bunched at its axis.
        float cosTheta = glm::mix(1.0f, cosSpread, random01());
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = random01() * glm::two_pi<float>();
        vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * speed * glm::mix(0.75f, 1.0f, random01());
        // The floor keeps the divisions by lifetime in sizeOf and colorOf finite.
        p.lifetime = std::max(1e-3f, lifetime * glm::mix(0.8f, 1.0f, random01()));
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Order does not matter, so the last particle fills the gap; i stays put because that
            // one has not been aged yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_) return;
    elapsed_ += dt;
    // The fraction carries over: at rate 30 and dt 1/60 each step adds 0.5, so one particle
    // appears every second step.
    rateCarry_ += rate * dt;
    int due = int(rateCarry_);
    rateCarry_ -= float(due);
    emit(due);
    if (elapsed_ >= duration) {
        if (loop && duration > 0) {
            // Keeps the overshoot so cycles do not drift: with duration 1, 1.02 becomes 0.02. The
            // test for a positive duration also keeps fmod from dividing by zero.
            elapsed_ = std::fmod(elapsed_, duration);
            emit(burst);
        } else {
            emitting_ = false;
        }
    }
}

float ParticleSystem::sizeOf(const Particle& p) const { return glm::mix(size, endSize, p.age / p.lifetime); }

Color ParticleSystem::colorOf(const Particle& p) const {
    float t = p.age / p.lifetime;
    return {glm::mix(startColor.r, endColor.r, t), glm::mix(startColor.g, endColor.g, t),
            glm::mix(startColor.b, endColor.b, t), glm::mix(startColor.a, endColor.a, t)};
}

Module particlesModule() {
    Module m;
    m.name = "particles";
    m.registerClasses = [](Registry& r) {
        r.add<ParticleSystem>("ParticleSystem").recycle = [](Component& c) { static_cast<ParticleSystem&>(c).recycle(); };
    };
    m.install = [](Engine& engine) { engine.addSubsystem(std::make_unique<ParticlesSubsystem>()); };
    return m;
}

}  // namespace ws
