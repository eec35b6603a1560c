#include "hunter/health_bar.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace ws {

void HealthBar::describe(Describe<HealthBar>& d) {
    d.field("target", &HealthBar::target)
        .field("offset", &HealthBar::offset)
        .field("fill", &HealthBar::fill)
        .field("frame", &HealthBar::frame)
        .field("maxDistance", &HealthBar::maxDistance);
}

namespace {

// The camera that draws to the screen: the lowest depth among active ones without a target.
Camera* screenCamera(Scene& scene) {
    Camera* best = nullptr;
    for (Camera* c : scene.componentsOf<Camera>())
        if (c->isActiveAndEnabled() && c->targetTexture.empty() && (!best || c->depth < best->depth)) best = c;
    return best;
}

}  // namespace

bool HealthBar::inSight(vec3 eye) const {
    // Aim at the body, halfway up to the bar, and see whether anything else comes first.
    const vec3 body = target->transform.position() + offset * 0.5f;
    const vec3 toBody = body - eye;
    const float distance = glm::length(toBody);
    if (distance < 0.01f) return true;
    RaycastHit hit;
    if (!raycast(scene(), eye, toBody / distance, hit, distance, kDefaultRaycastLayers, false)) return true;
    for (GameObject* o = hit.object; o; o = o->parent())
        if (o == target.get()) return true;
    return false;
}

void HealthBar::lateUpdate() {
    auto* slider = object().getComponent<Slider>();
    if (fill && slider) fill->fillAmount = slider->normalizedValue();
    auto* rect = object().getComponent<RectTransform>();
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = screenCamera(scene());
    Camera* cam = camera_.get();
    bool visible = false;
    // A bar tells what a shot did, so it waits for the first hit; and it is no way of
    // finding animals behind hills or trees.
    const bool hurt = slider && slider->value < slider->maxValue;
    if (hurt && target && rect && cam) {
        Transform& eye = cam->transform();
        vec3 toPoint = target->transform.position() + offset - eye.position();
        float ahead = glm::dot(toPoint, eye.forward());
        if (ahead > 0.5f && glm::length(toPoint) < maxDistance && inSight(eye.position())) {
            vec2 screen = engine().input().screenSize();
            float halfHeight = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
            float halfWidth = halfHeight * screen.x / std::max(screen.y, 1.0f);
            vec2 ndc(glm::dot(toPoint, eye.right()) / (ahead * halfWidth), glm::dot(toPoint, eye.up()) / (ahead * halfHeight));
            if (std::abs(ndc.x) < 1.1f && std::abs(ndc.y) < 1.1f) {
                Canvas* canvas = rect->canvas();
                float scale = canvas ? canvas->scaleFactor() : 1.0f;
                rect->anchorMin = rect->anchorMax = vec2(0);
                rect->position = (ndc * 0.5f + 0.5f) * screen / scale;
                visible = true;
            }
        }
    }
    if (frame && frame->activeSelf() != visible) frame->setActive(visible);
}

}  // namespace ws
