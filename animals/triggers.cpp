/*
 * Answers trigger contacts by the tag of the other object, and drives the footstep loop from the
 * hunter's velocity. The lion and wolf classes hand their picture to a WarningImage sequence,
 * which shows it, waits and hides it, while their updates silence the chase sound once the animal
 * reference is empty. References are tested before use, so a level may leave them unset.
 */
#include "animals/triggers.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "engine/physics/physics.h"

namespace ws {

namespace {

// A reference that was never set counts as gone too, so the chase sound needs its animal assigned
// to keep playing.
void stopWhenGone(const Ref<GameObject>& animal, const Ref<AudioSource>& chase) {
    if (animal) return;
    if (AudioSource* s = chase.get()) s->stop();
}

void setShown(const Ref<Image>& image, bool shown) {
    if (Image* i = image.get()) i->object().setActive(shown);
}

}  // namespace

// The image is passed by value, so the coroutine keeps its own copy across the wait. With contacts
// at 0 and 5 s only, the first sequence hides the picture at 8 and the second hide, at 13, changes
// nothing.
Sequence WarningImage::show(Ref<Image> image) {
    setShown(image, true);
    co_await wait(kShowSeconds);
    setShown(image, false);
}

void LionSoundOnTrigger::describe(Describe<LionSoundOnTrigger>& d) {
    d.field("nearbyLionSound", &LionSoundOnTrigger::nearbyLionSound)
        .field("LionWarningImage", &LionSoundOnTrigger::LionWarningImage)
        .field("chaseSound", &LionSoundOnTrigger::chaseSound)
        .field("Lion", &LionSoundOnTrigger::Lion);
}

void LionSoundOnTrigger::update() { stopWhenGone(Lion, chaseSound); }

void LionSoundOnTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != "LionSoundTrigger") return;
    if (AudioSource* s = nearbyLionSound.get()) {
        if (Lion) s->origin = Lion;  // its caption says where the lion is
        s->play();
    }
    startSequence(ShowRandomImage());
}

void WolfTriggerWarning::describe(Describe<WolfTriggerWarning>& d) {
    d.field("WolfWarningImage", &WolfTriggerWarning::WolfWarningImage)
        .field("WolfchaseSound", &WolfTriggerWarning::WolfchaseSound)
        .field("Wolf", &WolfTriggerWarning::Wolf);
}

void WolfTriggerWarning::update() { stopWhenGone(Wolf, WolfchaseSound); }

void WolfTriggerWarning::onTriggerEnter(Collider& other) {
    if (other.object().tag != "WolfSoundTrigger") return;
    startSequence(ShowRandomImage());
}

void LookOnTrigger::describe(Describe<LookOnTrigger>& d) { d.field("Zebra", &LookOnTrigger::Zebra); }

void LookOnTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Enemy") return;
    if (GameObject* zebra = Zebra.get())
        if (Animation* clips = zebra->getComponent<Animation>()) clips->setEnabled(false);
}

Sequence RhinoChaseOff::TimeScalenrml() {
    // The wait runs in scaled time: at a time scale of 0.25 it lasts four real seconds.
    co_await wait(1);
    engine().setTimeScale(1);
}

void Doors::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Player") return;
    if (Animator* door = object().getComponent<Animator>()) door->play("Door_open");
    // Switched off after the player's first contact, whether or not an Animator was found.
    setEnabled(false);
}

void FootSteps::describe(Describe<FootSteps>& d) {
    d.field("cc", &FootSteps::cc).field("footstepssound", &FootSteps::footstepssound);
}

void FootSteps::start() {
    cc = object().getComponent<CharacterController>();
    footstepssound = object().getComponent<AudioSource>();
}

// A runner's stride lengthens as well as quickens, so the step rate grows with the square
// root of the speed rather than with the speed.
float FootSteps::cadence(float speed) {
    // A speed of 7.5 gives 1; 2 gives about 0.52, raised to 0.7; 15 gives about 1.41, cut to 1.4.
    // The inner max keeps a negative speed out of the square root.
    return std::clamp(std::sqrt(std::max(0.0f, speed) / kCadenceSpeed), kSlowestCadence, kFastestCadence);
}

void FootSteps::fixedUpdate() {
    const CharacterController* controller = cc.get();
    AudioSource* steps = footstepssound.get();
    // In the air nothing changes, so a loop already playing carries on through a jump.
    if (!controller || !steps || !controller->isGrounded()) return;
    const vec3 v = controller->velocity();
    const float speed2 = glm::dot(v, v);
    if (speed2 > 0) steps->pitch = cadence(std::sqrt(speed2));
    if (speed2 > kWalkingSpeed * kWalkingSpeed) {
        if (!steps->isPlaying()) steps->play();
    } else if (speed2 == 0) {
        if (steps->isPlaying()) steps->stop();
    }
}

void registerTriggers(Registry& registry) {
    registry.add<LionSoundOnTrigger>("LionSoundOnTrigger");
    registry.add<WolfTriggerWarning>("WolfTriggerWarning");
    registry.add<LookOnTrigger>("LookOnTrigger");
    registry.add<RhinoChaseOff>("RhinoChaseOff");
    registry.add<Doors>("Doors");
    registry.add<FootSteps>("FootSteps");
}

}  // namespace ws
