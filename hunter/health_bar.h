// A health bar that floats over its animal on screen: its slider holds the value the shots
// lower, its fill image shows it, and it hides when the animal is behind the hunter or far.
// While the scope is up the scope shows the wounded animal's bar itself, in its lens.
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Camera;
class Engine;

// The scope's lens: a widget showing what a camera carried by the screen camera sees. The
// map's camera flies on its own, so the minimap is never taken for a lens.
struct Lens {
    Camera* camera = nullptr;  // none: no lens is showing
    ScreenRect rect;
    bool round = false;
};
Lens shownLens(Engine& engine, const Camera& screen);

// Where, in screen pixels, the centre of a bar goes so that its lower edge (`below` pixels
// under its centre) sits just above `top`, the top of an animal, seen by `view` drawn into
// `area`; nothing when that is behind the view or outside the area (a round one: its circle).
std::optional<vec2> barOver(const Camera& view, const ScreenRect& area, bool round, vec3 top, float below);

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

private:
    bool inSight(vec3 eye) const;
    Ref<class Camera> camera_;  // found once, again only when it is gone or switched off
    Ref<Slider> slider_;        // the bar's own widgets, taken when it starts
    Ref<RectTransform> rect_;
};

}  // namespace ws
