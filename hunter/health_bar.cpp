#include "hunter/health_bar.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "hunter/foliage.h"

namespace ws {

void HealthBar::describe(Describe<HealthBar>& d) {
    d.field("target", &HealthBar::target)
        .field("offset", &HealthBar::offset)
        .field("fill", &HealthBar::fill)
        .field("frame", &HealthBar::frame)
        .field("maxDistance", &HealthBar::maxDistance);
}

namespace {

bool carries(const GameObject& holder, const GameObject& object) {
    for (const GameObject* o = object.parent(); o; o = o->parent())
        if (o == &holder) return true;
    return false;
}

constexpr float kGap = 3;  // screen pixels between an animal's top and its bar

}  // namespace

Lens shownLens(Engine& engine, const Camera& screen) {
    Lens lens;
    for (RawImage* raw : engine.enabledComponents<RawImage>()) {
        if (raw->texture.empty()) continue;
        auto* rect = raw->object().getComponent<RectTransform>();
        if (!rect || rect->hiddenInHierarchy()) continue;
        for (Camera* c : engine.enabledComponents<Camera>())
            if (c->targetTexture == raw->texture && carries(screen.object(), c->object())) {
                lens.camera = c;
                lens.rect = rect->screenRect();
                lens.round = raw->shape == "circle";
                return lens;
            }
    }
    return lens;
}

std::optional<vec2> barOver(const Camera& view, const ScreenRect& area, bool round, vec3 top, float below) {
    const Transform& eye = view.transform();
    const vec3 toTop = top - eye.position();
    const float ahead = glm::dot(toTop, eye.forward());
    const vec2 half = area.size() * 0.5f;
    if (ahead <= 0.5f || half.y <= 0) return std::nullopt;
    const float halfHeight = std::tan(glm::radians(view.fieldOfView) * 0.5f);
    const float halfWidth = halfHeight * half.x / half.y;
    const vec2 ndc(glm::dot(toTop, eye.right()) / (ahead * halfWidth), glm::dot(toTop, eye.up()) / (ahead * halfHeight));
    // The lower edge just above the top, so at no zoom does the bar reach down over the body.
    vec2 at = area.center() + ndc * half;
    at.y += below + kGap;
    const vec2 fromCentre = (at - area.center()) / half;
    const bool inside = round ? glm::length(fromCentre) < 0.92f : std::abs(fromCentre.x) < 1.1f && std::abs(fromCentre.y) < 1.1f;
    if (!inside) return std::nullopt;
    return at;
}

void HealthBar::start() {
    slider_ = object().getComponent<Slider>();
    rect_ = object().getComponent<RectTransform>();
}

bool HealthBar::inSight(vec3 eye) const {
    // Aim at the body, halfway up to the bar, and see whether anything else comes first.
    const vec3 body = target->transform.position() + offset * 0.5f;
    const vec3 toBody = body - eye;
    const float distance = glm::length(toBody);
    if (distance < 0.01f) return true;
    // Leaves and grass have no colliders: they are looked through apart, up to the body.
    float reach = distance;
    RaycastHit hit;
    if (raycast(scene(), eye, toBody / distance, hit, distance, kDefaultRaycastLayers, false)) {
        bool targetFirst = false;
        for (GameObject* o = hit.object; o && !targetFirst; o = o->parent()) targetFirst = o == target.get();
        if (!targetFirst) return false;
        reach = hit.distance;
    }
    return !foliageHides(scene(), eye, eye + toBody * (reach / distance));
}

void HealthBar::lateUpdate() {
    Slider* slider = slider_.get();
    if (fill && slider) fill->fillAmount = slider->normalizedValue();
    RectTransform* rect = rect_.get();
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = screenCamera(engine());
    Camera* cam = camera_.get();
    bool visible = false;
    // A bar tells what a shot did, so it waits for the first hit; and it is no way of
    // finding animals behind hills or trees. Through the scope the lens shows its own bar:
    // placed for the unmagnified view, this one would land on the magnified body.
    const bool hurt = slider && slider->value < slider->maxValue;
    if (hurt && target && rect && cam && !shownLens(engine(), *cam).camera) {
        const vec3 top = target->transform.position() + offset;
        const vec2 screen = engine().input().screenSize();
        Canvas* canvas = rect->canvas();
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        if (glm::length(top - cam->transform().position()) < maxDistance && inSight(cam->transform().position()))
            if (auto at = barOver(*cam, ScreenRect{vec2(0), screen}, false, top, rect->size.y * 0.5f * scale)) {
                rect->anchorMin = rect->anchorMax = vec2(0);
                rect->position = *at / scale;
                visible = true;
            }
    }
    if (frame && frame->activeSelf() != visible) frame->setActive(visible);
}

}  // namespace ws
