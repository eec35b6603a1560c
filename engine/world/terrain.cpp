/*
 * Turns a few settings into a square grid of heights and answers height, normal and trail
 * questions about it. build() fills heights_ from seeded noise, then adds the bumps, then cuts the
 * river. heightAt() interpolates that grid, and normalAt() and GroundSnap go through it, so they
 * agree on one surface. Samples are metres above the object, while bumps, river and trail are
 * placed in world x and z. Changed noise, bump or river settings reach the heights only when
 * build() runs again.
 */
#include "engine/world/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace ws {

void Terrain::describe(Describe<Terrain>& d) {
    d.field("size", &Terrain::size)
        .field("resolution", &Terrain::resolution)
        .field("seed", &Terrain::seed)
        .field("hilliness", &Terrain::hilliness)
        .field("flatCenter", &Terrain::flatCenter)
        .field("color", &Terrain::color)
        .field("featureSize", &Terrain::featureSize)
        .field("ridged", &Terrain::ridged)
        .field("bumps", &Terrain::bumps)
        .field("river", &Terrain::river)
        .field("riverWidth", &Terrain::riverWidth)
        .field("riverDepth", &Terrain::riverDepth)
        .field("bankWidth", &Terrain::bankWidth)
        .field("dryColor", &Terrain::dryColor)
        .field("rockColor", &Terrain::rockColor)
        .field("patchColor", &Terrain::patchColor)
        .field("patchAmount", &Terrain::patchAmount)
        .field("shoreColor", &Terrain::shoreColor)
        .field("shoreHeight", &Terrain::shoreHeight)
        .field("snowColor", &Terrain::snowColor)
        .field("snowHeight", &Terrain::snowHeight)
        .field("trail", &Terrain::trail)
        .field("trailWidth", &Terrain::trailWidth)
        .field("trailColor", &Terrain::trailColor);
}

namespace {

// Unsigned arithmetic makes overflow wrap and takes negative coordinates. The low 24 bits fit a
// float exactly, so the result runs from 0 to 1 inclusive and repeats for the same inputs.
float hash2(int x, int z, int seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(z) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffff) / float(0xffffff);
}

float smooth(float t) { return t * t * (3 - 2 * t); }

float valueNoise(float x, float z, int seed) {
    // floor, not a plain cast, keeps the fraction in 0..1 below zero: x = -0.25 gives cell -1 and
    // fraction 0.75.
    int x0 = int(std::floor(x)), z0 = int(std::floor(z));
    float fx = smooth(x - float(x0)), fz = smooth(z - float(z0));
    float a = hash2(x0, z0, seed), b = hash2(x0 + 1, z0, seed);
    float c = hash2(x0, z0 + 1, seed), d = hash2(x0 + 1, z0 + 1, seed);
    return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fz);
}

float distanceToLine(vec2 p, const std::vector<vec2>& line) {
    float best = 1e30f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        vec2 a = line[i], ab = line[i + 1] - a;
        float len2 = glm::dot(ab, ab);
        // Clamping t measures to an end point once p is past the segment: from (6, 4) to the
        // segment (0, 0)-(3, 0), t is 2, becomes 1, and the distance is 5. A zero-length segment
        // counts as a point.
        float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    return best;
}

}  // namespace

void Terrain::build() {
    // Two samples a side are the least that make a cell and keep n - 1 from being zero. The
    // clamped value is written back because heightAt() indexes the grid with resolution.
    int n = std::clamp(resolution, 2, 1025);
    resolution = n;
    heights_.assign(std::size_t(n) * std::size_t(n), 0.0f);
    float rough = std::clamp(hilliness, 0.0f, 1.0f);
    float sharp = std::clamp(ridged, 0.0f, 1.0f);
    float feature = std::max(featureSize, 1.0f);
    vec3 origin = transform().position();
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            float u = float(x) / float(n - 1), v = float(z) / float(n - 1);
            // Three octaves over the feature size.
            float px = u * size.x / feature, pz = v * size.z / feature;
            float h = 0.6f * valueNoise(px, pz, seed) + 0.3f * valueNoise(px * 2.3f, pz * 2.3f, seed + 7) +
                      0.1f * valueNoise(px * 5.1f, pz * 5.1f, seed + 13) * rough;
            // Folds the noise around its middle: 0.5 becomes a crest at 1, 0.25 becomes 0.5, and
            // both 0 and 1 become valleys.
            if (sharp > 0) h = glm::mix(h, 1.0f - std::abs(2.0f * h - 1.0f), sharp);
            float du = (u - 0.5f) * 2, dv = (v - 0.5f) * 2;
            float r = std::sqrt(du * du + dv * dv);
            // r is 0 at the centre, 1 at the middle of a side and about 1.41 in a corner. With
            // flatCenter 0.3, r = 0.65 gives keep 0.5 and edge 0.675. The 0.05 floor avoids
            // dividing by zero when flatCenter is 1.
            float keep = std::clamp((r - flatCenter) / std::max(0.05f, 1.0f - flatCenter), 0.0f, 1.0f);
            float edge = 0.35f + 0.65f * smooth(keep);  // low and gentle in the middle, hills toward the rim
            float height = std::max(0.0f, h * edge * rough) * size.y;
            vec2 world(origin.x + u * size.x, origin.z + v * size.z);
            for (const vec4& b : bumps) {
                // d is in radii. The dome has its full height up to d = 0.375 and half of it at
                // about 0.69; overlapping bumps add up.
                float d = glm::length(world - vec2(b.x, b.y)) / std::max(b.z, 0.01f);
                // A steep-sided dome: flat-topped kopjes, or round-bottomed basins when negative.
                if (d < 1) height += b.w * smooth(std::clamp((1 - d) * 1.6f, 0.0f, 1.0f));
            }
            // The river comes last so that it cuts through bumps as well. With the default widths
            // the bed is level up to 6 m from the line and the banks end at 20 m; at 13 m, ground
            // at 4 m is blended halfway to -2 and ends at 1.
            if (river.size() >= 2) {
                float d = distanceToLine(world, river);
                float inner = riverWidth * 0.5f, outer = inner + std::max(bankWidth, 0.01f);
                if (d < outer) {
                    float t = smooth(std::clamp((outer - d) / (outer - inner), 0.0f, 1.0f));
                    height = glm::mix(height, -riverDepth, t);
                }
            }
            heights_[std::size_t(z) * n + x] = height;
        }
    }
}

float Terrain::heightAt(float worldX, float worldZ) const {
    if (heights_.empty()) return transform().position().y;
    vec3 origin = transform().position();
    int n = resolution;
    float fx = std::clamp((worldX - origin.x) / size.x, 0.0f, 1.0f) * float(n - 1);
    float fz = std::clamp((worldZ - origin.z) / size.z, 0.0f, 1.0f) * float(n - 1);
    // On the far edge fx is n - 1, so the cell is held at n - 2 with tx = 1; otherwise x0 + 1
    // would read past the row.
    int x0 = std::min(int(fx), n - 2), z0 = std::min(int(fz), n - 2);
    float tx = fx - float(x0), tz = fz - float(z0);
    auto at = [&](int x, int z) { return heights_[std::size_t(z) * n + x]; };
    // Same two-triangle split per cell as the meshes built from these samples.
    float h;
    if (tx + tz <= 1) h = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx + (at(x0, z0 + 1) - at(x0, z0)) * tz;
    else h = at(x0 + 1, z0 + 1) + (at(x0, z0 + 1) - at(x0 + 1, z0 + 1)) * (1 - tx) + (at(x0 + 1, z0) - at(x0 + 1, z0 + 1)) * (1 - tz);
    return origin.y + h;
}

vec3 Terrain::normalAt(float worldX, float worldZ) const {
    float e = size.x / float(std::max(resolution - 1, 1));
    float hl = heightAt(worldX - e, worldZ), hr = heightAt(worldX + e, worldZ);
    float hd = heightAt(worldX, worldZ - e), hu = heightAt(worldX, worldZ + e);
    // Central differences over one sample spacing either way. Ground rising 1 m per metre along x
    // with e = 2 gives (-4, 4, 0), a normal leaning 45 degrees back from the climb.
    return glm::normalize(vec3(hl - hr, 2 * e, hd - hu));
}

float Terrain::trailCover(float worldX, float worldZ) const {
    if (trail.size() < 2) return 0;
    float half = std::max(trailWidth, 0.1f) * 0.5f;
    float d = distanceToLine(vec2(worldX, worldZ), trail);
    // With trailWidth 2 the cover is full up to 0.6 m from the line and gone at 1.5 m.
    return 1 - glm::smoothstep(half * 0.6f, half + 0.5f, d);
}

void GroundSnap::describe(Describe<GroundSnap>& d) { d.field("offset", &GroundSnap::offset).field("span", &GroundSnap::span); }

void GroundSnap::awake() {
    for (auto& o : scene().objects()) {
        auto* terrain = o->getComponent<Terrain>();
        if (!terrain) continue;
        // This may run before the terrain's own awake(), so the samples are made here if needed.
        // Only the first terrain found is used.
        if (!terrain->built()) terrain->build();
        vec3 p = transform().position();
        if (span <= 0) {
            transform().setPosition(vec3(p.x, terrain->heightAt(p.x, p.z) + offset, p.z));
            return;
        }
        const vec3 a = transform().transformPoint(vec3(-span * 0.5f, 0, 0)), b = transform().transformPoint(vec3(span * 0.5f, 0, 0));
        const vec3 run(b.x - a.x, 0, b.z - a.z);
        const float ha = terrain->heightAt(a.x, a.z), hb = terrain->heightAt(b.x, b.z);
        const float length = glm::length(run);
        // A piece standing on end has no level direction to tilt along, so only its height is set.
        if (length > 1e-4f) {
            // Turned about the level axis across the run, which keeps the piece upright across it.
            const vec3 axis = glm::normalize(glm::cross(run, vec3(0, 1, 0)));
            // Subtracting the tilt the piece already has leaves just the missing part. Ends on
            // ground at 1 m and 3 m over a 4 m run need about 26.6 degrees; a piece already
            // leaning that much is not turned.
            const float climb = std::atan2(hb - ha, length) - std::atan2(b.y - a.y, length);
            transform().setRotation(glm::angleAxis(climb, axis) * transform().rotation());
        }
        transform().setPosition(vec3(p.x, (ha + hb) * 0.5f + offset, p.z));
        return;
    }
}

}  // namespace ws
