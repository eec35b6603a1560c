/*
 * Applies the display settings to a running level: screen brightness, solid HUD panels and a
 * blinking clock label. Brightness and HighContrastPanels gather their targets once in start, then
 * compare the setting with the last applied value on each update and do work only when it changed.
 * Brightness hands its value to the BrightnessPass on each camera, which does the drawing.
 * LowTimeCue reads no setting and follows the colour of the clock's panel instead.
 */
#include "hunter/accessibility.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/render/render.h"

namespace ws {

// Defined here because the header only forward-declares Material, and unique_ptr needs the
// complete type to destroy it.
BrightnessPass::BrightnessPass() = default;
BrightnessPass::~BrightnessPass() = default;

void BrightnessPass::describe(Describe<BrightnessPass>& d) { d.field("brightness", &BrightnessPass::brightness); }

void BrightnessPass::onRenderImage(RenderImage& source, RenderImage& destination) {
    Shader* shader = Shader::find(engine(), "brightness");
    // Without the shader the image is still copied across unchanged, so the destination is not
    // left unwritten.
    if (!shader) {
        Graphics::blit(source, destination);
        return;
    }
    if (!material_) material_ = std::make_unique<Material>(shader);
    material_->setFloat("_Brightness", brightness);
    Graphics::blit(source, destination, material_.get());
}

void Brightness::describe(Describe<Brightness>&) {}

void Brightness::start() {
    for (Camera* camera : scene().allComponentsOf<Camera>()) {
        GameObject& eye = camera->object();
        BrightnessPass* pass = eye.getComponent<BrightnessPass>();
        // An existing pass is reused, so a camera does not get the correction twice.
        if (!pass) pass = &eye.addComponent<BrightnessPass>();
        passes_.push_back(pass);
    }
    applied_ = -1;
    update();
}

void Brightness::update() {
    const float wanted = engine().settings().values().brightness;
    if (wanted == applied_) return;
    applied_ = wanted;
    for (Ref<BrightnessPass>& p : passes_)
        if (BrightnessPass* pass = p.get()) {
            pass->brightness = wanted;
            // Within 0.001 of 1 the pass is switched off: 1.0005 disables it, 1.2 enables it.
            pass->setEnabled(std::abs(wanted - 1) > 1e-3f);
        }
}

void HighContrastPanels::describe(Describe<HighContrastPanels>& d) {
    d.field("solidAlpha", &HighContrastPanels::solidAlpha).field("darkening", &HighContrastPanels::darkening);
}

void HighContrastPanels::start() {
    // The panels are the see-through dark backgrounds that text sits on; the scope's shade,
    // the look panel and the buttons keep their looks.
    std::vector<GameObject*> open{&object()};
    while (!open.empty()) {
        GameObject* o = open.back();
        open.pop_back();
        // Skipping here, before the children are pushed, leaves out the whole subtree. The control
        // test further down skips just the object itself, since its children are already on the
        // stack.
        if (o->name == "ScopeOverlay" || o->name == "LookPanel" || o->name == "SettingsLayer" || o->name == "PausePanel") continue;
        for (GameObject* child : o->children()) open.push_back(child);
        auto* image = o->getComponent<Image>();
        if (!image || o->getComponent<Button>() || o->getComponent<Slider>() || o->getComponent<Joystick>()) continue;
        const Color c = image->color;
        const bool dark = std::max({c.r, c.g, c.b}) < 0.5f;
        // Both alpha bounds are exclusive. A black panel at alpha 0.5 is taken, while one at 0.2
        // or at full opacity is not.
        if (c.a > 0.2f && c.a < solidAlpha && dark) panels_.push_back({image, c, c});
    }
    applied_ = -1;
    update();
}

void HighContrastPanels::update() {
    const int on = engine().settings().values().highContrast ? 1 : 0;
    if (on == applied_) return;
    applied_ = on;
    for (Panel& p : panels_)
        if (Image* image = p.image.get(); image && image->color == p.shown) {
            p.shown = on ? Color(p.own.r * darkening, p.own.g * darkening, p.own.b * darkening, solidAlpha) : p.own;
            image->color = p.shown;
        }
}

void LowTimeCue::describe(Describe<LowTimeCue>& d) {
    d.field("panel", &LowTimeCue::panel).field("label", &LowTimeCue::label).field("blinkSeconds", &LowTimeCue::blinkSeconds);
}

void LowTimeCue::start() {
    if (label) own_ = label->color;
}

void LowTimeCue::update() {
    if (!panel || !label) return;
    const Color c = panel->color;
    const bool red = c.r >= 0.99f && c.g <= 0.01f && c.b <= 0.01f;
    // With blinkSeconds at 0.5 the cycle lasts one second: at 10.3 the label has its own colour,
    // at 10.7 it is black. Unscaled time keeps the blink independent of the time scale, and the
    // test for a positive length keeps zero out of fmod.
    const bool dark = red && blinkSeconds > 0 && std::fmod(engine().unscaledTime(), 2.0 * blinkSeconds) >= blinkSeconds;
    label->color = dark ? Color(0, 0, 0, own_.a) : own_;
}

void registerAccessibility(Registry& registry) {
    registry.add<BrightnessPass>("BrightnessPass");
    registry.add<Brightness>("Brightness");
    registry.add<HighContrastPanels>("HighContrastPanels");
    registry.add<LowTimeCue>("LowTimeCue");
}

}  // namespace ws
