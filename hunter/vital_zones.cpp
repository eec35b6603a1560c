#include "hunter/vital_zones.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/nav/navigation.h"
#include "engine/ui/catalogue.h"

namespace ws {

std::string_view zoneName(Zone zone) {
    switch (zone) {
        case Zone::Head: return N_("HEAD");
        case Zone::Heart: return N_("HEART");
        case Zone::Lungs: return N_("LUNGS");
        case Zone::Body: return N_("BODY");
        case Zone::Leg: return N_("LEG");
        case Zone::None: break;
    }
    return "";
}

void VitalZones::describe(Describe<VitalZones>& d) {
    d.field("head", &VitalZones::head)
        .field("heart", &VitalZones::heart)
        .field("lungs", &VitalZones::lungs)
        .field("leg", &VitalZones::leg)
        .field("legSlowShare", &VitalZones::legSlowShare);
}

namespace {

// Whether the ray crosses the sphere, worked out in the part's own frame so that a scaled
// animal's zones scale with it.
bool crosses(const GameObject* part, vec4 sphere, vec3 origin, vec3 direction) {
    if (!part || sphere.w <= 0) return false;
    const mat4 toLocal = glm::inverse(part->transform.localToWorld());
    const vec3 o = vec3(toLocal * vec4(origin, 1)) - vec3(sphere);
    const vec3 d = vec3(toLocal * vec4(direction, 0));
    const float a = glm::dot(d, d);
    if (a <= 0) return false;
    const float b = 2 * glm::dot(d, o);
    const float c = glm::dot(o, o) - sphere.w * sphere.w;
    const float disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    // The far crossing ahead of the muzzle: the sphere is in front, or the muzzle inside it.
    return (-b + std::sqrt(disc)) / (2 * a) >= 0;
}

bool crossesLeg(const GameObject* part, vec2 leg, vec3 origin, vec3 direction) {
    if (!part || leg.x <= 0 || leg.y <= 0) return false;
    // Spheres a radius apart cover the leg with no gap a ray could slip through.
    const int count = std::clamp(int(std::ceil(leg.x / leg.y)) + 1, 2, 64);
    for (int i = 0; i < count; ++i) {
        const float down = leg.x * float(i) / float(count - 1);
        if (crosses(part, vec4(0, -down, 0, leg.y), origin, direction)) return true;
    }
    return false;
}

}  // namespace

Zone VitalZones::zoneAlong(vec3 origin, vec3 direction) const {
    Model* model = object().getComponent<Model>();
    if (!model || !model->ensureBuilt()) return Zone::Body;
    const GameObject* body = model->part("body");
    if (crosses(body, heart, origin, direction)) return Zone::Heart;
    if (crosses(model->part("head"), head, origin, direction)) return Zone::Head;
    if (crosses(body, lungs, origin, direction)) return Zone::Lungs;
    for (const char* name : {"legFL", "legFR", "legBL", "legBR"})
        if (crossesLeg(model->part(name), leg, origin, direction)) return Zone::Leg;
    return Zone::Body;
}

void VitalZones::struck(Zone zone) {
    if (zone != Zone::Leg || lamed_) return;
    lamed_ = true;
    if (auto* agent = object().getComponent<NavMeshAgent>()) agent->speedShare = std::clamp(legSlowShare, 0.0f, 1.0f);
}

void registerVitalZones(Registry& registry) { registry.add<VitalZones>("VitalZones"); }

}  // namespace ws
