// The hunter's footfalls sound like the ground of the place: grass, dry grass, mud, gravel,
// snow, and water where he wades. The footstep loop itself is started and stopped by the
// footstep component; this one picks its recipe ("footstep_<ground>") and keeps it silent
// while a predator's slow motion holds the hunter.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class Water;

class Footing : public Component {
public:
    static void describe(Describe<Footing>& d);

    // The ground of the place; empty: the level's (content/grounds.json), else grass.
    std::string ground;
    std::string current;  // the ground heard now ("water" while wading)

    void awake() override;
    void update() override;

private:
    void use(const std::string& ground);

    Ref<AudioSource> steps_;
    std::string land_;  // the ground when not in water
    std::vector<Water*> water_;
    float volume_ = 1;  // the source's own volume, restored after the slow motion
    bool hushed_ = false;
};

// The ground a level's scene walks on, from content/sounds/grounds.json ("grass" when the
// table or the level is missing; a broken table is logged).
std::string groundOf(Engine& engine, const std::string& sceneName);

void registerFooting(class Registry& registry);

}  // namespace ws
