// Terrain: a height field over a rectangle, generated from a few content settings (rolling
// hills from seeded noise, flattened toward a plateau in the middle) so levels ship no
// height-map images. Physics, navigation and rendering all read the same heights.
//
// Landforms on top of the noise, all in world metres: "ridged" sharpens the hills into
// crests (rocky highland), "bumps" [[x, z, radius, height], ...] raise kopjes or sink basins
// (a negative height: marsh ponds), and "river" [[x, z], ...] cuts a channel "riverWidth" wide
// and "riverDepth" below the ground's lowest level, with banks "bankWidth" wide.
// The ground colour mixes "color" (grass), "dryColor" (patches and heights), "rockColor" (steep
// slopes), "patchColor" in noisy patches ("patchAmount" 0..1: sand, mud) and "shoreColor" below
// "shoreHeight" (world metres: mud or sand at the water's edge). "snowColor" lies on ground
// above "snowHeight" (world metres; its edge wanders a metre or two) except where it is too
// steep to hold, so cliffs show their rock; "trail" [[x, z], ...] wears a path "trailWidth"
// wide in "trailColor" (a game trail, a cart track).
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class Terrain : public Component {
public:
    vec3 size{200, 20, 200};  // x extent, maximum height, z extent; the object sits at the min corner
    int resolution = 129;     // samples per side
    int seed = 1;
    float hilliness = 0.5f;   // 0 flat .. 1 rugged
    float flatCenter = 0.3f;  // radius, as a fraction of the half size, kept low and gentle
    Color color{0.36f, 0.5f, 0.22f, 1};  // grass
    float featureSize = 60;  // metres across a hill
    float ridged = 0;        // 0 rounded .. 1 sharp crests
    std::vector<vec4> bumps;  // x, z, radius, height
    std::vector<vec2> river;  // x, z
    float riverWidth = 12, riverDepth = 2, bankWidth = 14;
    Color dryColor{0, 0, 0, 0};   // alpha 0: derived from the grass
    Color rockColor{0.42f, 0.36f, 0.27f, 1};
    Color patchColor{0.55f, 0.45f, 0.3f, 1};
    float patchAmount = 0;
    Color shoreColor{0.36f, 0.3f, 0.22f, 1};
    float shoreHeight = -1e9f;
    Color snowColor{0, 0, 0, 0};  // alpha 0: no snow
    float snowHeight = 0;
    std::vector<vec2> trail;      // x, z
    float trailWidth = 2;
    Color trailColor{0.48f, 0.4f, 0.3f, 1};
    static void describe(Describe<Terrain>& d);

    void awake() override { build(); }

    // Samples, row by row along z: heights()[z * resolution + x], in metres above the object.
    const std::vector<float>& heights() const { return heights_; }
    // Height in world metres at world (x, z); clamps outside the rectangle.
    float heightAt(float worldX, float worldZ) const;
    vec3 normalAt(float worldX, float worldZ) const;
    // How much of the ground at world (x, z) is worn trail, 0..1: full on the line, fading at
    // the trail's edges.
    float trailCover(float worldX, float worldZ) const;
    // Generates the samples from the settings (idempotent; called on creation and by loaders).
    void build();
    bool built() const { return !heights_.empty(); }

private:
    std::vector<float> heights_;
};

// Sets its object's height to the terrain's surface (plus `offset`) when it is created, so
// scene files place trees, rocks and animals by x and z alone. With a `span` the object is
// also tilted along its local x axis so that both ends, span / 2 either side, rest on the
// ground: a fence's wires or a wall that follow a slope instead of floating off one end.
// A child that leans this way leaves its parent (and the parent's collider) as it stood.
class GroundSnap : public Component {
public:
    float offset = 0;
    float span = 0;  // metres along the local x axis, in the object's own scale; 0: stays upright
    static void describe(Describe<GroundSnap>& d);
    void awake() override;
};

}  // namespace ws
