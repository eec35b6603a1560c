// A health bar that floats over its animal on screen: its slider holds the value the shots
// lower, its fill image shows it, and it hides when the animal is behind the hunter or far.
// While the scope is up it floats over the animal inside the lens, and hides outside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ui.h"

namespace ws {

template <class T>
class Describe;

class HealthBar : public Component {
public:
    static void describe(Describe<HealthBar>& d);
    Ref<GameObject> target;
    vec3 offset{0, 1.4f, 0};  // the top of the animal; the bar sits just above it
    Ref<Image> fill;
    Ref<GameObject> frame;  // shown only while the animal is in view
    float maxDistance = 70;
    void start() override;
    void lateUpdate() override;

    static constexpr float kGap = 3;  // reference pixels between the offset point and the bar

private:
    bool inSight(vec3 eye) const;
    Ref<class Camera> camera_;  // found once, again only when it is gone or switched off
    Ref<Slider> slider_;        // the bar's own widgets, taken when it starts
    Ref<RectTransform> rect_;
};

}  // namespace ws
