/*
 * Holds the hunter and the animals inside a closed outline on the ground plane. Start gathers the
 * bodies and the terrain, and each late update passes every body's flat position through
 * keepInside, writing back only those that have to move. Height plays no part in the outline test
 * and is taken from the terrain afterwards.
 */
#include "hunter/boundary.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/nav/navigation.h"
#include "engine/world/terrain.h"

namespace ws {

namespace {

// Drops the height; from here on the y of a vec2 is the world z.
vec2 flat(vec3 p) { return {p.x, p.z}; }

vec2 nearestOnSegment(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // Clamping keeps the result on the segment: from (0,0) to (10,0), the point (12,3) gives t =
    // 1.2, cut to 1, so (10,0). A side of zero length yields its first corner instead of dividing
    // by zero.
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

}  // namespace

void LevelBoundary::describe(Describe<LevelBoundary>& d) { d.field("edge", &LevelBoundary::edge).field("margin", &LevelBoundary::margin); }

void LevelBoundary::start() {
    hunter_ = scene().findWithTag("Player");
    // With several active terrains the last one found is used.
    for (Terrain* t : scene().allComponentsOf<Terrain>())
        if (t->isActiveAndEnabled()) terrain_ = t;
    for (NavMeshAgent* agent : scene().allComponentsOf<NavMeshAgent>()) agents_.emplace_back(agent);
}

bool LevelBoundary::contains(vec2 p) const {
    // Even-odd rule: any simple outline, also one with bays (a lake's shore).
    bool inside = false;
    for (std::size_t i = 0, j = edge.size() - 1; i < edge.size(); j = i++) {
        const vec2 a = edge[i], b = edge[j];
        // Counts the sides crossed by a ray toward +x. The first test rejects level sides, so the
        // division never meets a zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return edge.size() >= 3 && inside;
}

float LevelBoundary::distanceToEdge(vec2 p) const {
    float best = 1e30f;
    for (std::size_t i = 0; i < edge.size(); ++i) best = std::min(best, glm::length(p - nearestOnSegment(p, edge[i], edge[(i + 1) % edge.size()])));
    return best;
}

// In a square from 0 to 10 with margin 0.6, (9.8,5) has its nearest edge point at (10,5) and goes
// back to (9.4,5); (11,5) ends there too. Fewer than three corners enclose nothing, so the point
// is returned as it is.
vec2 LevelBoundary::keepInside(vec2 p) const {
    if (edge.size() < 3) return p;
    const bool inside = contains(p);
    if (inside && distanceToEdge(p) >= margin) return p;
    vec2 nearest = p;
    float best = 1e30f;
    std::size_t side = 0;
    for (std::size_t i = 0; i < edge.size(); ++i) {
        const vec2 q = nearestOnSegment(p, edge[i], edge[(i + 1) % edge.size()]);
        const float d = glm::length(p - q);
        if (d < best) best = d, nearest = q, side = i;
    }
    // Inward is toward the point when it is inside, else across the nearest side toward the
    // middle of the outline.
    vec2 inward;
    // Almost on the line the direction would come from dividing by nearly zero, so the side's
    // normal is used instead.
    if (inside && best > 1e-4f) {
        inward = (p - nearest) / best;
    } else {
        const vec2 along = edge[(side + 1) % edge.size()] - edge[side];
        vec2 normal = glm::length(along) > 0 ? glm::normalize(vec2(-along.y, along.x)) : vec2(0);
        // Probing a short step shows which side is inside, so the corners may run either way
        // round.
        if (!contains(nearest + normal * 0.05f)) normal = -normal;
        inward = normal;
    }
    const vec2 back = nearest + inward * margin;
    // Near a sharp corner the full step can cross another side; the point on the line is used
    // then.
    return contains(back) ? back : nearest;
}

void LevelBoundary::lateUpdate() {
    if (edge.size() < 3) return;
    keepHunter();
    keepAnimals();
}

void LevelBoundary::keepHunter() {
    GameObject* hunter = hunter_.get();
    if (!hunter) return;
    vec3 p = hunter->transform.position();
    const vec2 inside = keepInside(flat(p));
    // Exact comparison works because keepInside returns an accepted point unchanged.
    bool moved = inside != flat(p);
    p.x = inside.x, p.z = inside.y;
    // The ground holds him; a body found under it (a fall through a seam) stands on it again.
    if (Terrain* terrain = terrain_.get()) {
        const float ground = terrain->heightAt(p.x, p.z);
        // Five centimetres of tolerance: with ground at 2.00, a height of 1.97 stays and 1.90 is
        // lifted.
        if (p.y < ground - 0.05f) p.y = ground, moved = true;
    }
    if (moved) hunter->transform.setPosition(p);
}

void LevelBoundary::keepAnimals() {
    for (const Ref<NavMeshAgent>& ref : agents_) {
        NavMeshAgent* agent = ref.get();
        if (!agent || !agent->isActiveAndEnabled()) continue;
        const vec3 p = agent->transform().position();
        const vec2 inside = keepInside(flat(p));
        if (inside == flat(p)) continue;
        // The height is sampled at the corrected spot, not the old one; without a terrain the
        // animal keeps its own.
        const float y = terrain_ ? terrain_->heightAt(inside.x, inside.y) : p.y;
        agent->warp(vec3(inside.x, y, inside.y));
    }
}

}  // namespace ws
