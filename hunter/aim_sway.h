// The hunter's breath: the view sways a little, slowly rising and falling, so a shot through the
// scope at long range waits for the moment. Holding the steady button (a key, a pad button, a
// touch) holds the breath and all but stills it for a few seconds; held too long the hunter is
// winded and sways more until he has his breath back. The shot goes where the view points, so it
// always lands where the reticle is at the moment it breaks.
//
// It sits on the hunter's camera and turns it a little on top of whatever else turned it.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;
class FixedButton;

class AimSway : public Component {
public:
    static void describe(Describe<AimSway>& d);

    Ref<FixedButton> steadyButton;
    float amplitude = 0.12f;     // degrees the breath lifts and drops the view
    float breathSeconds = 4.2f;  // one breath
    float steadyShare = 0.1f;    // of the sway left while the breath is held
    float holdSeconds = 4;       // how long a breath can be held
    float windedSeconds = 3;     // after holding to the end: more sway, and no holding, this long
    float windedShare = 1.8f;
    // Run time: the rifle carried sways more or less (the loadout sets it).
    float rifleShare = 1;

    void start() override;
    void update() override;

    // The turn applied now, degrees of pitch (x) and yaw (y).
    vec2 offset() const { return offset_; }
    bool holding() const { return holding_; }
    bool winded() const { return windedLeft_ > 0; }
    float breathLeft() const;  // seconds of held breath still to come

private:
    void swayAt(double t);

    float share_ = 1;
    float held_ = 0;
    float windedLeft_ = 0;
    bool holding_ = false;
    bool waitForRelease_ = false;
    vec2 offset_{0};
    quat base_{1, 0, 0, 0};
    quat written_{1, 0, 0, 0};
};

void registerAimSway(Registry& registry);

}  // namespace ws
