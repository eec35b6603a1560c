// Foliage: leaves, bushes, grass and reeds hide what is behind them from the eye, yet stop
// neither a bullet nor an animal. They carry no collider (a shot goes through, an animal walks
// through without a contact or a trigger); instead each piece names the room its leaves take
// up, and the sight checks (the driver's sight query, the wounded animal's bar) look through
// these volumes as well as along the physics ray.
//
//   {"class": "Foliage"}                               the object's own unit sphere (a crown)
//   {"class": "Foliage", "shape": "cone", "center": [0, 0.45, 0], "size": [0.65, 0.9, 0.65],
//    "opacity": 0.7}                                    a tuft of grass, seen partly through
//
// The shapes are the unit meshes of the same names (sphere and cone 1 m across, a box of
// 1 m sides, a cylinder 1 m across and 2 m tall), moved by "center" and stretched by "size"
// in the object's space, so a Foliage beside a MeshRenderer covers exactly what it draws.
// "opacity" is the share of the view behind one piece that the piece takes away; pieces along
// a line of sight multiply, so one reed clump leaves an animal in sight and a bed of reeds
// hides it. Foliage is dressing and stays where it was placed: the index of a scene is built
// when first asked and again only when pieces switch on or off.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_traits.h"

namespace ws {

template <class T>
class Describe;

enum class FoliageShape { Sphere, Box, Cone, Cylinder };

template <>
struct FieldTraits<FoliageShape> {
    static std::string typeName() { return "foliage shape"; }
    static void read(FoliageShape& out, const nlohmann::json& v, FieldContext& ctx);
    static std::string print(FoliageShape s);
    static void remap(FoliageShape&, const RemapFn&) {}
};

// A share from 0 to 1.
struct Opacity {
    float value = 1;
};

template <>
struct FieldTraits<Opacity> {
    static std::string typeName() { return "opacity"; }
    static void read(Opacity& out, const nlohmann::json& v, FieldContext& ctx);
    static std::string print(Opacity o) { return formatFloat(o.value); }
    static void remap(Opacity&, const RemapFn&) {}
};

class Foliage : public Component {
public:
    FoliageShape shape = FoliageShape::Sphere;
    vec3 center{0};
    vec3 size{1};
    Opacity opacity;
    static void describe(Describe<Foliage>& d);
    void onEnable() override;
    void onDisable() override;
};

// Below this share of the view left, what is behind the foliage counts as hidden.
constexpr float kSeenThroughFoliage = 1.0f / 3.0f;

// The share of the view along the line from `from` to `to` that the scene's foliage leaves:
// 1 with no foliage on the line, 0 through something opaque. Counting stops once the share is
// below kSeenThroughFoliage.
float foliageClearance(Scene& scene, vec3 from, vec3 to);

inline bool foliageHides(Scene& scene, vec3 from, vec3 to) { return foliageClearance(scene, from, to) < kSeenThroughFoliage; }

}  // namespace ws
