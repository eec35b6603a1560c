/*
 * Plays the tutorial hints as one timed sequence started by touching the marker, and separately
 * sets the time scale to 1 a second after NormaTimeScaleLvl10 starts.
 */
#include "flow/tutorial.h"

#include "engine/core/engine.h"
#include "engine/physics/colliders.h"

namespace ws {

namespace {

void show(Ref<GameObject>& hint, bool on) {
    if (hint) hint->setActive(on);
}

}  // namespace

void TutorialScript::describe(Describe<TutorialScript>& d) {
    d.field("ZoomArrow", &TutorialScript::ZoomArrow)
        .field("ZoomSliderArrow", &TutorialScript::ZoomSliderArrow)
        .field("Fire", &TutorialScript::Fire)
        .field("Reload", &TutorialScript::Reload)
        .field("AmmoCount", &TutorialScript::AmmoCount)
        .field("HandSlide", &TutorialScript::HandSlide);
}

void TutorialScript::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Box1") return;
    startSequence(ZoomArrowShow());
    // Also done at the top of the sequence; showing the arrow twice is harmless, since it only
    // sets the same state again.
    show(ZoomArrow, true);
}

// Counted from the start, ZoomArrow shows for seconds 0 to 6, ZoomSliderArrow 6 to 11, Fire 11 to
// 16, Reload 16 to 21 and AmmoCount 21 to 31. HandSlide spans both Fire and Reload.
Sequence TutorialScript::ZoomArrowShow() {
    show(ZoomArrow, true);
    co_await wait(6);
    show(ZoomSliderArrow, true);
    show(ZoomArrow, false);
    co_await wait(5);
    show(HandSlide, true);
    show(ZoomSliderArrow, false);
    show(Fire, true);
    co_await wait(5);
    show(Reload, true);
    show(Fire, false);
    co_await wait(5);
    show(HandSlide, false);
    show(Reload, false);
    show(AmmoCount, true);
    co_await wait(10);
    show(AmmoCount, false);
}

Sequence NormaTimeScaleLvl10::TimeScalenrml() {
    co_await wait(1);
    engine().setTimeScale(1);
}

void registerTutorial(Registry& registry) {
    registry.add<TutorialScript>("TutorialScript");
    registry.add<NormaTimeScaleLvl10>("NormaTimeScaleLvl10");
}

}  // namespace ws
