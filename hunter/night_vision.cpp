/*
 * Switches a night-vision light and its sound, filters the camera picture through a shader while
 * that light is active, and moves a map camera along with its target. The handlers touch only the
 * light and the sound; NightVisionPassSwitch then copies the light's state onto the image effect
 * that start() found on its own object, so the light is the one shared switch. The map camera runs
 * apart from all this.
 */
#include "hunter/night_vision.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace ws {

namespace {
constexpr MapCamRow kMapCams[] = {{"MapCam", 100}, {"MapCamLvl7", 30}, {"MapCamLvl8", 0}, {"MapCamLvl9", 90}};
}

void EnableNightVision::describe(Describe<EnableNightVision>& d) {
    d.field("SpotLight", &EnableNightVision::SpotLight).field("NightVisionSound", &EnableNightVision::NightVisionSound);
    d.handler("NightVisionEnable", &EnableNightVision::NightVisionEnable).handler("NightVisionDisable", &EnableNightVision::NightVisionDisable);
}

void EnableNightVision::NightVisionEnable() {
    if (SpotLight) SpotLight->setActive(true);
    if (NightVisionSound) NightVisionSound->play();
}

void EnableNightVision::NightVisionDisable() {
    if (SpotLight) SpotLight->setActive(false);
    if (NightVisionSound) NightVisionSound->play();
}

NightVisionImageEffect::NightVisionImageEffect() = default;
NightVisionImageEffect::~NightVisionImageEffect() = default;

void NightVisionImageEffect::describe(Describe<NightVisionImageEffect>& d) {
    d.field("shader", &NightVisionImageEffect::shader)
        .field("luminance", &NightVisionImageEffect::luminance)
        .field("lensRadius", &NightVisionImageEffect::lensRadius);
}

void NightVisionImageEffect::onRenderImage(RenderImage& source, RenderImage& destination) {
    // With no name or no shader found, the picture is copied unchanged, so the destination is
    // still filled.
    Shader* found = shader.empty() ? nullptr : Shader::find(engine(), shader);
    if (!found) {
        Graphics::blit(source, destination);
        return;
    }
    // Built on the first frame that has a shader and then reused; the two values below are set
    // again on each pass, so changed fields show at once.
    if (!material) material = std::make_unique<Material>(found);
    material->setVector("_Luminance", vec4(luminance));
    material->setFloat("_LensRadius", lensRadius);
    Graphics::blit(source, destination, material.get());
}

void NightVisionPassSwitch::describe(Describe<NightVisionPassSwitch>& d) { d.field("light", &NightVisionPassSwitch::light); }

void NightVisionPassSwitch::start() { pass_ = object().getComponent<NightVisionImageEffect>(); }

void NightVisionPassSwitch::update() {
    if (pass_) pass_->setEnabled(light && light->activeInHierarchy());
}

void MapCam::describe(Describe<MapCam>& d) { d.field("target", &MapCam::target); }

void MapCam::update() {
    if (!target) return;
    vec3 followed = target->transform.position();
    // Height stays the camera's own. With offset 30, a target at x 10, z 50 puts the camera at x
    // 10, z 80.
    transform().setPosition(vec3(followed.x, transform().position().y, followed.z + offsetZ_));
}

void registerNightVisionAndMap(Registry& registry) {
    registry.add<EnableNightVision>("EnableNightVision");
    registry.add<NightVisionImageEffect>("NightVisionImageEffect");
    registry.add<NightVisionPassSwitch>("NightVisionPassSwitch");
    registry.addFamily<MapCam, MapCamRow>("MapCam", kMapCams);
}

}  // namespace ws
