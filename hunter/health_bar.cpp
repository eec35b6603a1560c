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
Camera* screenCamera(Engine& engine) {
    Camera* best = nullptr;
    for (Camera* c : engine.enabledComponents<Camera>())
        if (c->targetTexture.empty() && (!best || c->depth < best->depth)) best = c;
    return best;
}

// The scope's lens: a widget showing what a camera carried by the screen camera sees. The
// map's camera flies on its own, so the minimap is never taken for a lens.
struct Lens {
    Camera* camera = nullptr;
    ScreenRect rect;
    bool round = false;
};

bool carries(const GameObject& holder, const GameObject& object) {
    for (const GameObject* o = object.parent(); o; o = o->parent())
        if (o == &holder) return true;
    return false;
}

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

}  // namespace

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
    RaycastHit hit;
    if (!raycast(scene(), eye, toBody / distance, hit, distance, kDefaultRaycastLayers, false)) return true;
    for (GameObject* o = hit.object; o; o = o->parent())
        if (o == target.get()) return true;
    return false;
}

void HealthBar::lateUpdate() {
    Slider* slider = slider_.get();
    if (fill && slider) fill->fillAmount = slider->normalizedValue();
    RectTransform* rect = rect_.get();
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = screenCamera(engine());
    Camera* cam = camera_.get();
    bool visible = false;
    // A bar tells what a shot did, so it waits for the first hit; and it is no way of
    // finding animals behind hills or trees.
    const bool hurt = slider && slider->value < slider->maxValue;
    if (hurt && target && rect && cam) {
        // Through the scope the bar follows the animal in the lens, not where it would sit on
        // the unmagnified screen (there it lands on the magnified body).
        const vec2 screen = engine().input().screenSize();
        Lens lens = shownLens(engine(), *cam);
        Camera& view = lens.camera ? *lens.camera : *cam;
        ScreenRect area = lens.camera ? lens.rect : ScreenRect{vec2(0), screen};
        Transform& eye = view.transform();
        vec3 toPoint = target->transform.position() + offset - eye.position();
        float ahead = glm::dot(toPoint, eye.forward());
        if (ahead > 0.5f && glm::length(toPoint) < maxDistance && inSight(eye.position()) && area.size().y > 0) {
            float halfHeight = std::tan(glm::radians(view.fieldOfView) * 0.5f);
            float halfWidth = halfHeight * area.size().x / area.size().y;
            vec2 ndc(glm::dot(toPoint, eye.right()) / (ahead * halfWidth), glm::dot(toPoint, eye.up()) / (ahead * halfHeight));
            Canvas* canvas = rect->canvas();
            float scale = canvas ? canvas->scaleFactor() : 1.0f;
            // The offset marks the top of the animal: the bar's lower edge sits a little above
            // it, so at no zoom does the bar reach down over the body.
            vec2 at = area.center() + ndc * area.size() * 0.5f;
            at.y += (rect->size.y * 0.5f + kGap) * scale;
            vec2 fromCentre = (at - area.center()) / (area.size() * 0.5f);
            bool inside = lens.round && lens.camera ? glm::length(fromCentre) < 0.92f
                                                    : std::abs(fromCentre.x) < 1.1f && std::abs(fromCentre.y) < 1.1f;
            if (inside) {
                rect->anchorMin = rect->anchorMax = vec2(0);
                rect->position = at / scale;
                visible = true;
            }
        }
    }
    if (frame && frame->activeSelf() != visible) frame->setActive(visible);
}

}  // namespace ws
