// Navigation settings and geometry: the part of mesh building that does not need Recast,
// shared by the desktop (Recast/Detour) and browser (recast-navigation) backends.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/field_traits.h"
#include "engine/core/scene.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navmesh.h"
#include "engine/physics/colliders.h"

namespace ws {

// ---------------------------------------------------------------- settings

NavSettings readNavSettings(const nlohmann::json& sceneSettings, std::string_view where,
                            std::vector<std::string>& problems) {
    NavSettings out;
    const std::string at = where.empty() ? std::string() : std::string(where) + ": ";
    if (!sceneSettings.is_object()) return out;
    auto it = sceneSettings.find("navigation");
    if (it == sceneSettings.end()) return out;
    if (!it->is_object()) {
        problems.push_back(fmt::format("{}settings.navigation: expected an object, got {}", at, describeJson(*it)));
        return out;
    }
    struct Key {
        const char* name;
        float* f;
        int* i;
        float min, max;
    };
    const Key keys[] = {
        {"agentRadius", &out.agentRadius, nullptr, 0.01f, 50},
        {"agentHeight", &out.agentHeight, nullptr, 0.1f, 100},
        {"maxClimb", &out.maxClimb, nullptr, 0, 50},
        {"maxSlope", &out.maxSlope, nullptr, 0, 90},
        {"cellSize", &out.cellSize, nullptr, 0.02f, 10},
        {"cellHeight", &out.cellHeight, nullptr, 0.02f, 10},
        {"tileSize", nullptr, &out.tileSize, 16, 1024},
        {"regionMinSize", &out.regionMinSize, nullptr, 0, 1000},
        {"regionMergeSize", &out.regionMergeSize, nullptr, 0, 1000},
        {"edgeMaxLength", &out.edgeMaxLength, nullptr, 0, 1000},
        {"edgeMaxError", &out.edgeMaxError, nullptr, 0.1f, 10},
        {"detailSampleDistance", &out.detailSampleDistance, nullptr, 0, 100},
        {"detailSampleMaxError", &out.detailSampleMaxError, nullptr, 0, 100},
    };
    for (auto& [name, value] : it->items()) {
        const Key* key = nullptr;
        for (auto& k : keys)
            if (name == k.name) key = &k;
        if (!key) {
            problems.push_back(fmt::format("{}settings.navigation.{}: unknown key", at, name));
            continue;
        }
        bool integral = key->i != nullptr;
        bool ok = value.is_number() && (!integral || value.is_number_integer());
        double v = ok ? value.get<double>() : 0;
        if (!ok || v < key->min || v > key->max) {
            problems.push_back(fmt::format("{}settings.navigation.{}: expected {} from {} to {}, got {}; using {}", at, name,
                                           integral ? "an integer" : "a number", key->min, key->max, describeJson(value),
                                           integral ? fmt::format("{}", *key->i) : fmt::format("{}", *key->f)));
            continue;
        }
        if (integral) *key->i = int(v);
        else *key->f = float(v);
    }
    return out;
}

// ---------------------------------------------------------------- geometry

namespace {

void addTerrain(Terrain& terrain, NavGeometry& g) {
    if (!terrain.built()) terrain.build();
    const auto& heights = terrain.heights();
    int n = terrain.resolution;
    if (n < 2 || heights.size() < std::size_t(n) * std::size_t(n)) return;
    vec3 origin = terrain.transform().position();
    int base = int(g.vertices.size() / 3);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            g.vertices.push_back(origin.x + terrain.size.x * float(x) / float(n - 1));
            g.vertices.push_back(origin.y + heights[std::size_t(z) * n + x]);
            g.vertices.push_back(origin.z + terrain.size.z * float(z) / float(n - 1));
        }
    // The same two-triangle split per cell as Terrain::heightAt.
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            int a = base + z * n + x, b = a + 1, c = a + n, d = c + 1;
            g.triangles.insert(g.triangles.end(), {a, c, b, d, b, c});
        }
}

void addBox(const Collider& collider, vec3 localHalf, NavGeometry& g) {
    mat4 m = collider.transform().localToWorld();
    NavBox box;
    box.center = vec3(m * vec4(collider.center, 1));
    for (int i = 0; i < 3; ++i) {
        vec3 axis(m[i]);
        float len = glm::length(axis);
        if (len < 1e-6f) return;  // a box scaled flat on one axis blocks nothing
        box.axes[i] = axis / len;
        box.halfExtents[i] = std::abs(localHalf[i]) * len;
    }
    g.boxes.push_back(box);
}

}  // namespace

// Recast lays the walkable surface on the top of the voxels a triangle touches, rounded up to a
// cell height, and the polygon and detail meshes follow it within their own errors; on a slope a
// voxel's top is also the highest point across its width, so the mesh rides higher the steeper
// the ground. Within that margin the mesh point is the terrain itself; beyond it, something
// else (a rock, a log) carries the agent.
vec3 standOnTerrain(const std::vector<Ref<Terrain>>& terrains, vec3 navPoint, const NavSettings& s) {
    for (const Ref<Terrain>& t : terrains) {
        if (!t) continue;
        vec3 o = t->transform().position();
        if (navPoint.x < o.x || navPoint.z < o.z || navPoint.x > o.x + t->size.x || navPoint.z > o.z + t->size.z) continue;
        float ground = t->heightAt(navPoint.x, navPoint.z);
        vec3 n = t->normalAt(navPoint.x, navPoint.z);
        float rise = n.y > 0.05f ? std::sqrt(std::max(0.0f, 1 - n.y * n.y)) / n.y : 20.0f;  // metres up per metre across
        float detail = std::max(0.0f, s.detailSampleMaxError) * s.cellHeight;
        float above = navPoint.y - ground;
        float over = 1.5f * s.cellHeight + detail + rise * s.cellSize * 1.5f;
        float under = 0.5f * s.cellHeight + detail + rise * s.cellSize * 0.5f;
        if (above >= -under && above <= over) return {navPoint.x, ground, navPoint.z};
    }
    return navPoint;
}

NavGeometry gatherNavGeometry(Scene& scene) {
    NavGeometry g;
    for (auto& object : scene.objects()) {
        if (object->pendingDestroy() || !object->activeInHierarchy()) continue;
        for (auto& c : object->components()) {
            if (!c->enabled()) continue;
            if (auto* terrain = dynamic_cast<Terrain*>(c.get())) {
                addTerrain(*terrain, g);
                continue;
            }
            if (auto* water = dynamic_cast<Water*>(c.get())) {
                vec3 p = water->transform().position();
                vec2 half = water->size * 0.5f;
                g.waters.push_back({vec2(p.x, p.z) - half, vec2(p.x, p.z) + half, p.y});
                continue;
            }
            auto* collider = dynamic_cast<Collider*>(c.get());
            // Triggers do not block; colliders under a Rigidbody or on an agent move with their
            // animal, so they are not level geometry.
            if (!collider || collider->isTrigger || object->getComponentInParent<Rigidbody>() ||
                object->getComponentInParent<NavMeshAgent>())
                continue;
            if (auto* b = dynamic_cast<BoxCollider*>(collider)) addBox(*b, b->size * 0.5f, g);
            else if (auto* s = dynamic_cast<SphereCollider*>(collider)) addBox(*s, vec3(s->radius), g);
            else if (auto* cap = dynamic_cast<CapsuleCollider*>(collider)) {
                vec3 half(cap->radius);
                half[std::clamp(cap->direction, 0, 2)] = std::max(cap->radius, cap->height * 0.5f);
                addBox(*cap, half, g);
            }
        }
    }
    return g;
}

}  // namespace ws
