#include "hunter/foliage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace ws {

using nlohmann::json;

void FieldTraits<FoliageShape>::read(FoliageShape& out, const json& v, FieldContext&) {
    static const std::pair<const char*, FoliageShape> kNames[] = {
        {"sphere", FoliageShape::Sphere}, {"box", FoliageShape::Box}, {"cone", FoliageShape::Cone}, {"cylinder", FoliageShape::Cylinder}};
    if (v.is_string())
        for (auto& [name, shape] : kNames)
            if (v.get_ref<const std::string&>() == name) {
                out = shape;
                return;
            }
    throw FieldError("expected \"sphere\", \"box\", \"cone\" or \"cylinder\", got " + describeJson(v));
}

std::string FieldTraits<FoliageShape>::print(FoliageShape s) {
    switch (s) {
    case FoliageShape::Sphere: return "sphere";
    case FoliageShape::Box: return "box";
    case FoliageShape::Cone: return "cone";
    case FoliageShape::Cylinder: return "cylinder";
    }
    return "sphere";
}

void FieldTraits<Opacity>::read(Opacity& out, const json& v, FieldContext&) {
    const float o = jsonFloat(v, "an opacity from 0 to 1");
    if (o < 0 || o > 1) throw FieldError("expected an opacity from 0 to 1, got " + describeJson(v));
    out.value = o;
}

namespace {

// The scene's foliage for line-of-sight tests: each piece as the matrix into its unit shape
// and a bounding sphere, filed in a grid of square cells over the ground so that a line meets
// only the pieces of the cells it crosses.
class FoliageIndex : public SceneData {
public:
    bool stale = true;

    void rebuild(Scene& scene);
    float clearance(vec3 from, vec3 to);

private:
    struct Piece {
        mat4 toUnit;
        vec3 centre;
        float radius;
        float keep;  // the share of the view behind it that it leaves
        FoliageShape shape;
    };
    std::vector<Piece> pieces_;
    std::vector<unsigned> seen_;  // the last query that tested each piece
    unsigned query_ = 0;
    vec2 origin_{0};
    float cell_ = 8;
    int columns_ = 0, rows_ = 0;
    std::vector<int> first_;  // cell c holds items_[first_[c] .. first_[c + 1])
    std::vector<int> items_;

    bool meets(const Piece& p, vec3 from, vec3 to) const;
};

constexpr float kCell = 8;     // metres: a few crowns across
constexpr int kMostCells = 256;  // per side; a larger world gets larger cells

void FoliageIndex::rebuild(Scene& scene) {
    stale = false;
    pieces_.clear();
    for (Foliage* f : scene.engine().enabledComponents<Foliage>()) {
        if (&f->scene() != &scene) continue;
        const mat4 world = f->transform().localToWorld() * glm::translate(mat4(1), f->center) * glm::scale(mat4(1), f->size);
        if (std::abs(glm::determinant(world)) < 1e-9f) continue;  // flat: nothing to look through
        Piece p;
        p.toUnit = glm::inverse(world);
        p.centre = vec3(world[3]);
        const float half = f->shape == FoliageShape::Cylinder ? 1.0f : 0.5f;
        p.radius = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const vec3 c((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? half : -half, (corner & 4) ? 0.5f : -0.5f);
            p.radius = std::max(p.radius, glm::length(vec3(world * vec4(c, 1)) - p.centre));
        }
        p.keep = 1 - f->opacity.value;
        p.shape = f->shape;
        if (p.keep < 1) pieces_.push_back(p);
    }
    seen_.assign(pieces_.size(), query_);
    first_.clear();
    items_.clear();
    columns_ = rows_ = 0;
    if (pieces_.empty()) return;

    vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (const Piece& p : pieces_) {
        lo = glm::min(lo, vec2(p.centre.x, p.centre.z) - p.radius);
        hi = glm::max(hi, vec2(p.centre.x, p.centre.z) + p.radius);
    }
    origin_ = lo;
    cell_ = std::max({kCell, (hi.x - lo.x) / kMostCells, (hi.y - lo.y) / kMostCells});
    columns_ = std::max(1, int(std::ceil((hi.x - lo.x) / cell_)));
    rows_ = std::max(1, int(std::ceil((hi.y - lo.y) / cell_)));
    auto cellsOf = [&](const Piece& p, auto&& visit) {
        const vec2 a = (vec2(p.centre.x, p.centre.z) - p.radius - origin_) / cell_, b = (vec2(p.centre.x, p.centre.z) + p.radius - origin_) / cell_;
        const int x0 = std::clamp(int(a.x), 0, columns_ - 1), x1 = std::clamp(int(b.x), 0, columns_ - 1);
        const int z0 = std::clamp(int(a.y), 0, rows_ - 1), z1 = std::clamp(int(b.y), 0, rows_ - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) visit(z * columns_ + x);
    };
    first_.assign(std::size_t(columns_) * rows_ + 1, 0);
    for (const Piece& p : pieces_) cellsOf(p, [&](int c) { ++first_[std::size_t(c) + 1]; });
    for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
    items_.resize(std::size_t(first_.back()));
    std::vector<int> fill(first_.begin(), first_.end() - 1);
    for (std::size_t i = 0; i < pieces_.size(); ++i) cellsOf(pieces_[i], [&](int c) { items_[std::size_t(fill[std::size_t(c)]++)] = int(i); });
}

// Narrows [t0, t1] to where p + t d lies within [lo, hi]; false when nothing is left.
bool clip(float p, float d, float lo, float hi, float& t0, float& t1) {
    if (std::abs(d) < 1e-12f) return p >= lo && p <= hi;
    float a = (lo - p) / d, b = (hi - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

// Whether a t² + b t + c drops to 0 or below somewhere in [t0, t1].
bool dipsTo0(float a, float b, float c, float t0, float t1) {
    auto f = [&](float t) { return (a * t + b) * t + c; };
    if (f(t0) <= 0 || f(t1) <= 0) return true;
    if (a <= 0) return false;  // the least is at an end
    const float t = -b / (2 * a);
    return t > t0 && t < t1 && f(t) <= 0;
}

bool FoliageIndex::meets(const Piece& piece, vec3 from, vec3 to) const {
    // The bounding sphere first: most pieces in a crossed cell are off the line.
    const vec3 d = to - from;
    const float len2 = glm::dot(d, d);
    const float t = len2 > 0 ? std::clamp(glm::dot(piece.centre - from, d) / len2, 0.0f, 1.0f) : 0.0f;
    const vec3 near = from + d * t - piece.centre;
    if (glm::dot(near, near) > piece.radius * piece.radius) return false;

    // Then the shape itself, in its unit space, where the line is p + t u for t in [0, 1].
    const vec3 p(piece.toUnit * vec4(from, 1)), u = vec3(piece.toUnit * vec4(to, 1)) - p;
    float t0 = 0, t1 = 1;
    switch (piece.shape) {
    case FoliageShape::Sphere:
        return dipsTo0(glm::dot(u, u), 2 * glm::dot(p, u), glm::dot(p, p) - 0.25f, 0, 1);
    case FoliageShape::Box:
        return clip(p.x, u.x, -0.5f, 0.5f, t0, t1) && clip(p.y, u.y, -0.5f, 0.5f, t0, t1) && clip(p.z, u.z, -0.5f, 0.5f, t0, t1);
    case FoliageShape::Cylinder:
        return clip(p.y, u.y, -1, 1, t0, t1) &&
               dipsTo0(u.x * u.x + u.z * u.z, 2 * (p.x * u.x + p.z * u.z), p.x * p.x + p.z * p.z - 0.25f, t0, t1);
    case FoliageShape::Cone: {
        // Radius (0.5 - y) / 2 from 0.5 at the base (y = -0.5) to the tip (y = 0.5).
        if (!clip(p.y, u.y, -0.5f, 0.5f, t0, t1)) return false;
        const float q = 0.5f - p.y;
        return dipsTo0(u.x * u.x + u.z * u.z - u.y * u.y * 0.25f, 2 * (p.x * u.x + p.z * u.z) + q * u.y * 0.5f,
                       p.x * p.x + p.z * p.z - q * q * 0.25f, t0, t1);
    }
    }
    return false;
}

float FoliageIndex::clearance(vec3 from, vec3 to) {
    if (pieces_.empty()) return 1;
    if (++query_ == 0) {  // wrapped: no piece may look tested already
        std::fill(seen_.begin(), seen_.end(), 0u);
        query_ = 1;
    }
    float left = 1;
    auto test = [&](int cell) {
        for (int k = first_[std::size_t(cell)]; k < first_[std::size_t(cell) + 1]; ++k) {
            const auto i = std::size_t(items_[std::size_t(k)]);
            if (seen_[i] == query_) continue;
            seen_[i] = query_;
            if (meets(pieces_[i], from, to)) left *= pieces_[i].keep;
            if (left < kSeenThroughFoliage) return false;
        }
        return true;
    };
    // Walk the cells the line crosses on the ground, from one cell border to the next.
    const vec2 a = (vec2(from.x, from.z) - origin_) / cell_, b = (vec2(to.x, to.z) - origin_) / cell_;
    const vec2 d = b - a;
    float t0 = 0, t1 = 1;
    // The grid's edge cells reach to its bounds only; a line beyond them meets nothing.
    if (!clip(a.x, d.x, 0, float(columns_), t0, t1) || !clip(a.y, d.y, 0, float(rows_), t0, t1)) return left;
    const vec2 start = a + d * t0;
    int x = std::clamp(int(start.x), 0, columns_ - 1), z = std::clamp(int(start.y), 0, rows_ - 1);
    const int stepX = d.x > 0 ? 1 : -1, stepZ = d.y > 0 ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float deltaX = d.x != 0 ? 1 / std::abs(d.x) : inf, deltaZ = d.y != 0 ? 1 / std::abs(d.y) : inf;
    float nextX = d.x != 0 ? t0 + (float(d.x > 0 ? x + 1 : x) - start.x) / d.x : inf;
    float nextZ = d.y != 0 ? t0 + (float(d.y > 0 ? z + 1 : z) - start.y) / d.y : inf;
    for (;;) {
        if (!test(z * columns_ + x)) return left;
        if (std::min(nextX, nextZ) > t1) return left;
        if (nextX < nextZ) {
            x += stepX;
            nextX += deltaX;
        } else {
            z += stepZ;
            nextZ += deltaZ;
        }
        if (x < 0 || x >= columns_ || z < 0 || z >= rows_) return left;
    }
}

}  // namespace

void Foliage::describe(Describe<Foliage>& d) {
    d.field("shape", &Foliage::shape).field("center", &Foliage::center).field("size", &Foliage::size).field("opacity", &Foliage::opacity);
}

void Foliage::onEnable() { scene().data<FoliageIndex>().stale = true; }

void Foliage::onDisable() {
    if (auto* index = scene().findData<FoliageIndex>()) index->stale = true;
}

float foliageClearance(Scene& scene, vec3 from, vec3 to) {
    auto* index = scene.findData<FoliageIndex>();
    if (!index) return 1;
    if (index->stale) index->rebuild(scene);
    return index->clearance(from, to);
}

}  // namespace ws
