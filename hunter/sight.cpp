#include "hunter/sight.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "hunter/foliage.h"
#include "hunter/night_vision.h"

namespace ws {

namespace {

constexpr float kNakedEye = 150;  // an animal on open ground picked out by a searching eye
constexpr float kDarkAmbient = 0.1f;  // below this the level is night
constexpr float kNightEye = 30;
constexpr float kDaylight = 0.35f;  // from here down to night the eye reaches less and less: dusk, deep shade
constexpr float kDarkFog = 0.2f;    // a fog this dark is the murk of the dark, which the night vision sees into
// The smallest angle an animal can take up and still catch a searching eye, about ten pixels
// of a 720-line screen at the usual field of view; a narrower view (the zoom) magnifies.
constexpr float kSpotAngle = 0.015f;
constexpr float kUsualFieldOfView = 60;

float number(const nlohmann::json& o, const char* key, float otherwise) {
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<float>() : otherwise;
}

bool nightVisionOn(Camera* cam) {
    auto* nv = cam ? cam->object().getComponent<NightVisionImageEffect>() : nullptr;
    return nv && nv->enabled();
}

// Whether the ray from the eye to this point meets the animal before anything else, and the
// leaves and grass on the way leave enough of it to see.
bool clearTo(Scene& scene, vec3 eye, vec3 point, const GameObject& animal) {
    const vec3 to = point - eye;
    const float distance = glm::length(to);
    if (distance < 0.01f) return true;
    float reach = distance;
    RaycastHit hit;
    if (raycast(scene, eye, to / distance, hit, distance + 0.5f, kDefaultRaycastLayers, false)) {
        // The animal itself, a part of it, or (when asked about a part, its chest) the animal
        // round it.
        bool animalFirst = false;
        for (GameObject* o = hit.object; o && !animalFirst; o = o->parent()) animalFirst = o == &animal;
        for (const GameObject* o = animal.parent(); o && !animalFirst; o = o->parent()) animalFirst = o == hit.object;
        if (!animalFirst) return false;
        reach = std::min(reach, hit.distance);
    }
    return !foliageHides(scene, eye, eye + to * (reach / distance));
}

// The luminance of a colour setting ([r, g, b, ...]); `otherwise` when it is not one.
float luminanceOf(const nlohmann::json& o, const char* key, float otherwise) {
    auto c = o.find(key);
    if (c == o.end() || !c->is_array() || c->size() < 3) return otherwise;
    for (std::size_t i = 0; i < 3; ++i)
        if (!(*c)[i].is_number()) return otherwise;
    return 0.2126f * (*c)[0].get<float>() + 0.7152f * (*c)[1].get<float>() + 0.0722f * (*c)[2].get<float>();
}

}  // namespace

float sightRange(const Scene& scene, bool nightVision) {
    float range = kNakedEye;
    if (auto fog = scene.settings.find("fog"); fog != scene.settings.end() && fog->is_object()) {
        const float start = number(*fog, "start", kNakedEye), end = number(*fog, "end", kNakedEye);
        const bool murk = luminanceOf(*fog, "color", 1) < kDarkFog;
        if (end > start) range = std::min(range, start + (nightVision && murk ? 0.9f : 0.6f) * (end - start));
    }
    if (auto light = scene.settings.find("light"); light != scene.settings.end() && light->is_object() && !nightVision) {
        const float lum = luminanceOf(*light, "ambient", 1);
        const float dim = std::clamp((lum - kDarkAmbient) / (kDaylight - kDarkAmbient), 0.0f, 1.0f);
        range = std::min(range, lum < kDarkAmbient ? kNightEye : kNightEye + dim * (kNakedEye - kNightEye));
    }
    return range;
}

Sighting sightOf(Scene& scene, GameObject& animal) {
    Sighting s;
    Camera* cam = screenCamera(scene.engine());
    if (!cam) return s;
    const Transform& eye = cam->transform();
    // The body and the top of the back: a head over a bush is an animal seen.
    vec3 body = animal.transform.position(), top = body;
    float size = 1;
    if (auto* box = animal.getComponent<BoxCollider>()) {
        body = animal.transform.position() + animal.transform.rotation() * box->center();
        top = body + vec3(0, 0.4f * box->size.y, 0);
        size = std::max({box->size.x, box->size.y, box->size.z});
    }
    const vec3 to = body - eye.position();
    s.distance = glm::length(to);
    const float ahead = glm::dot(to, eye.forward());
    const vec2 screen = scene.engine().input().screenSize();
    const float halfHeight = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const float halfWidth = halfHeight * screen.x / std::max(screen.y, 1.0f);
    if (ahead <= 0.1f || std::abs(glm::dot(to, eye.right())) > ahead * halfWidth ||
        std::abs(glm::dot(to, eye.up())) > ahead * halfHeight) {
        s.what = Sighting::What::OutOfView;
        return s;
    }
    const float spotted = size / kSpotAngle * kUsualFieldOfView / std::max(cam->fieldOfView, 1.0f);
    if (s.distance > std::min(sightRange(scene, nightVisionOn(cam)), spotted)) {
        s.what = Sighting::What::TooFar;
        return s;
    }
    const bool clear = clearTo(scene, eye.position(), body, animal) || clearTo(scene, eye.position(), top, animal);
    s.what = clear ? Sighting::What::Seen : Sighting::What::Hidden;
    return s;
}

std::string describe(const Sighting& s) {
    switch (s.what) {
    case Sighting::What::Seen: return fmt::format("seen {:.1f}", s.distance);
    case Sighting::What::OutOfView: return "out of view";
    case Sighting::What::TooFar: return fmt::format("too far {:.1f}", s.distance);
    case Sighting::What::Hidden: return "hidden";
    case Sighting::What::NoCamera: break;
    }
    return "no camera";
}

std::string sightQuery(Scene& scene, GameObject* animal) {
    if (animal) return describe(sightOf(scene, *animal));
    return fmt::format("range {:.1f}", sightRange(scene, nightVisionOn(screenCamera(scene.engine()))));
}

}  // namespace ws
