// Smooth shapes: a body part (or a rock, a tree) described as ellipsoids, capsules, tapered
// cones and rounded boxes blended by a smooth union, with coat colours and patterns, and
// meshed once by surface nets into a low-poly mesh with vertex colours.
//
// A shape in content is an object:
//   {"blend": 0.05, "cell": 0.03, "color": "#c8953f", "parts": [PRIMITIVE, ...]}
// and each primitive one of
//   {"ellipsoid": [rx, ry, rz], "at": [x, y, z], "rotation": [x, y, z]}
//   {"box": [hx, hy, hz], "round": 0.02, "at": ..., "rotation": ...}
//   {"capsule": 0.1, "from": [x, y, z], "to": [x, y, z]}
//   {"cone": [r_from, r_to], "from": ..., "to": ...}   (a tapered capsule)
// with optional "color", "blend" (how softly it joins what comes before it; 0 is a crisp
// edge, as for eyes and horns), "mirror": true (also the copy mirrored across x, for pairs
// of ears, eyes, tusks, horns), "fur": [amplitude, size] (a bristly, shaggy surface),
// "cut": true (carves instead of adding) and "pattern":
//   {"stripes": "#111111", "across": [0, 0, 1], "spacing": 0.14, "width": 0.5, "wobble": 0.3}
//   {"fade": "#ffffff", "along": [0, 0, -1], "from": 0.3, "to": 0.4}  (a tail tip, a belly)
// Sizes are metres in the space of the part that carries the shape.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace ws {

enum class ShapeKind { Ellipsoid, Box, Capsule, Cone };
enum class PatternKind { None, Stripes, Fade };

struct ShapePattern {
    PatternKind kind = PatternKind::None;
    Color color{0, 0, 0, 1};
    vec3 axis{0, 0, 1};  // stripes: the direction they repeat along; fade: the direction it grows
    float spacing = 0.15f, width = 0.5f, wobble = 0;  // stripes
    float from = 0, to = 0.1f;                         // fade, along `axis` from the part's origin
};

struct ShapePrimitive {
    ShapeKind kind = ShapeKind::Ellipsoid;
    vec3 at{0};
    quat rotation{1, 0, 0, 0};
    vec3 size{0.1f};  // ellipsoid radii, box half sizes
    vec3 from{0}, to{0};
    float radius = 0.1f, radius2 = 0.1f;  // capsule, cone (at from, at to)
    float round = 0;                      // box corners
    float blend = -1;                     // <0: the shape's
    bool cut = false;
    Color color{0.8f, 0.8f, 0.8f, 1};
    float furAmplitude = 0, furSize = 0.05f;
    ShapePattern pattern;
    // Filled by the parser: a sphere holding the primitive, for skipping far ones.
    vec3 boundCentre{0};
    float boundRadius = 0;
};

struct ShapeDef {
    std::vector<ShapePrimitive> primitives;
    float blend = 0.05f;
    float cell = 0;  // grid spacing of the mesher; 0: from the shape's size
    std::uint64_t key = 0;  // hash of the description and the mesher version: the cache's name
};

struct ShapeVertex {
    vec3 position;
    vec3 normal;
    vec4 color;
};

struct ShapeMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    vec3 boundsCentre{0};                // a sphere holding every vertex
    float boundsRadius = 0;
};

// Thrown by parseShape: `where` is the place inside the shape ("parts[2].cone").
struct ShapeError : std::runtime_error {
    std::string where;
    ShapeError(std::string w, const std::string& what) : std::runtime_error(what), where(std::move(w)) {}
};

// Parses a shape description; throws ShapeError naming the place relative to the shape.
std::shared_ptr<ShapeDef> parseShape(const nlohmann::json& j);

// Signed distance in metres (negative inside) and the coat colour at `p`.
float shapeDistance(const ShapeDef& shape, vec3 p);
Color shapeColor(const ShapeDef& shape, vec3 p);

// Meshes the shape's surface; an empty mesh when the shape has no inside. `coarsen` widens
// the mesher's cells (2: about a quarter of the triangles), for the shape seen from far off.
void meshShape(const ShapeDef& shape, ShapeMesh& out, int coarsen = 1);

// The on-disk cache: <dir>/<key>.bin, written atomically. Reading gives false (and why) for a
// missing, damaged or mismatched file.
std::filesystem::path shapeCacheFile(const std::filesystem::path& dir, std::uint64_t key);
bool saveShapeMesh(const ShapeMesh& mesh, std::uint64_t key, const std::filesystem::path& file, std::string& error);
bool loadShapeMesh(const std::filesystem::path& file, std::uint64_t key, ShapeMesh& out, std::string& error);

}  // namespace ws
