#include "animals/blood_trail.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/water.h"
#include "hunter/health.h"
#include "hunter/shot.h"

namespace ws {

namespace {

// A drop stands a little proud of the ground, so that it shows over short grass from the
// low angle of a hunter's eye 40 m off, where a flat splash would be a line a pixel thick.
constexpr float kHeightShare = 0.55f;

float flat2(vec3 a, vec3 b) {
    const float x = a.x - b.x, z = a.z - b.z;
    return x * x + z * z;
}

}  // namespace

void BloodTrail::describe(Describe<BloodTrail>& d) {
    d.field("poolSize", &BloodTrail::poolSize)
        .field("spacing", &BloodTrail::spacing)
        .field("size", &BloodTrail::size)
        .field("seconds", &BloodTrail::seconds)
        .field("fadeSeconds", &BloodTrail::fadeSeconds)
        .field("color", &BloodTrail::color)
        .field("drops", &BloodTrail::drops);
}

void BloodTrail::start() {
    for (EnemyScript* e : scene().allComponentsOf<EnemyScript>())
        if (e->health > 0) bleeders_.push_back({&e->object(), e, e->health, e->object().transform.position(), false});
    bleeders_.reserve(bleeders_.size() + 16);
    if (auto guns = scene().allComponentsOf<GunHit>(); !guns.empty()) gun_ = guns.front();
    for (Water* water : scene().allComponentsOf<Water>()) water_.push_back(water);
    pool_.resize(std::size_t(std::max(0, poolSize)));
    for (Drop& d : pool_) {
        GameObject& o = scene().createObject("BloodDrop", &object());
        auto& mesh = o.addComponent<MeshRenderer>();
        mesh.mesh = "sphere";
        mesh.color = color;
        // Unlit: the same dark red at noon, at dusk and in the night vision's light.
        mesh.unlit = true;
        mesh.castShadows = false;
        o.setActive(false);
        d.object = &o;
    }
}

// Blood in a river or a pool washes away at once.
bool BloodTrail::underWater(vec3 at) const {
    for (const Ref<Water>& w : water_)
        if (const Water* water = w.get(); water && water->level() > at.y && water->covers(at.x, at.z)) return true;
    return false;
}

void BloodTrail::drip(vec3 at, float across) {
    if (pool_.empty() || underWater(at)) return;
    Drop& d = pool_[next_];
    next_ = (next_ + 1) % pool_.size();
    GameObject* o = d.object.get();
    if (!o) return;
    if (d.fell < 0) drops += 1;
    d.fell = engine().timeAsDouble();
    d.scale = across;
    std::uniform_real_distribution<float> yaw(0, 6.2832f);
    o->transform.setPosition(at + vec3(0, across * kHeightShare * 0.3f, 0));
    o->transform.setRotation(glm::angleAxis(yaw(rng_), vec3(0, 1, 0)));
    o->transform.setLocalScale(vec3(across, across * kHeightShare, across * 1.4f));
    o->setActive(true);
}

void BloodTrail::splash(vec3 at, int count) {
    std::uniform_real_distribution<float> off(-0.45f, 0.45f), grow(0.9f, 1.5f);
    for (int i = 0; i < count; ++i) drip(at + vec3(off(rng_), 0, off(rng_)), size * grow(rng_));
}

void BloodTrail::noteShot() {
    const GunHit* gun = gun_.get();
    if (!gun || gun->lastShot().serial == seenShot_) return;
    const ShotReport& shot = gun->lastShot();
    seenShot_ = shot.serial;
    GameObject* animal = shot.animal.get();
    if (!shot.damaged || shot.killed || !animal) return;
    for (const Bleeder& b : bleeders_)
        if (b.animal.get() == animal) return;
    auto* health = animal->getComponent<EnemyScript>();
    // Its health before the shot is not known; one point more is what every hit takes.
    if (health) bleeders_.push_back({animal, health, health->health + 1, animal->transform.position(), false});
}

void BloodTrail::update() {
    noteShot();
    std::uniform_real_distribution<float> side(-0.3f, 0.3f), grow(0.7f, 1.3f);
    for (Bleeder& b : bleeders_) {
        GameObject* animal = b.animal.get();
        const EnemyScript* health = b.health.get();
        if (!animal || !health) continue;
        const vec3 at = animal->transform.position();
        const float lost = 1 - std::max(0.0f, health->health) / b.full;
        if (lost <= 0) continue;
        if (!b.bleeding) {
            b.bleeding = true;
            b.last = at;
            splash(at, 4);
            continue;
        }
        // A worse wound bleeds more: three quarters of the spacing once two thirds of its health are gone.
        const float gap = spacing * std::clamp(1.25f - lost * 0.75f, 0.5f, 1.0f);
        if (flat2(at, b.last) < gap * gap) continue;
        const vec3 step = glm::normalize(vec3(at.x - b.last.x, 0, at.z - b.last.z));
        b.last = at;
        drip(at + vec3(-step.z, 0, step.x) * side(rng_), size * grow(rng_));
    }
    const double now = engine().timeAsDouble();
    const double fadeFrom = seconds - fadeSeconds;
    for (Drop& d : pool_) {
        if (d.fell < 0) continue;
        const double age = now - d.fell;
        GameObject* o = d.object.get();
        if (age >= seconds || !o) {
            d.fell = -1;
            drops -= 1;
            if (o) o->setActive(false);
        } else if (age > fadeFrom && fadeSeconds > 0) {
            const float left = float((seconds - age) / fadeSeconds), s = d.scale * left;
            o->transform.setLocalScale(vec3(s, s * kHeightShare, s * 1.4f));
        }
    }
}

void registerBloodTrail(Registry& registry) { registry.add<BloodTrail>("BloodTrail"); }

}  // namespace ws
