// Captions for the sounds that matter (content/captions.json): a predator's call and charge,
// a prey's alarm, a hit, a warning call from out of sight. Each line says what was heard and
// where from, as the hunter stands: "lion roar, left, far". They show when the settings ask
// (audio.captions), and by default whenever the sound is off, so that a player who cannot
// hear the game still knows what it says.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class Registry;
class Text;

class SoundCaptions : public Component {
public:
    static void describe(Describe<SoundCaptions>& d);
    Ref<GameObject> lines;     // one child a line (a Text on it or on its first child), newest last
    float holdSeconds = 4;     // real seconds a line stays after its sound was last heard
    float nearDistance = 40;   // metres: closer is "near", farther "far"

    void start() override;
    void update() override;

    // "ahead", "right", "behind" or "left": where `to` lies on the ground for someone facing
    // `forward` with `right` to his right.
    static const char* sideOf(vec3 forward, vec3 right, vec3 to);
    // The line for a sound: "lion roar, left, far", or the caption alone when it has no place.
    static std::string lineFor(const std::string& caption, bool placed, vec3 forward, vec3 right, vec3 to, float nearDistance);

private:
    struct Line {
        const std::string* caption = nullptr;  // in the caption table
        Ref<AudioSource> source;
        Ref<GameObject> origin;  // what the sound is of; none: the source's own object
        bool placed = false;     // has a direction (spatial, or of something in the world)
        bool ofOrigin = false;   // `origin` was given (when it is gone, the line keeps `at`)
        vec3 at{0};              // where it was last heard from (kept once its maker is gone)
        double until = 0;
        std::string shown;       // what its label says now
    };
    void take(const struct HeardSound& heard, double now);
    Text* labelOf(std::size_t slot) const;
    std::vector<Line> shown_;
    std::uint32_t seen_ = 0;
};

void registerSoundCaptions(Registry& registry);

}  // namespace ws
