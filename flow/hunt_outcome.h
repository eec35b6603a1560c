// How a hunt has been decided: by its win (the kill target reached) or its loss (a predator's
// touch). The first to claim it decides; the other then leaves the level alone. It is kept with
// the running scene, so every level starts open.
#pragma once

#include "engine/core/scene.h"

namespace ws {

enum class HuntOutcome { Open, Won, Lost };

struct HuntDecision : SceneData {
    HuntOutcome outcome = HuntOutcome::Open;
};

inline HuntOutcome huntOutcome(const Scene& scene) {
    const HuntDecision* decision = scene.findData<HuntDecision>();
    return decision ? decision->outcome : HuntOutcome::Open;
}

// Claims the outcome; true when it was open or already `o`.
inline bool claimHuntOutcome(Scene& scene, HuntOutcome o) {
    HuntOutcome& outcome = scene.data<HuntDecision>().outcome;
    if (outcome == HuntOutcome::Open) outcome = o;
    return outcome == o;
}

// Gives a claim back (an attack that will not end the level after all): the hunt is open again.
inline void reopenHuntOutcome(Scene& scene, HuntOutcome o) {
    HuntOutcome& outcome = scene.data<HuntDecision>().outcome;
    if (outcome == o) outcome = HuntOutcome::Open;
}

}  // namespace ws
