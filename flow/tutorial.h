// The tutorial's timed hints, shown when the hunter reaches the marked place, and level 10's
// return to normal speed one second after it starts.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class TutorialScript : public Component {
public:
    static void describe(Describe<TutorialScript>& d);

    Ref<GameObject> ZoomArrow;
    Ref<GameObject> ZoomSliderArrow;
    Ref<GameObject> Fire;
    Ref<GameObject> Reload;
    Ref<GameObject> AmmoCount;
    Ref<GameObject> HandSlide;

    // Every contact with the "Box1" marker starts one more hint sequence beside earlier ones.
    void onTriggerEnter(Collider& other) override;
    Sequence ZoomArrowShow();
};

class NormaTimeScaleLvl10 : public Component {
public:
    void start() override { startSequence(TimeScalenrml()); }
    Sequence TimeScalenrml();
};

void registerTutorial(class Registry& registry);

}  // namespace ws
