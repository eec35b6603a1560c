/*
 * Turns a JSON description of blended primitives into a checked ShapeDef, evaluates it as a signed
 * distance field with a colour, meshes that field by surface nets, and stores meshes in binary
 * cache files. Parsing settles defaults, mirrored copies, bounding spheres and a key hashed from
 * the description and the mesher version. Distance queries, colour queries and the mesher all go
 * through evaluate, which folds the primitives in list order, so that order is part of a shape's
 * meaning. The same key names a cache file and is checked again when the file is read. Nothing
 * mutable is kept between calls: each function works on its arguments.
 */
#include "engine/shape/shape.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/field_traits.h"

namespace ws {

namespace {

// Bump when the mesher's output changes for the same description: old cache files then miss.
constexpr std::uint32_t kMesherVersion = 2;

using json = nlohmann::json;

// Builds the dotted place that ShapeError reports: base "parts[2]" and key "cone" give
// "parts[2].cone". At the top level the base is empty, and the key stands alone without a leading
// dot.
std::string join(const std::string& base, const std::string& key) { return base.empty() ? key : base + "." + key; }

// Only an absent key takes the fallback. A key that is present with another type, null included,
// throws, so a mistyped value never turns silently into the default.
float number(const json& j, const char* key, float fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw ShapeError(join(where, key), "expected a number, got " + it->dump());
    return it->get<float>();
}

vec3 vector3(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw ShapeError(where, "expected [x, y, z], got " + v.dump());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

vec3 vector3(const json& j, const char* key, vec3 fallback, const std::string& where) {
    auto it = j.find(key);
    return it == j.end() ? fallback : vector3(*it, join(where, key));
}

// Whatever exception the colour reader throws is rethrown as a ShapeError, so a bad colour is
// reported with its place in the shape like every other field.
Color color(const json& v, const std::string& where) {
    Color c;
    FieldContext ctx;
    try {
        FieldTraits<Color>::read(c, v, ctx);
    } catch (const std::exception& e) {
        throw ShapeError(where, e.what());
    }
    return c;
}

float positive(const json& v, const std::string& where) {
    // The test is made on the value as a float, so a tiny number such as 1e-60, which becomes 0 in
    // a float, is refused as well. Writing it as !(x > 0) also catches NaN.
    if (!v.is_number() || !(v.get<float>() > 0)) throw ShapeError(where, "expected a size above 0, got " + v.dump());
    return v.get<float>();
}

// Gives a unit vector, which makes dot(p, axis) a distance in metres; the pattern's spacing, from
// and to rely on that. A near-zero vector is refused because normalizing it would divide by almost
// nothing.
vec3 direction(const json& j, const char* key, vec3 fallback, const std::string& where) {
    vec3 d = vector3(j, key, fallback, where);
    if (glm::length(d) < 1e-6f) throw ShapeError(join(where, key), "a direction cannot be [0, 0, 0]");
    return glm::normalize(d);
}

ShapePattern parsePattern(const json& j, const std::string& where) {
    if (!j.is_object()) throw ShapeError(where, "expected an object with \"stripes\" or \"fade\"");
    ShapePattern p;
    if (j.contains("stripes")) {
        p.kind = PatternKind::Stripes;
        p.color = color(j.at("stripes"), join(where, "stripes"));
        p.axis = direction(j, "across", vec3(0, 0, 1), where);
        p.spacing = number(j, "spacing", 0.15f, where);
        // primitiveColor divides by the spacing, so zero must not get past here.
        if (!(p.spacing > 0)) throw ShapeError(join(where, "spacing"), "the spacing must be above 0");
        p.width = std::clamp(number(j, "width", 0.5f, where), 0.0f, 1.0f);
        p.wobble = number(j, "wobble", 0, where);
    } else if (j.contains("fade")) {
        p.kind = PatternKind::Fade;
        p.color = color(j.at("fade"), join(where, "fade"));
        p.axis = direction(j, "along", vec3(0, -1, 0), where);
        p.from = number(j, "from", 0, where);
        // The default end depends on the start, so "from" has to be read first: from 0.3 with no
        // "to" fades out to 0.4.
        p.to = number(j, "to", p.from + 0.1f, where);
    } else {
        throw ShapeError(where, "a pattern is \"stripes\" or \"fade\"");
    }
    for (auto& item : j.items()) {
        const std::string& key = item.key();  // a name, not a binding: lambdas capture it on every compiler
        static const char* known[] = {"stripes", "across", "spacing", "width", "wobble", "fade", "along", "from", "to"};
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
            throw ShapeError(join(where, key), "unknown key '" + key + "' in a pattern");
    }
    return p;
}

// Computes the sphere that evaluate uses to skip distant primitives and meshShape uses to size its
// grid. It must run after the sizes, positions and fur are final, and again whenever one of them
// changes; a sphere that is too small would make parts vanish or be clipped.
void bound(ShapePrimitive& s) {
    switch (s.kind) {
        case ShapeKind::Ellipsoid:
            s.boundCentre = s.at;
            s.boundRadius = std::max({s.size.x, s.size.y, s.size.z});
            break;
        case ShapeKind::Box:
            s.boundCentre = s.at;
            // The distance to a corner, which holds the box under every rotation.
            s.boundRadius = glm::length(s.size);
            break;
        case ShapeKind::Capsule:
        case ShapeKind::Cone: {
            float r = std::max(s.radius, s.radius2);
            s.boundCentre = (s.from + s.to) * 0.5f;
            // Half the segment plus the larger end radius: a capsule of radius 0.1 from (0, 0, 0)
            // to (0, 0.4, 0) gets centre (0, 0.2, 0) and radius 0.3.
            s.boundRadius = glm::length(s.to - s.from) * 0.5f + r;
            break;
        }
    }
    // Fur pushes the surface outward by at most its amplitude, so the sphere grows by the same
    // amount.
    s.boundRadius += s.furAmplitude;
}

ShapePrimitive parsePrimitive(const json& j, const std::string& where, Color fallback) {
    if (!j.is_object()) throw ShapeError(where, "expected an object such as {\"ellipsoid\": [rx, ry, rz], \"at\": [x, y, z]}");
    ShapePrimitive s;
    s.color = fallback;
    // Each shape key found adds one, and the check below demands exactly one. Without the count, a
    // part with two shape keys would quietly become whichever is tested last.
    int kinds = 0;
    if (auto it = j.find("ellipsoid"); it != j.end()) {
        ++kinds;
        s.kind = ShapeKind::Ellipsoid;
        s.size = vector3(*it, join(where, "ellipsoid"));
    }
    if (auto it = j.find("box"); it != j.end()) {
        ++kinds;
        s.kind = ShapeKind::Box;
        s.size = vector3(*it, join(where, "box"));
        s.round = number(j, "round", 0, where);
    }
    if (auto it = j.find("capsule"); it != j.end()) {
        ++kinds;
        s.kind = ShapeKind::Capsule;
        // Both radii are set, so code that takes the larger of the two, such as bound, need not
        // tell a capsule from a cone.
        s.radius = s.radius2 = positive(*it, join(where, "capsule"));
    }
    if (auto it = j.find("cone"); it != j.end()) {
        ++kinds;
        s.kind = ShapeKind::Cone;
        if (!it->is_array() || it->size() != 2) throw ShapeError(join(where, "cone"), "expected [radius at from, radius at to], got " + it->dump());
        s.radius = positive((*it)[0], join(where, "cone[0]"));
        s.radius2 = positive((*it)[1], join(where, "cone[1]"));
    }
    if (kinds != 1)
        throw ShapeError(where, kinds ? "a primitive is one of ellipsoid, box, capsule or cone, not several"
                                      : "a primitive needs one of \"ellipsoid\", \"box\", \"capsule\" or \"cone\"");
    if (s.kind == ShapeKind::Ellipsoid || s.kind == ShapeKind::Box) {
        // The ellipsoid distance divides by these sizes, so zero and negative values stop here.
        if (!(s.size.x > 0 && s.size.y > 0 && s.size.z > 0))
            throw ShapeError(join(where, s.kind == ShapeKind::Box ? "box" : "ellipsoid"), "every size must be above 0");
        s.at = vector3(j, "at", vec3(0), where);
        s.rotation = quatFromEuler(vector3(j, "rotation", vec3(0), where));
        // sdBox shrinks the half sizes by this radius before rounding; a radius above the smallest
        // half size would make one of them negative.
        s.round = std::clamp(s.round, 0.0f, std::min({s.size.x, s.size.y, s.size.z}));
    } else {
        if (!j.contains("from") || !j.contains("to")) throw ShapeError(where, "a capsule or cone needs \"from\" and \"to\"");
        s.from = vector3(j.at("from"), join(where, "from"));
        s.to = vector3(j.at("to"), join(where, "to"));
    }
    if (auto it = j.find("color"); it != j.end()) s.color = color(*it, join(where, "color"));
    // -1 marks "not given", and evaluate then uses the shape's own blend. An explicit 0 is kept
    // and means a crisp join.
    s.blend = number(j, "blend", -1, where);
    if (auto it = j.find("cut"); it != j.end()) {
        if (!it->is_boolean()) throw ShapeError(join(where, "cut"), "expected true or false");
        s.cut = it->get<bool>();
    }
    if (auto it = j.find("fur"); it != j.end()) {
        // The size is a divisor when the noise is sampled, hence the strict test. The amplitude is
        // only clamped at 0, where fur is off.
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() || !((*it)[1].get<float>() > 0))
            throw ShapeError(join(where, "fur"), "expected [amplitude, size] with a size above 0, got " + it->dump());
        s.furAmplitude = std::max(0.0f, (*it)[0].get<float>());
        s.furSize = (*it)[1].get<float>();
    }
    if (auto it = j.find("pattern"); it != j.end()) s.pattern = parsePattern(*it, join(where, "pattern"));
    for (auto& item : j.items()) {
        const std::string& key = item.key();  // a name, not a binding: lambdas capture it on every compiler
        // A new key must be added here as well as read above, or parts that use it are rejected.
        // "mirror" is listed although it is read by parseShape, which makes the copy.
        static const char* known[] = {"ellipsoid", "box", "capsule", "cone", "round", "at", "rotation", "from", "to",
                                      "color", "blend", "cut", "fur", "pattern", "mirror", "name"};
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
            throw ShapeError(join(where, key), "unknown key '" + key + "' in a shape's part");
    }
    // Comes last because it needs the fur amplitude as well as the geometry.
    bound(s);
    return s;
}

// The primitive seen in a mirror across x: positions flip x, rotations keep their handedness.
ShapePrimitive mirrored(ShapePrimitive s) {
    auto flip = [](vec3 v) { return vec3(-v.x, v.y, v.z); };
    s.at = flip(s.at);
    s.from = flip(s.from);
    s.to = flip(s.to);
    // Mirroring across x keeps the turn about x and reverses the turns about y and z, so those two
    // components change sign. The result is still a proper rotation, which works because
    // ellipsoids and boxes are themselves symmetric in x.
    s.rotation = quat(s.rotation.w, s.rotation.x, -s.rotation.y, -s.rotation.z);
    // With the axis flipped too, dot(p, axis) at a mirrored point equals the value at the original
    // point, so fades and stripe phases run the same way on both copies.
    s.pattern.axis = flip(s.pattern.axis);
    // The sphere copied from the original still sits on the other side and has to be rebuilt.
    bound(s);
    return s;
}

// 64-bit FNV-1a. Passing an earlier result as h continues that hash, so several buffers can be
// chained as if they were one; zero bytes return h unchanged.
std::uint64_t fnv(const void* data, std::size_t n, std::uint64_t h = 14695981039346656037ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// ---------------------------------------------------------------- distance

float sdEllipsoid(vec3 p, vec3 r) {
    // k0 is 1 on the surface, and dividing by k1 turns the scaled value into an approximate
    // length. For a sphere of radius r it is exact: k0 / k1 is r, so the result is |p| - r. With
    // unequal radii it is an estimate.
    float k0 = glm::length(p / r);
    float k1 = glm::length(p / (r * r));
    // At the centre k1 falls to 0 and the division would fail; the nearest surface there is one
    // smallest radius away.
    if (k1 < 1e-9f) return -std::min({r.x, r.y, r.z});
    return k0 * (k0 - 1) / k1;
}

float sdBox(vec3 p, vec3 h, float round) {
    // Measures to a box shrunk by the radius, then takes the radius off, so corners are rounded
    // while the outer size stays h. With half size 0.1 and round 0.02, the point at x = 0.1 gives
    // q.x = 0.02 and a distance of 0.
    vec3 q = glm::abs(p) - (h - round);
    return glm::length(glm::max(q, vec3(0))) + std::min(std::max({q.x, q.y, q.z}), 0.0f) - round;
}

float sdCapsule(vec3 p, vec3 a, vec3 b, float r) {
    vec3 pa = p - a, ba = b - a;
    float len2 = glm::dot(ba, ba);
    // h is the nearest point along the segment, from 0 at a to 1 at b. When both ends coincide
    // there is no direction to project on, and h = 0 leaves a plain sphere.
    float h = len2 > 0 ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h) - r;
}

// A cone with rounded ends: spheres of radius r1 at a and r2 at b, and their tangent hull.
float sdRoundCone(vec3 p, vec3 a, vec3 b, float r1, float r2) {
    vec3 ba = b - a;
    float l2 = glm::dot(ba, ba);
    float rr = r1 - r2;
    // This return also ensures that a2 below is positive and that l2 is not zero when it is
    // inverted.
    if (l2 <= rr * rr + 1e-12f) return r1 > r2 ? glm::length(p - a) - r1 : glm::length(p - b) - r2;  // one sphere holds the other
    float a2 = l2 - rr * rr;
    float il2 = 1.0f / l2;
    vec3 pa = p - a;
    float y = glm::dot(pa, ba);
    float z = y - l2;
    // To put off the square root, the squared lengths here carry a factor of l2 squared: x2 for
    // the offset from the axis, y2 and z2 for the offsets along it from a and b. Multiplying by
    // il2 after the root brings back metres.
    vec3 xv = pa * l2 - ba * y;
    float x2 = glm::dot(xv, xv);
    float y2 = y * y * l2;
    float z2 = z * z * l2;
    float k = (rr > 0 ? 1.0f : rr < 0 ? -1.0f : 0.0f) * rr * rr * x2;
    // The three results are the three regions of the surface: the sphere at b, the sphere at a,
    // and otherwise the slanted side between their tangent circles.
    if ((z > 0 ? 1.0f : z < 0 ? -1.0f : 0.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - r2;
    if ((y > 0 ? 1.0f : y < 0 ? -1.0f : 0.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - r1;
    return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - r1;
}

float hash3(int x, int y, int z) {
    // The casts to unsigned make negative lattice coordinates and overflowing products wrap in a
    // defined way, so a lattice point gives the same value each time.
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(z) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffff) / 65535.0f;
}

// Smooth value noise in 0..1.
float noise3(vec3 p) {
    // floor, not truncation, keeps t in 0..1 for negative coordinates too. The curve t * t * (3 -
    // 2t) is flat at both ends, so the blobs join without creases at lattice planes.
    vec3 f = glm::floor(p);
    vec3 t = p - f;
    t = t * t * (3.0f - 2.0f * t);
    int x = int(f.x), y = int(f.y), z = int(f.z);
    float c[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) c[i][j][k] = hash3(x + i, y + j, z + k);
    auto lerp = [](float a, float b, float w) { return a + (b - a) * w; };
    float x00 = lerp(c[0][0][0], c[1][0][0], t.x), x10 = lerp(c[0][1][0], c[1][1][0], t.x);
    float x01 = lerp(c[0][0][1], c[1][0][1], t.x), x11 = lerp(c[0][1][1], c[1][1][1], t.x);
    return lerp(lerp(x00, x10, t.y), lerp(x01, x11, t.y), t.z);
}

float primitiveDistance(const ShapePrimitive& s, vec3 p) {
    float d = 0;
    switch (s.kind) {
        // Ellipsoids and boxes are defined about their own origin, so the point is moved and
        // turned back into their frame. Capsules and cones carry their two ends in the shape's
        // space and need no such step.
        case ShapeKind::Ellipsoid: d = sdEllipsoid(glm::inverse(s.rotation) * (p - s.at), s.size); break;
        case ShapeKind::Box: d = sdBox(glm::inverse(s.rotation) * (p - s.at), s.size, s.round); break;
        case ShapeKind::Capsule: d = sdCapsule(p, s.from, s.to, s.radius); break;
        case ShapeKind::Cone: d = sdRoundCone(p, s.from, s.to, s.radius, s.radius2); break;
    }
    // Tufts: the surface pushed out by up to the amplitude, in blobs of the fur's size.
    if (s.furAmplitude > 0) d -= s.furAmplitude * noise3(p / s.furSize + vec3(s.at.x * 7.1f, 3.3f, 1.7f));
    return d;
}

Color primitiveColor(const ShapePrimitive& s, vec3 p) {
    const ShapePattern& pt = s.pattern;
    switch (pt.kind) {
        case PatternKind::None: return s.color;
        case PatternKind::Stripes: {
            // u and v span the plane across the stripes. The helper vector changes when the axis
            // is nearly vertical, because its cross product with (0, 1, 0) would be close to zero
            // and could not be normalized.
            vec3 u = glm::normalize(glm::cross(pt.axis, std::abs(pt.axis.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0)));
            vec3 v = glm::cross(pt.axis, u);
            // Stripes bend and fork a little, as they do on a coat, instead of ruled lines.
            float bend = pt.wobble * (0.6f * std::sin(glm::dot(p, u) * 11.0f + 1.7f) + 0.4f * std::sin(glm::dot(p, v) * 7.0f));
            float phase = glm::dot(p, pt.axis) / pt.spacing + bend;
            // Subtracting the floor keeps the pattern even on both sides of the origin. With
            // spacing 0.15, width 0.5 and no wobble, 0.2 along the axis gives phase 1.33 and f
            // 0.33, a stripe; -0.03 gives phase -0.2 and f 0.8, the base colour.
            float f = phase - std::floor(phase);
            return f < pt.width ? pt.color : s.color;
        }
        case PatternKind::Fade: {
            // Equal ends would make smoothstep divide by zero, so they give a hard edge instead.
            float t = pt.to == pt.from ? (glm::dot(p, pt.axis) >= pt.to ? 1.0f : 0.0f)
                                       : glm::smoothstep(pt.from, pt.to, glm::dot(p, pt.axis));
            return Color(glm::mix(s.color.r, pt.color.r, t), glm::mix(s.color.g, pt.color.g, t), glm::mix(s.color.b, pt.color.b, t), 1);
        }
    }
    return s.color;
}

Color mixColor(Color a, Color b, float w) {  // a toward b by w
    return Color(a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w, 1);
}

// Stands for "nothing yet": evaluate treats d at this value as an empty union, and the mesher
// starts its bounds from it.
constexpr float kFar = 1e9f;

// The smooth union of the primitives, in order; cuts carve what came before them.
float evaluate(const ShapeDef& shape, vec3 p, Color* colour) {
    float d = kFar;
    Color c = shape.primitives.empty() ? Color() : shape.primitives.front().color;
    for (const ShapePrimitive& s : shape.primitives) {
        float k = s.blend >= 0 ? s.blend : shape.blend;
        float lower = glm::length(p - s.boundCentre) - s.boundRadius;  // no closer than its bounding sphere
        if (!s.cut) {
            // Once b - d reaches k, h is 1 and neither distance nor colour changes. The cheap
            // sphere distance is used to detect this without evaluating the primitive.
            if (d < kFar && lower - d >= k) continue;  // too far to change the union
            float b = primitiveDistance(s, p);
            // The first solid primitive is taken as it is; blending it with the kFar placeholder
            // would be meaningless.
            if (d >= kFar) {
                d = b;
                if (colour) c = primitiveColor(s, p);
                continue;
            }
            // Crisp joins take a branch of their own because the blend weight divides by k.
            if (k <= 0) {
                if (b < d) {
                    d = b;
                    if (colour) c = primitiveColor(s, p);
                }
                continue;
            }
            float h = std::clamp(0.5f + 0.5f * (b - d) / k, 0.0f, 1.0f);  // 1: the union so far wins
            if (colour && h < 1) c = mixColor(primitiveColor(s, p), c, h);
            // The last term swells the join: with b = d = 0 and k = 0.05, h is 0.5 and d becomes
            // -0.0125, a quarter of k inside. It fades to 0 where either side wins outright.
            d = glm::mix(b, d, h) - k * h * (1 - h);
        } else {
            // A cut met before any solid has nothing to carve. Otherwise it matters only where b <
            // k - d, so a sphere distance at or beyond that limit ends the work early.
            if (d >= kFar || lower >= std::max(k, 0.0f) - d) continue;
            float b = primitiveDistance(s, p);
            if (k <= 0) d = std::max(d, -b);
            else {
                float h = std::clamp(0.5f - 0.5f * (b + d) / k, 0.0f, 1.0f);
                // The mirror image of the union: a smooth maximum of d and -b, which rounds the
                // rim of the hole. Colour is left alone, so a carved surface shows the colour of
                // the solids around it.
                d = glm::mix(d, -b, h) + k * h * (1 - h);
            }
        }
    }
    if (colour) *colour = c;
    return d;
}

}  // namespace

std::shared_ptr<ShapeDef> parseShape(const json& j) {
    if (!j.is_object()) throw ShapeError("", "a shape is an object with \"parts\"");
    auto shape = std::make_shared<ShapeDef>();
    shape->blend = std::max(0.0f, number(j, "blend", 0.05f, ""));
    shape->cell = number(j, "cell", 0, "");
    if (shape->cell < 0) throw ShapeError("cell", "the cell size cannot be negative");
    // The colour of parts that name none of their own.
    Color base(0.8f, 0.8f, 0.8f, 1);
    if (auto it = j.find("color"); it != j.end()) base = color(*it, "color");
    auto parts = j.find("parts");
    if (parts == j.end() || !parts->is_array() || parts->empty()) throw ShapeError("parts", "a shape needs a list of at least one part");
    for (std::size_t i = 0; i < parts->size(); ++i) {
        std::string where = "parts[" + std::to_string(i) + "]";
        const json& pj = (*parts)[i];
        ShapePrimitive s = parsePrimitive(pj, where, base);
        shape->primitives.push_back(s);
        if (auto m = pj.find("mirror"); m != pj.end()) {
            if (!m->is_boolean()) throw ShapeError(where + ".mirror", "expected true or false");
            // The copy goes in directly after its original, so later parts, cuts included, act on
            // both.
            if (m->get<bool>()) shape->primitives.push_back(mirrored(s));
        }
    }
    // Cuts only remove, so a list of nothing but cuts would have no surface to mesh.
    if (std::all_of(shape->primitives.begin(), shape->primitives.end(), [](const ShapePrimitive& s) { return s.cut; }))
        throw ShapeError("parts", "a shape needs at least one part that is not a cut");
    for (auto& [key, value] : j.items())
        if (key != "blend" && key != "cell" && key != "color" && key != "parts")
            throw ShapeError(key, "unknown key '" + key + "' in a shape (blend, cell, color, parts)");
    // This json type keeps object keys sorted, so whitespace and key order in the source text do
    // not alter the key, while a change to any value does. The version seeds the hash, which gives
    // a new mesher new file names.
    std::string text = j.dump();
    shape->key = fnv(text.data(), text.size(), fnv(&kMesherVersion, sizeof kMesherVersion));
    return shape;
}

float shapeDistance(const ShapeDef& shape, vec3 p) { return evaluate(shape, p, nullptr); }

Color shapeColor(const ShapeDef& shape, vec3 p) {
    Color c;
    evaluate(shape, p, &c);
    return c;
}

// ---------------------------------------------------------------- surface nets

void meshShape(const ShapeDef& shape, ShapeMesh& out, int coarsen) {
    out = {};
    vec3 lo(kFar), hi(-kFar);
    for (const ShapePrimitive& s : shape.primitives) {
        // A cut cannot extend the solid, so it has no say in the grid's size.
        if (s.cut) continue;
        lo = glm::min(lo, s.boundCentre - s.boundRadius);
        hi = glm::max(hi, s.boundCentre + s.boundRadius);
    }
    // With no solid primitive lo keeps its high start and hi its low one, and the cleared mesh is
    // returned.
    if (lo.x > hi.x) return;
    vec3 extent = hi - lo;
    float largest = std::max({extent.x, extent.y, extent.z});
    // About 30 cells across a part: smooth enough to shade, few enough triangles for a phone.
    float cell = shape.cell > 0 ? shape.cell : std::clamp(largest / 30.0f, 0.01f, 0.1f);
    cell *= float(std::max(coarsen, 1));
    constexpr int kMaxCells = 160;  // a typo in a size cannot ask for a billion samples
    // Widens the cells of a very large shape: at 100 m across the clamp above gives 0.1, and this
    // raises it to (100 + 0.4) / 159, about 0.63.
    cell = std::max(cell, (largest + 4 * cell) / float(kMaxCells - 1));
    // The margin leaves outside samples around the solid and room for blends to bulge; the quad
    // loop does not visit the outermost layer of samples.
    lo -= vec3(2 * cell + shape.blend);
    hi += vec3(2 * cell + shape.blend);
    int n[3];
    for (int a = 0; a < 3; ++a) n[a] = std::min(kMaxCells, int(std::ceil((hi[a] - lo[a]) / cell)) + 1);
    auto index = [&](int x, int y, int z) { return (std::size_t(z) * std::size_t(n[1]) + std::size_t(y)) * std::size_t(n[0]) + std::size_t(x); };
    auto corner = [&](int x, int y, int z) { return lo + vec3(float(x), float(y), float(z)) * cell; };

    // At most 160 per axis, so about 4.1 million samples.
    const std::size_t samples = std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
    std::vector<float> field(samples, 0.0f);
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) field[index(x, y, z)] = evaluate(shape, corner(x, y, z), nullptr);

    // One vertex per cell that the surface crosses, at the mean of its edges' crossings.
    std::vector<std::int32_t> vertexOf(field.size(), -1);
    // Bits 0, 1 and 2 of a corner number are its x, y and z offsets, the same scheme used to fill
    // v. The edges run along x, then y, then z, four of each.
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int z = 0; z + 1 < n[2]; ++z)
        for (int y = 0; y + 1 < n[1]; ++y)
            for (int x = 0; x + 1 < n[0]; ++x) {
                float v[8];
                int inside = 0;
                for (int i = 0; i < 8; ++i) {
                    v[i] = field[index(x + (i & 1), y + ((i >> 1) & 1), z + ((i >> 2) & 1))];
                    inside += v[i] < 0;
                }
                // A cell with corners of both signs has at least one crossing edge, so the
                // division by crossings below is never by zero.
                if (inside == 0 || inside == 8) continue;
                vec3 sum(0);
                int crossings = 0;
                for (auto& e : kEdges) {
                    float a = v[e[0]], b = v[e[1]];
                    // A sample of exactly 0 counts as outside, here and in the quad loop. Both
                    // must agree, or quads would look for vertices that were not made.
                    if ((a < 0) == (b < 0)) continue;
                    // The signs differ, so a - b is not 0. For a = -0.01 and b = 0.03, t is 0.25:
                    // the crossing lies a quarter of the way along.
                    float t = a / (a - b);
                    vec3 pa(float(e[0] & 1), float((e[0] >> 1) & 1), float((e[0] >> 2) & 1));
                    vec3 pb(float(e[1] & 1), float((e[1] >> 1) & 1), float((e[1] >> 2) & 1));
                    sum += glm::mix(pa, pb, t);
                    ++crossings;
                }
                vec3 p = corner(x, y, z) + sum / float(crossings) * cell;
                vertexOf[index(x, y, z)] = std::int32_t(out.vertices.size());
                // The normal and colour are placeholders, overwritten once the positions are
                // known.
                out.vertices.push_back({p, vec3(0, 1, 0), vec4(1)});
            }

    // One quad per grid edge the surface crosses, joining the four cells around that edge.
    for (int z = 1; z + 1 < n[2]; ++z)
        for (int y = 1; y + 1 < n[1]; ++y)
            for (int x = 1; x + 1 < n[0]; ++x) {
                float v0 = field[index(x, y, z)];
                for (int axis = 0; axis < 3; ++axis) {
                    int dx = axis == 0, dy = axis == 1, dz = axis == 2;
                    float v1 = field[index(x + dx, y + dy, z + dz)];
                    if ((v0 < 0) == (v1 < 0)) continue;
                    // The other two axes, in a fixed cyclic order so the winding follows the sign.
                    int ua = (axis + 1) % 3, va = (axis + 2) % 3;
                    int c[4][3];
                    for (int q = 0; q < 4; ++q) {
                        // The four steps walk around the edge as a loop. For an edge along x, u is
                        // y and v is z, and q = 0..3 visits the cells at (y-1, z-1), (y, z-1), (y,
                        // z), (y-1, z).
                        int du = (q == 1 || q == 2) ? 0 : -1, dv = (q >= 2) ? 0 : -1;
                        int cc[3] = {x, y, z};
                        cc[ua] += du;
                        cc[va] += dv;
                        std::copy(cc, cc + 3, c[q]);
                    }
                    std::int32_t id[4];
                    bool ok = true;
                    // All four cells contain this edge, whose ends differ in sign, so the earlier
                    // loop gave each of them a vertex; an id of -1 drops the quad.
                    for (int q = 0; q < 4 && ok; ++q) ok = (id[q] = vertexOf[index(c[q][0], c[q][1], c[q][2])]) >= 0;
                    if (!ok) continue;
                    // Order 0 (-u,-v), 3 (-u, v)... makes a loop; flip it when the inside is ahead.
                    std::uint32_t a = std::uint32_t(id[0]), b = std::uint32_t(id[3]), cq = std::uint32_t(id[2]), d = std::uint32_t(id[1]);
                    // Unswapped, the counter-clockwise side of a, b, cq, d faces back along the
                    // axis, which is outward when v0 is outside. When v0 is inside, the swap turns
                    // the quad to face forward.
                    if (v0 < 0) std::swap(b, d);
                    // Split along the shorter diagonal: fewer slivers on curved skin.
                    const vec3 &pa = out.vertices[a].position, &pb = out.vertices[b].position, &pc = out.vertices[cq].position,
                               &pd = out.vertices[d].position;
                    if (glm::distance(pa, pc) <= glm::distance(pb, pd))
                        out.indices.insert(out.indices.end(), {a, b, cq, a, cq, d});
                    else
                        out.indices.insert(out.indices.end(), {a, b, d, b, cq, d});
                }
            }

    // Smooth shading from the field's gradient, and the coat where each vertex lies.
    float e = cell * 0.35f;
    vec3 blo(kFar), bhi(-kFar);
    for (ShapeVertex& vert : out.vertices) {
        vec3 p = vert.position;
        // Central differences along each axis. The field grows outward, so the gradient points out
        // of the solid; the step length cancels when g is normalized.
        vec3 g(evaluate(shape, p + vec3(e, 0, 0), nullptr) - evaluate(shape, p - vec3(e, 0, 0), nullptr),
               evaluate(shape, p + vec3(0, e, 0), nullptr) - evaluate(shape, p - vec3(0, e, 0), nullptr),
               evaluate(shape, p + vec3(0, 0, e), nullptr) - evaluate(shape, p - vec3(0, 0, e), nullptr));
        float len = glm::length(g);
        vert.normal = len > 1e-9f ? g / len : vec3(0, 1, 0);
        Color c = shapeColor(shape, p);
        vert.color = vec4(c.r, c.g, c.b, 1);
        blo = glm::min(blo, p);
        bhi = glm::max(bhi, p);
    }
    if (!out.vertices.empty()) {
        // Centred on the box around the vertices and reaching the farthest one, so it fits the
        // finished mesh rather than the primitives' spheres.
        out.boundsCentre = (blo + bhi) * 0.5f;
        for (const ShapeVertex& vert : out.vertices)
            out.boundsRadius = std::max(out.boundsRadius, glm::distance(vert.position, out.boundsCentre));
    }
}

// ---------------------------------------------------------------- cache

namespace {

constexpr char kMagic[4] = {'W', 'S', 'S', 'H'};

// Written and read as raw memory, like ShapeVertex, so the file follows this layout. Changing
// either struct calls for a higher kMesherVersion, or old files would be taken for current ones.
struct CacheHeader {
    char magic[4];
    std::uint32_t version;
    std::uint64_t key;
    std::uint32_t vertexCount, indexCount;
    float bounds[4];
};

}  // namespace

std::filesystem::path shapeCacheFile(const std::filesystem::path& dir, std::uint64_t key) {
    // Sixteen zero-padded hex digits, so names have equal length: key 0x1f gives
    // 000000000000001f.bin.
    return dir / fmt::format("{:016x}.bin", key);
}

bool saveShapeMesh(const ShapeMesh& mesh, std::uint64_t key, const std::filesystem::path& file, std::string& error) {
    CacheHeader header{};
    std::memcpy(header.magic, kMagic, 4);
    header.version = kMesherVersion;
    header.key = key;
    header.vertexCount = std::uint32_t(mesh.vertices.size());
    header.indexCount = std::uint32_t(mesh.indices.size());
    header.bounds[0] = mesh.boundsCentre.x, header.bounds[1] = mesh.boundsCentre.y, header.bounds[2] = mesh.boundsCentre.z;
    header.bounds[3] = mesh.boundsRadius;
    std::size_t vbytes = mesh.vertices.size() * sizeof(ShapeVertex), ibytes = mesh.indices.size() * sizeof(std::uint32_t);
    // Chains the vertices and then the indices; loadShapeMesh has to hash in the same order.
    std::uint64_t sum = fnv(mesh.indices.data(), ibytes, fnv(mesh.vertices.data(), vbytes));

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = fmt::format("cannot create {}: {}", file.parent_path().string(), ec.message());
        return false;
    }
    // A unique temporary name: two processes sharing a data folder never write the same file.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The temporary file sits beside the target, so the rename stays within one file system.
    std::filesystem::path tmp = file;
    tmp += fmt::format(".{:x}.{:x}.tmp", std::hash<std::thread::id>{}(std::this_thread::get_id()), stamp);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(mesh.vertices.data()), std::streamsize(vbytes));
        out.write(reinterpret_cast<const char*>(mesh.indices.data()), std::streamsize(ibytes));
        out.write(reinterpret_cast<const char*>(&sum), sizeof sum);
        // Pushes buffered bytes out before the state is tested, so a full disk is noticed here and
        // not after the rename.
        out.flush();
        if (!out) {
            error = fmt::format("cannot write {}", tmp.string());
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    // The stream was closed at the end of the block above. The rename replaces an existing file in
    // one step, so a reader finds either the old file or the complete new one.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = fmt::format("cannot rename {} to {}: {}", tmp.string(), file.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool loadShapeMesh(const std::filesystem::path& file, std::uint64_t key, ShapeMesh& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "missing";
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CacheHeader header{};
    // The smallest valid file is a header and a checksum with no mesh data between them.
    if (bytes.size() < sizeof header + sizeof(std::uint64_t)) {
        error = fmt::format("file too short ({} bytes)", bytes.size());
        return false;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, 4) != 0) {
        error = "not a shape cache file";
        return false;
    }
    if (header.version != kMesherVersion || header.key != key) {
        error = fmt::format("made by mesher {} for key {:016x}", header.version, header.key);
        return false;
    }
    // Widened before multiplying, so large counts do not wrap in 32 bits.
    std::size_t vbytes = std::size_t(header.vertexCount) * sizeof(ShapeVertex);
    std::size_t ibytes = std::size_t(header.indexCount) * sizeof(std::uint32_t);
    // Has to come before the resizes and copies: it proves that the counts match the bytes
    // present, so damaged counts cannot cause a huge allocation or a read past the buffer.
    if (bytes.size() != sizeof header + vbytes + ibytes + sizeof(std::uint64_t)) {
        error = fmt::format("size {} does not match its counts", bytes.size());
        return false;
    }
    // The caller's mesh is untouched until here. From this point a failure clears it, so false
    // never leaves half-loaded data behind.
    out.vertices.resize(header.vertexCount);
    out.indices.resize(header.indexCount);
    std::memcpy(out.vertices.data(), bytes.data() + sizeof header, vbytes);
    std::memcpy(out.indices.data(), bytes.data() + sizeof header + vbytes, ibytes);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + sizeof header + vbytes + ibytes, sizeof stored);
    if (stored != fnv(out.indices.data(), ibytes, fnv(out.vertices.data(), vbytes))) {
        error = "checksum mismatch";
        out = {};
        return false;
    }
    // Guarantees that whoever uses the mesh can look up vertices by index without checking again.
    for (std::uint32_t i : out.indices)
        if (i >= header.vertexCount) {
            error = "an index beyond the vertices";
            out = {};
            return false;
        }
    out.boundsCentre = vec3(header.bounds[0], header.bounds[1], header.bounds[2]);
    out.boundsRadius = header.bounds[3];
    return true;
}

}  // namespace ws
