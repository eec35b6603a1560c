/*
 * Turns rules written as json into a list of prefab placements. Reading comes first: the rule
 * reader checks each key and throws a FieldError that names the bad one, with helpers for ranges,
 * regions and keep-out shapes. Scatter::place then takes the rules in order, each with its own
 * random stream, and either lays pieces along a line or throws points into the region's bounding
 * box and keeps those that pass the ground tests. The rules share the output and the list of
 * spaced points, so an earlier rule can take room from a later one. A vec2 here is a ground
 * position whose y holds the world z.
 */
#include "engine/world/scatter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/reflect.h"
#include "engine/world/terrain.h"

namespace ws {

using nlohmann::json;

void Scatter::describe(Describe<Scatter>& d) {
    d.field("seed", &Scatter::seed).field("keepOut", &Scatter::keepOut).field("clearings", &Scatter::clearings).field("rules", &Scatter::rules);
}

// ---------------------------------------------------------------- reading rules

namespace {

vec2 readRange(const json& v, const char* key, float lo, float hi) {
    // A single number becomes a range with equal ends, so a draw from it gives that number back: 2
    // is read as 2 .. 2.
    if (v.is_number()) return vec2(v.get<float>());
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw FieldError(std::string(key) + ": expected [min, max] or a number, got " + describeJson(v));
    vec2 r(v[0].get<float>(), v[1].get<float>());
    if (r.x > r.y) throw FieldError(std::string(key) + ": the minimum " + describeJson(v[0]) + " is above the maximum " + describeJson(v[1]));
    // The ends are known to be in order by now, so testing the lower against lo and the upper
    // against hi covers both.
    if (r.x < lo || r.y > hi)
        throw FieldError(std::string(key) + ": " + describeJson(v) + " is outside " + formatFloat(lo) + " .. " + formatFloat(hi));
    return r;
}

std::vector<vec2> readPoints(const json& v, const char* key, std::size_t atLeast) {
    if (!v.is_array()) throw FieldError(std::string(key) + ": expected [[x, z], ...], got " + describeJson(v));
    std::vector<vec2> points;
    FieldContext none;
    for (std::size_t i = 0; i < v.size(); ++i) {
        vec2 p;
        try {
            FieldTraits<vec2>::read(p, v[i], none);
        } catch (const FieldError&) {
            // The inner error is replaced by one that gives the point's index, since a long list
            // is hard to search by its values alone.
            throw FieldError(std::string(key) + ": point " + std::to_string(i) + ": expected [x, z], got " + describeJson(v[i]));
        }
        points.push_back(p);
    }
    if (points.size() < atLeast)
        throw FieldError(std::string(key) + ": needs at least " + std::to_string(atLeast) + " points, got " + std::to_string(points.size()));
    return points;
}

float readNonNegative(const json& v, const char* key) {
    if (!v.is_number() || v.get<double>() < 0) throw FieldError(std::string(key) + ": expected a number of at least 0, got " + describeJson(v));
    return v.get<float>();
}

// Builds the region in a local value and checks rules that span several keys only after the loop,
// when the shape, "width" and "inner" are all known whatever order they came in. The text "all"
// returns the region as it is constructed.
ScatterRegion readRegion(const json& v) {
    ScatterRegion r;
    if (v.is_string() && v.get_ref<const std::string&>() == "all") return r;
    if (!v.is_object())
        throw FieldError("region: expected \"all\", {\"circle\": [x, z, r]}, {\"polygon\": [[x, z], ...]} or {\"path\": [[x, z], ...], \"width\": w}, got " +
                         describeJson(v));
    int shapes = 0;
    FieldContext none;
    for (auto& [key, value] : v.items()) {
        if (key == "circle") {
            ++shapes;
            r.kind = ScatterRegion::Circle;
            try {
                FieldTraits<vec3>::read(r.circle, value, none);
            } catch (const FieldError&) {
                throw FieldError("region: circle: expected [x, z, radius], got " + describeJson(value));
            }
            // The vec3 is packed as centre x, centre z, radius, so circle.z is the radius and not
            // a world coordinate.
            if (r.circle.z <= 0) throw FieldError("region: circle: the radius must be above 0, got " + describeJson(value));
        } else if (key == "polygon") {
            ++shapes;
            r.kind = ScatterRegion::Polygon;
            r.points = readPoints(value, "region: polygon", 3);
        } else if (key == "path") {
            ++shapes;
            r.kind = ScatterRegion::Path;
            r.points = readPoints(value, "region: path", 2);
        } else if (key == "width") {
            r.width = readNonNegative(value, "region: width");
        } else if (key == "inner") {
            r.inner = readNonNegative(value, "region: inner");
        } else {
            throw FieldError("region: unknown key '" + key + "' (circle, polygon, path, width, inner)");
        }
    }
    // Each shape key overwrites `kind`, so without the counter a region with both a circle and a
    // path would silently keep whichever was read last.
    if (shapes != 1) throw FieldError("region: give one of circle, polygon or path, got " + describeJson(v));
    if (r.kind == ScatterRegion::Path && r.width <= 0) throw FieldError("region: a path needs a \"width\" above 0");
    // "inner" is measured from the centre line to each side. With a width of 6 the band reaches 3
    // out, so an inner of 3 would leave no room between the two.
    if (r.kind == ScatterRegion::Path && r.inner * 2 >= r.width)
        throw FieldError("region: the path's \"inner\" must be less than half its \"width\"");
    if (r.kind == ScatterRegion::Circle && r.inner >= r.circle.z) throw FieldError("region: the circle's \"inner\" must be less than its radius");
    if (r.kind == ScatterRegion::Polygon && (r.width > 0 || r.inner > 0))
        throw FieldError("region: a polygon takes no \"width\" or \"inner\"");
    return r;
}

// The reader rejects a key that is missing from this set before it looks at values, so a new rule
// key has to be added here as well as read below. The set is sorted, which puts the keys in
// alphabetical order in the error text.
const std::set<std::string, std::less<>> kRuleKeys = {"prefab", "name", "count", "perHectare", "region", "keepOut", "height", "slope",
                                                      "scale", "yaw", "tint", "cluster", "spacing", "sink",
                                                      "lay", "inClearings"};

}  // namespace

// Fills a fresh rule and moves it to `out` as the last step, so a FieldError on the way leaves the
// caller's rule as it was. Unknown keys are refused first, so a misspelt optional key is reported
// instead of quietly leaving its default.
void FieldTraits<ScatterRule>::read(ScatterRule& out, const json& v, FieldContext& ctx) {
    if (!v.is_object()) throw FieldError("expected a rule {\"prefab\": ..., \"count\": ...}, got " + describeJson(v));
    ScatterRule r;
    for (auto& [key, value] : v.items()) {
        if (!kRuleKeys.count(key)) {
            std::string keys;
            for (auto& k : kRuleKeys) keys += (keys.empty() ? "" : ", ") + k;
            throw FieldError("unknown key '" + key + "' in a scatter rule; its keys: " + keys);
        }
    }
    auto p = v.find("prefab");
    if (p == v.end() || !p->is_string() || p->get_ref<const std::string&>().empty())
        throw FieldError("a scatter rule needs \"prefab\": the name of a prefab to place");
    r.prefab = p->get<std::string>();
    if (auto n = v.find("name"); n != v.end()) {
        if (!n->is_string() || n->get_ref<const std::string&>().find('/') != std::string::npos)
            throw FieldError("name: expected a text without '/', got " + describeJson(*n));
        r.name = n->get<std::string>();
    }
    auto count = v.find("count"), density = v.find("perHectare"), lay = v.find("lay");
    if (lay != v.end()) {
        if (count != v.end() || density != v.end())
            throw FieldError("lay: the line's length decides how many pieces; leave out \"count\" and \"perHectare\"");
        if (!lay->is_number() || lay->get<float>() < 0.1f) throw FieldError("lay: expected the metres between pieces, at least 0.1, got " + describeJson(*lay));
        r.lay = lay->get<float>();
        // Laid pieces keep the line's heading unless the rule says otherwise. This has to come
        // before "yaw" is read further down, where a given value replaces the zero as a turn added
        // to that heading.
        r.yaw = vec2(0);
    } else if ((count == v.end()) == (density == v.end())) {
        throw FieldError("a scatter rule needs one of \"count\", \"perHectare\" or \"lay\"");
    } else if (count != v.end()) {
        // The limits are tested as long long, before the narrowing to int, so a number too large
        // for an int is refused and not wrapped into range.
        if (!count->is_number_integer() || count->get<long long>() < 0 || count->get<long long>() > 20000)
            throw FieldError("count: expected a whole number 0 .. 20000, got " + describeJson(*count));
        r.count = count->get<int>();
    } else {
        r.perHectare = readNonNegative(*density, "perHectare");
        if (r.perHectare > 5000) throw FieldError("perHectare: at most 5000, got " + describeJson(*density));
    }
    if (auto reg = v.find("region"); reg != v.end()) r.region = readRegion(*reg);
    // Waits until the region has been read, as a polygon or the whole terrain offers no line to
    // follow.
    if (r.lay > 0 && r.region.kind != ScatterRegion::Path && r.region.kind != ScatterRegion::Circle)
        throw FieldError("lay: needs a region with a line to lay along: {\"path\": ...} or {\"circle\": ...}");
    if (auto k = v.find("keepOut"); k != v.end()) {
        try {
            FieldTraits<std::vector<KeepOut>>::read(r.keepOut, *k, ctx);
        } catch (const FieldError& e) {
            throw FieldError(std::string("keepOut: ") + e.what());
        }
    }
    if (auto h = v.find("height"); h != v.end()) r.height = readRange(*h, "height", -1e6f, 1e6f);
    if (auto s = v.find("slope"); s != v.end()) r.slope = readRange(*s, "slope", 0, 90);
    if (auto s = v.find("scale"); s != v.end()) {
        r.scale = readRange(*s, "scale", 0, 1000);
        // x is the smaller end of the range, so testing it alone keeps the whole range above 0.
        if (r.scale.x <= 0) throw FieldError("scale: must be above 0, got " + describeJson(*s));
    }
    if (auto y = v.find("yaw"); y != v.end()) r.yaw = readRange(*y, "yaw", -3600, 3600);
    if (auto t = v.find("tint"); t != v.end()) {
        if (!t->is_array() || t->size() != 2) throw FieldError("tint: expected [colour, colour] (a range), got " + describeJson(*t));
        try {
            FieldTraits<Color>::read(r.tintA, (*t)[0], ctx);
            FieldTraits<Color>::read(r.tintB, (*t)[1], ctx);
        } catch (const FieldError& e) {
            throw FieldError(std::string("tint: ") + e.what());
        }
        r.tinted = true;
    }
    if (auto c = v.find("cluster"); c != v.end()) {
        if (!c->is_object()) throw FieldError("cluster: expected {\"count\": n, \"radius\": r}, got " + describeJson(*c));
        for (auto& [key, value] : c->items()) {
            if (key == "count") {
                if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 1000)
                    throw FieldError("cluster: count: expected a whole number 1 .. 1000, got " + describeJson(value));
                r.clusters = value.get<int>();
            } else if (key == "radius") {
                r.clusterRadius = readNonNegative(value, "cluster: radius");
            } else {
                throw FieldError("cluster: unknown key '" + key + "' (count, radius)");
            }
        }
        // A given count is at least 1, so a 0 here means that only "radius" or nothing was
        // written.
        if (r.clusters == 0) throw FieldError("cluster: needs \"count\"");
    }
    if (auto s = v.find("spacing"); s != v.end()) r.spacing = readNonNegative(*s, "spacing");
    if (auto s = v.find("sink"); s != v.end()) {
        if (!s->is_number()) throw FieldError("sink: expected a number, got " + describeJson(*s));
        r.sink = s->get<float>();
    }
    if (auto c = v.find("inClearings"); c != v.end()) {
        if (!c->is_boolean()) throw FieldError("inClearings: expected true or false, got " + describeJson(*c));
        r.inClearings = c->get<bool>();
    }
    out = std::move(r);
}

// ---------------------------------------------------------------- regions

namespace {

// Projects p on the line and clamps the result to the segment. From (0, 0) to (10, 0), the point
// (13, 4) gives t = 1.3, clamped to 1, and a distance of 5 to the end. A segment of no length
// takes t = 0, which avoids a division by zero and measures to the point itself.
float distanceToSegment(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// With fewer than two points there is no segment and the result stays infinite; the region reader
// asks for at least two in a path.
float distanceToPath(vec2 p, const std::vector<vec2>& points) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) best = std::min(best, distanceToSegment(p, points[i], points[i + 1]));
    return best;
}

}  // namespace

void FieldTraits<KeepOut>::read(KeepOut& out, const json& v, FieldContext&) {
    bool numbers = v.is_array() && std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); });
    if (!numbers || (v.size() != 3 && v.size() != 5))
        throw FieldError("expected a circle [x, z, radius] or a lane [x1, z1, x2, z2, radius], got " + describeJson(v));
    KeepOut k;
    k.a = vec2(v[0].get<float>(), v[1].get<float>());
    // A circle is stored as a lane whose ends coincide, so one distance test serves both shapes.
    k.b = v.size() == 5 ? vec2(v[2].get<float>(), v[3].get<float>()) : k.a;
    k.radius = v[v.size() - 1].get<float>();
    if (k.radius < 0) throw FieldError("the radius must be at least 0, got " + describeJson(v));
    out = k;
}

std::string FieldTraits<KeepOut>::print(const KeepOut& k) {
    std::string s = formatFloat(k.a.x) + "," + formatFloat(k.a.y);
    // Leaves out the second end when it equals the first, which gives three numbers for a circle
    // and five for a lane, in the order that read() takes them.
    if (k.b != k.a) s += "," + formatFloat(k.b.x) + "," + formatFloat(k.b.y);
    return s + "," + formatFloat(k.radius);
}

// The comparison is strict: a point exactly on the rim is not kept out, and a radius of 0 keeps
// nothing out.
bool KeepOut::contains(vec2 p) const { return distanceToSegment(p, a, b) < radius; }

bool ScatterRegion::contains(vec2 p) const {
    switch (kind) {
        case All:
            return true;
        case Circle: {
            float d = glm::length(p - vec2(circle.x, circle.y));
            return d <= circle.z && d >= inner;
        }
        case Polygon: {
            bool in = false;
            // Counts the sides crossed by a ray from p toward +x; an odd number means inside. In a
            // square from 0 to 10, the point (5, 5) crosses only the side at x = 10. The first
            // test also guards the division, since a side with a.y equal to b.y can't pass it, and
            // it counts a corner level with p for one of two sides that run on through it.
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const vec2 &a = points[i], &b = points[j];
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            return in;
        }
        case Path: {
            float d = distanceToPath(p, points);
            // `width` is the full breadth and `inner` a distance from the centre line. Width 6 and
            // inner 1 leave two strips, each from 1 to 3 out, with a bare lane 2 wide between
            // them.
            return d <= width * 0.5f && d >= inner;
        }
    }
    return false;
}

// Gives the ground area that turns a density into a number of pieces. It looks at the shape alone:
// keep-outs, height and slope limits take nothing off, so the full number is then sought on the
// ground that remains.
float ScatterRegion::area(const Terrain* terrain) const {
    constexpr float kPi = 3.14159265f;
    switch (kind) {
        case All:
            return terrain ? terrain->size.x * terrain->size.z : 0.0f;
        case Circle:
            return kPi * (circle.z * circle.z - inner * inner);
        case Polygon: {
            float twice = 0;
            // Sums the cross products of neighbouring corners, which gives twice the signed area.
            // The sign depends on the winding, so abs() lets corners run either way; a square of
            // side 10 sums to 200 and yields 100.
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
                twice += points[j].x * points[i].y - points[i].x * points[j].y;
            return std::abs(twice) * 0.5f;
        }
        case Path: {
            float length = 0;
            for (std::size_t i = 0; i + 1 < points.size(); ++i) length += glm::length(points[i + 1] - points[i]);
            // The strips on both sides of the bare middle count: a length of 100 with width 6 and
            // inner 1 gives 100 * 4 = 400. Overlap at bends and the round ends are not reckoned,
            // so this is an estimate.
            return length * (width - 2 * inner);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- placing

namespace {

// SplitMix64: the same numbers on every compiler, unlike the standard distributions.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, which a float holds exactly. The largest result is (2^24 - 1) / 2^24,
    // so rounding can't bring it up to 1.
    float unit() { return float(next() >> 40) / float(1ull << 24); }  // [0, 1)
    float range(vec2 r) { return r.x + (r.y - r.x) * unit(); }
};

struct Bounds {
    vec2 lo, hi;
};

// Gives the box that random points are drawn from. It may be larger than the region, since each
// point is tested against the real shape afterwards, but a box that is too small would leave parts
// of the region bare.
Bounds boundsOf(const ScatterRegion& region, const Terrain* terrain) {
    switch (region.kind) {
        case ScatterRegion::All: {
            if (!terrain) return {vec2(0), vec2(0)};
            vec3 o = terrain->transform().position();
            return {vec2(o.x, o.z), vec2(o.x + terrain->size.x, o.z + terrain->size.z)};
        }
        case ScatterRegion::Circle:
            return {vec2(region.circle.x, region.circle.y) - region.circle.z, vec2(region.circle.x, region.circle.y) + region.circle.z};
        default: {
            Bounds b{vec2(std::numeric_limits<float>::infinity()), vec2(-std::numeric_limits<float>::infinity())};
            for (vec2 p : region.points) b.lo = glm::min(b.lo, p), b.hi = glm::max(b.hi, p);
            // A path's band reaches half its width past the points. A polygon is refused a width
            // when read, so its box is not widened.
            float grow = region.width * 0.5f;
            return {b.lo - grow, b.hi + grow};
        }
    }
}

bool outside(const std::vector<KeepOut>& keepOut, vec2 p) {
    for (const KeepOut& k : keepOut)
        if (k.contains(p)) return false;
    return true;
}

// The line a laid rule follows: the path's points, or a circle's rim as a closed polygon
// whose sides are about `lay` long.
std::vector<vec2> layLine(const ScatterRule& rule) {
    if (rule.region.kind == ScatterRegion::Path) return rule.region.points;
    const vec2 centre(rule.region.circle.x, rule.region.circle.y);
    const float radius = rule.region.circle.z;
    // Radius 10 with `lay` 3 gives 62.8 / 3, rounded to 21 sides of about 2.98 each, and each side
    // then takes one piece. The floor of 3 keeps a small circle with long pieces a closed shape.
    const int sides = std::max(3, int(std::lround(6.2831853f * radius / rule.lay)));
    std::vector<vec2> line;
    // Runs to `sides` inclusive, so the last point returns to the first and closes the rim.
    for (int i = 0; i <= sides; ++i) {
        float a = 6.2831853f * float(i) / float(sides);
        line.push_back(centre + radius * vec2(std::cos(a), std::sin(a)));
    }
    return line;
}

}  // namespace

// Works out every placement without creating objects. Without a terrain the ground is flat at
// height 0, and rules that cover the whole terrain are skipped for want of bounds. A rule may
// yield fewer pieces than it asks for when the ground is too tight.
std::vector<Scatter::Placement> Scatter::place(const Terrain* terrain) const {
    std::vector<Placement> out;
    struct Spaced {
        vec2 p;
        float spacing;
    };
    // Lives outside the rule loop so that spacing also holds between rules. Points whose pieces
    // are later cut by a clearing stay in it, so a clearing doesn't shift what later rules place.
    std::vector<Spaced> spaced;
    Bounds ground{vec2(-1e9f), vec2(1e9f)};
    if (terrain) {
        vec3 o = terrain->transform().position();
        // The terrain's position is its lowest x and z corner. Pieces stay half a metre inside the
        // edges.
        ground = {vec2(o.x, o.z) + 0.5f, vec2(o.x + terrain->size.x, o.z + terrain->size.z) - 0.5f};
    }

    for (std::size_t index = 0; index < rules.size(); ++index) {
        const ScatterRule& rule = rules[index];
        // The stream starts from the seed and the rule's index, so changing how many numbers one
        // rule draws doesn't alter the numbers of the next. Moving a rule to another place in the
        // list does change its stream.
        Random rnd{std::uint64_t(std::uint32_t(seed)) * 0x100000001b3ull ^ (index + 1) * 0x9e3779b97f4a7c15ull};
        if (rule.region.kind == ScatterRegion::All && !terrain) continue;
        // An index and not an iterator, because push_back may move the storage. finish() cuts only
        // from here on, which leaves the pieces of earlier rules alone.
        const std::size_t first = out.size();
        // Has to run after a rule has emitted its pieces. The early exits further down happen
        // before anything is added and need no call.
        auto finish = [&] {
            // Clearings cut pieces out after the fact, so the rest stay where they were.
            if (rule.inClearings || clearings.empty()) return;
            out.erase(std::remove_if(out.begin() + std::ptrdiff_t(first), out.end(),
                                     [&](const Placement& pl) { return !outside(clearings, vec2(pl.position.x, pl.position.z)); }),
                      out.end());
        };
        Bounds box = boundsOf(rule.region, terrain);

        // Decides whether a scattered piece may stand at p and hands back the ground height. `y`
        // is meaningful only when the result is true, as the tests on position come before it is
        // set.
        auto surface = [&](vec2 p, float& y) {
            if (p.x < ground.lo.x || p.y < ground.lo.y || p.x > ground.hi.x || p.y > ground.hi.y) return false;
            if (!rule.region.contains(p) || !outside(rule.keepOut, p) || !outside(keepOut, p)) return false;
            y = terrain ? terrain->heightAt(p.x, p.y) : 0.0f;
            if (y < rule.height.x || y > rule.height.y) return false;
            // The default range of 0 to 90 skips the normal lookup. Otherwise the angle comes from
            // the normal's upward part, clamped because rounding could push it past 1, where acos
            // gives NaN.
            if (rule.slope.x > 0 || rule.slope.y < 90) {
                float up = terrain ? std::clamp(terrain->normalAt(p.x, p.y).y, -1.0f, 1.0f) : 1.0f;
                float degrees = glm::degrees(std::acos(up));
                if (degrees < rule.slope.x || degrees > rule.slope.y) return false;
            }
            return true;
        };
        auto anywhere = [&] { return vec2(box.lo.x + (box.hi.x - box.lo.x) * rnd.unit(), box.lo.y + (box.hi.y - box.lo.y) * rnd.unit()); };
        auto emit = [&](vec2 p, float y, float heading) {
            Placement pl;
            pl.rule = int(index);
            pl.position = vec3(p.x, y - rule.sink, p.y);
            pl.yaw = heading + rnd.range(rule.yaw);
            pl.scale = rnd.range(rule.scale);
            // Drawn even for an untinted rule, so giving a rule a tint leaves its later positions,
            // turns and scales unchanged. One t serves all four channels, which keeps the colour
            // on the straight blend between the two ends.
            float t = rnd.unit();
            pl.tint = rule.tinted ? Color(rule.tintA.r + (rule.tintB.r - rule.tintA.r) * t, rule.tintA.g + (rule.tintB.g - rule.tintA.g) * t,
                                          rule.tintA.b + (rule.tintB.b - rule.tintA.b) * t, rule.tintA.a + (rule.tintB.a - rule.tintA.a) * t)
                                  : Color(1, 1, 1, 1);
            out.push_back(pl);
        };

        // Laying looks at the terrain's edge, keep-outs and height, but not at slope, spacing or
        // clusters, and its points don't enter `spaced`.
        if (rule.lay > 0) {
            // Each side of the line gets a whole number of pieces, so they meet end to end.
            const std::vector<vec2> line = layLine(rule);
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const vec2 a = line[i], b = line[i + 1];
                const float length = glm::length(b - a);
                if (length < 1e-4f) continue;
                // A side of 10 with `lay` 3 takes 3 pieces, 3.33 apart, so `lay` is a wish and not
                // an exact distance. At least one piece goes on even a short side.
                const int pieces = std::max(1, int(std::lround(length / rule.lay)));
                // Turned so that the piece's local x axis runs along the side.
                const float heading = glm::degrees(std::atan2(-(b.y - a.y), b.x - a.x));
                for (int k = 0; k < pieces; ++k) {
                    // The half step puts pieces at the middle of their share: on that side of 10
                    // they stand at 1.67, 5 and 8.33.
                    vec2 p = a + (b - a) * ((float(k) + 0.5f) / float(pieces));
                    float y;
                    // The band test is for scattering; a laid piece is on the line itself.
                    if (p.x < ground.lo.x || p.y < ground.lo.y || p.x > ground.hi.x || p.y > ground.hi.y) continue;
                    if (!outside(rule.keepOut, p) || !outside(keepOut, p)) continue;
                    y = terrain ? terrain->heightAt(p.x, p.y) : 0.0f;
                    if (y < rule.height.x || y > rule.height.y) continue;
                    emit(p, y, heading);
                }
            }
            finish();
            continue;
        }
        // A count of 0 or more wins; a negative one means the rule gave a density. A hectare is
        // 10000 square metres, so 500 per hectare on 400 square metres gives 20.
        int target = rule.count >= 0 ? rule.count : int(std::lround(rule.perHectare * rule.region.area(terrain) / 10000.0f));
        if (target <= 0) continue;

        std::vector<vec2> centres;
        // Clump centres must pass the same ground tests as pieces. The limit of 60 tries per clump
        // ends the search where hardly any ground qualifies, and the pieces are then shared among
        // the centres that were found.
        for (int tries = 0; int(centres.size()) < rule.clusters && tries < rule.clusters * 60; ++tries) {
            vec2 p = anywhere();
            float y;
            if (surface(p, y)) centres.push_back(p);
        }
        // Without this exit an empty list would look like a rule with no clumps, and the pieces
        // would spread over the whole region.
        if (rule.clusters > 0 && centres.empty()) continue;

        int placed = 0;
        // Every try uses up the budget, successful or not, so the loop ends even when no ground
        // fits. A target of 3 gets 200 tries, a target of 100 gets 4000.
        for (int tries = std::max(200, target * 40); placed < target && tries > 0; --tries) {
            vec2 p;
            if (!centres.empty()) {
                // Denser toward the middle of a clump, thinning out at its rim.
                vec2 c = centres[std::size_t(rnd.next() % centres.size())];
                float angle = rnd.unit() * 6.2831853f, r = rule.clusterRadius * rnd.unit();
                p = c + vec2(std::cos(angle), std::sin(angle)) * r;
            } else {
                p = anywhere();
            }
            float y;
            // A point thrown from a clump's centre may land outside the region or in a keep-out,
            // so it is tested like any other.
            if (!surface(p, y)) continue;
            if (rule.spacing > 0) {
                bool crowded = false;
                for (const Spaced& s : spaced) {
                    vec2 d = s.p - p;
                    // The gap is the mean of both spacings: 4 beside 2 must stand at least 3
                    // apart. Squares are compared to save a root for each pair. A rule with no
                    // spacing neither checks the list nor adds to it.
                    float gap = (s.spacing + rule.spacing) * 0.5f;
                    if (glm::dot(d, d) < gap * gap) {
                        crowded = true;
                        break;
                    }
                }
                if (crowded) continue;
                spaced.push_back({p, rule.spacing});
            }
            emit(p, y, 0);
            ++placed;
        }
        finish();
    }
    return out;
}

}  // namespace ws
