/*
 * Gives living animals two glowing spheres at the eyes and shows them while the night vision's
 * light is on, the hunter is within reach and the animal faces him. Start does the costly work
 * once: it finds the light and the hunter, then hangs a hidden pair on each head it can place.
 * Update then just switches the pairs on and off.
 */
#include "animals/eyeshine.h"

#include <cmath>
#include <string_view>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "hunter/night_vision.h"
#include "hunter/species.h"

namespace ws {

namespace {

// Where each species' right eye sits in its head joint's space, and its radius, as the model
// files place them (content/models/<species>.json, the small dark ellipsoid mirrored to the left).
struct EyeSpot {
    std::string_view species;
    // The left eye takes the same point with x negated, so one entry serves both sides.
    vec3 at;
    float radius;
};
constexpr EyeSpot kEyes[] = {
    {"bear", {0.1f, 0.08f, 0.31f}, 0.02f},     {"boar", {0.098f, 0.065f, 0.17f}, 0.018f},
    {"croc", {0.075f, 0.09f, 0.14f}, 0.035f},  {"elephant", {0.37f, 0.16f, 0.58f}, 0.035f},
    {"fox", {0.042f, 0.032f, 0.1f}, 0.011f},   {"lion", {0.095f, 0.075f, 0.32f}, 0.022f},
    {"rhino", {0.215f, 0.08f, 0.3f}, 0.025f},  {"stag", {0.075f, 0.05f, 0.14f}, 0.017f},
    {"wolf", {0.068f, 0.045f, 0.14f}, 0.015f}, {"zebra", {0.092f, 0.06f, 0.17f}, 0.02f},
};

constexpr float kFacing = 0.34f;  // cos of 70 degrees: beyond that the eye throws the light away from him

}  // namespace

void EyeShine::describe(Describe<EyeShine>& d) {
    d.field("light", &EyeShine::light)
        .field("reach", &EyeShine::reach)
        .field("glow", &EyeShine::glow)
        .field("color", &EyeShine::color)
        .field("shining", &EyeShine::shining);
}

void EyeShine::start() {
    // A light set in the level wins; otherwise the first night vision component that has one
    // supplies it.
    if (!light)
        for (EnableNightVision* nv : scene().allComponentsOf<EnableNightVision>())
            if (nv->SpotLight) {
                light = nv->SpotLight;
                break;
            }
    hunter_ = scene().findWithTag("Player");
    for (Model* model : scene().allComponentsOf<Model>()) {
        GameObject& animal = model->object();
        if (!animal.getComponentNamed("EnemyScript")) continue;  // carcasses and set dressing look at nothing
        const std::string species = speciesOf(animal);
        const EyeSpot* spot = nullptr;
        for (const EyeSpot& e : kEyes)
            if (e.species == species) spot = &e;
        // The model must be built before its head can be looked up. A species without an entry in
        // the table gets no eyes.
        GameObject* head = spot && model->ensureBuilt() ? model->part("head") : nullptr;
        if (!head) continue;
        // As children of the head, the eyes follow its movements.
        auto make = [&](const char* name, float side) {
            GameObject& eye = scene().createObject(name, head);
            eye.transform.localPosition = vec3(spot->at.x * side, spot->at.y, spot->at.z);
            // Twice the radius is the eye's width: a bear's 0.02 with the default glow of 3 gives
            // a scale of 0.12.
            eye.transform.localScale = vec3(spot->radius * 2 * glow);
            auto& mesh = eye.addComponent<MeshRenderer>();
            mesh.mesh = "sphere";
            mesh.color = color;
            mesh.unlit = true;
            mesh.castShadows = false;
            eye.setActive(false);
            return &eye;
        };
        eyes_.push_back({&animal, make("EyeShineRight", 1), make("EyeShineLeft", -1), false});
    }
}

void EyeShine::update() {
    const bool lit = light && light->activeInHierarchy();
    shining = 0;
    const GameObject* hunter = hunter_.get();
    for (Eyes& e : eyes_) {
        GameObject* animal = e.animal.get();
        bool on = false;
        if (lit && animal && hunter) {
            vec3 to = hunter->transform.position() - animal->transform.position();
            to.y = 0;
            const float d = glm::length(to);
            const vec3 f = animal->transform.forward();
            // Both directions are flattened, so height and slope do not count. Below 0.01 m the
            // test passes without dividing by a distance near zero.
            on = d < reach && (d < 0.01f || glm::dot(glm::normalize(vec3(f.x, 0, f.z)), to / d) > kFacing);
        }
        shining += on;
        // Pairs start hidden with on false, so the objects are touched when the state changes and
        // not in each frame.
        if (on == e.on) continue;
        e.on = on;
        if (GameObject* l = e.left.get()) l->setActive(on);
        if (GameObject* r = e.right.get()) r->setActive(on);
    }
}

void registerEyeShine(Registry& registry) { registry.add<EyeShine>("EyeShine"); }

}  // namespace ws
