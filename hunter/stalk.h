// Stalking: the hunter crouches and creeps. He moves at a fraction of his walking pace and his
// eye sinks, so animals see and hear less of him. One handler toggles it, for the HUD button,
// its key and its pad button (the "Stalk" action).
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class SC_FPSController;

class Stalk : public Component {
public:
    static void describe(Describe<Stalk>& d);
    float stalkSpeed = 2.5f;  // metres a second, walking or with the run key held
    float eyeDrop = 0.55f;    // how far the eye sinks when crouched
    Ref<GameObject> eye;      // the hunter's camera
    Ref<Text> label;          // the button's caption: what a press will do
    bool stalking = false;

    void Toggle();
    void start() override;
    void update() override;

private:
    void apply();
    Ref<SC_FPSController> controller_;
    float walking_ = 0, running_ = 0;
    float eyeHeight_ = 0, drop_ = 0;
    bool applied_ = false;
};

void registerStalk(class Registry& registry);

}  // namespace ws
