// What a player could make out of an animal from where the screen's camera stands: whether it
// is in the picture, near enough for the level's fog and light and big enough on the screen
// to catch the eye, and not behind a hill or a tree. Bots and tests use it to find animals as a person does, by looking.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace ws {

struct Sighting {
    enum class What { Seen, OutOfView, TooFar, Hidden, NoCamera };
    What what = What::NoCamera;
    float distance = 0;  // metres from the camera to the animal's body
};

// How far an animal can be made out in this scene: the fog thins it out well before its end;
// at night only near by, at dusk and in deep shade less far, unless the night vision is on,
// which also sees deeper into a dark murk.
float sightRange(const Scene& scene, bool nightVision);

Sighting sightOf(Scene& scene, GameObject& animal);

// "seen 84.2", "out of view", "too far 230.0", "hidden" or "no camera".
std::string describe(const Sighting& s);

// The driver's answer: the sighting of `animal`, or with none how far the eye reaches now
// ("range 74.0").
std::string sightQuery(Scene& scene, GameObject* animal);

}  // namespace ws
