/*
 * Small effects that run each frame and share no state with one another: a billboard, a turning
 * sky and two keyed sounds.
 */
#include "menu/dressing.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace ws {

void Billboard::describe(Describe<Billboard>& d) { d.field("Cam", &Billboard::Cam); }

void Billboard::lateUpdate() {
    if (!Cam) return;
    const vec3 p = transform().position();
    // The point lies one step along the camera's direction from the object itself, so the camera's
    // position plays no part.
    transform().lookAt(p + Cam->transform.forward(), vec3(0, 1, 0));
}

void SkyBoxMovmnt::describe(Describe<SkyBoxMovmnt>& d) { d.field("rotateSpeed", &SkyBoxMovmnt::rotateSpeed); }

void SkyBoxMovmnt::update() {
    // Set from total time rather than added up, so frame rate does not matter: speed 1.2 gives 12
    // after 10 s.
    if (Material* sky = skyMaterial(scene())) sky->setFloat("_Rotation", time() * rotateSpeed);
}

void soundsclip::describe(Describe<soundsclip>& d) {
    d.field("gunshot", &soundsclip::gunshot).field("reload", &soundsclip::reload);
}

void soundsclip::playGated(const Ref<AudioSource>& source) {
    nextSound = time() + soundRate;
    if (source) source->play();
}

void soundsclip::update() {
    const Input& input = engine().input();
    // With both keys down, F closes the gate first and R is refused.
    if (input.key(Key::F) && time() > nextSound) playGated(gunshot);
    if (input.key(Key::R) && time() > nextSound) playGated(reload);
}

void registerDressing(Registry& registry) {
    registry.add<Billboard>("Billboard");
    registry.add<SkyBoxMovmnt>("SkyBoxMovmnt");
    registry.add<soundsclip>("soundsclip");
}

}  // namespace ws
