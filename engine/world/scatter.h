// Scatter: dressing placed by rules from a seed instead of listed tree by tree. The scene
// builder turns each rule into prefab instances under the Scatter's object while the scene
// is built, so they are in the scene before physics and navigation look at it and take part
// like hand-placed ones (the navigation cache key hashes their colliders).
//
//   {"class": "Scatter", "seed": 7, "keepOut": [[0, -60, 12]], "rules": [
//     {"prefab": "birch", "perHectare": 25, "region": {"circle": [0, 0, 90]},
//      "keepOut": [[20, 10, 8]], "height": [0, 12], "slope": [0, 30], "scale": [0.8, 1.3],
//      "yaw": [0, 360], "tint": [[0.9, 1, 0.9], [1.1, 1, 0.8]], "spacing": 4,
//      "cluster": {"count": 6, "radius": 14}}]}
//
// A rule's region is "all" (the terrain), {"circle": [x, z, r]}, {"polygon": [[x, z], ...]} or
// {"path": [[x, z], ...], "width": w} (a band along a line: a river bank, a trail); circles and
// paths take "inner": d to leave out what is nearer than d (a ring, the two banks of a river).
// keepOut holds circles [x, z, r] and lanes [x1, z1, x2, z2, r].
// "count" is a total, "perHectare" a density over the region's area. Heights are world metres
// of the terrain's surface, slopes degrees. "spacing" keeps instances of spaced rules apart.
// "lay": L instead of a count lays pieces end to end along a path region's line or a circle's
// rim, about L metres apart, each turned along the line (its local x axis) with "yaw" as an
// offset (0 unless given): fences, walls, a kraal's ring. Keep-outs leave gaps (a gate).
// The Scatter's "clearings" (circles and lanes, like keep-outs) are cut out of what the rules
// placed, without placing those pieces elsewhere, so a clearing opens the ground around an
// animal and leaves the rest of the forest where it stood; "inClearings": true keeps a rule's
// pieces (ground cover) there.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"

namespace ws {

template <class T>
class Describe;
class Terrain;

struct ScatterRegion {
    enum Kind { All, Circle, Polygon, Path };
    Kind kind = All;
    vec3 circle{0};             // x, z, radius
    std::vector<vec2> points;   // polygon corners or path points, (x, z)
    float width = 0;            // of a path band
    float inner = 0;            // nearer than this to the centre or the line is left out

    bool contains(vec2 p) const;
    float area(const Terrain* terrain) const;  // square metres
};

// A circle [x, z, r] or a lane [x1, z1, x2, z2, r] (a line of sight, a trail) left free.
struct KeepOut {
    vec2 a{0}, b{0};
    float radius = 0;
    bool contains(vec2 p) const;
};

template <>
struct FieldTraits<KeepOut> {
    static std::string typeName() { return "keep-out"; }
    static void read(KeepOut& out, const nlohmann::json& v, FieldContext& ctx);
    static std::string print(const KeepOut& k);
    static void remap(KeepOut&, const RemapFn&) {}
};

struct ScatterRule {
    std::string prefab;
    std::string name;  // instances are name1, name2 ...; the prefab's name capitalised when empty
    int count = -1;    // -1: from perHectare
    float perHectare = 0;
    ScatterRegion region;
    std::vector<KeepOut> keepOut;
    vec2 height{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    vec2 slope{0, 90};
    vec2 scale{1, 1};
    vec2 yaw{0, 360};
    Color tintA{1, 1, 1, 1}, tintB{1, 1, 1, 1};
    bool tinted = false;
    int clusters = 0;
    float clusterRadius = 10;
    float spacing = 0;
    float sink = 0;  // metres below the surface
    float lay = 0;   // > 0: pieces end to end along the region's line, this far apart
    bool inClearings = false;
};

template <>
struct FieldTraits<ScatterRule> {
    static std::string typeName() { return "scatter rule"; }
    static void read(ScatterRule& out, const nlohmann::json& v, FieldContext& ctx);
    static std::string print(const ScatterRule& r) { return r.prefab; }
    static void remap(ScatterRule&, const RemapFn&) {}
};

class Scatter : public Component {
public:
    int seed = 1;
    std::vector<KeepOut> keepOut;    // for every rule
    std::vector<KeepOut> clearings;  // cut out of every rule's placements afterwards
    std::vector<ScatterRule> rules;
    static void describe(Describe<Scatter>& d);

    struct Placement {
        int rule;
        vec3 position;  // world
        float yaw;
        float scale;
        Color tint;
    };
    // The same placements for the same rules, seed and terrain, on every machine. Without a
    // terrain the ground is the plane y = 0 and a region "all" is empty.
    std::vector<Placement> place(const Terrain* terrain) const;
};

}  // namespace ws
