#version 300 es
// Ground cover: one clump per cell of a grid that moves with the eye, all of it worked out
// here from the instance's number, so the CPU sends nothing per clump. A cell's hash places,
// sizes and turns its clump and decides whether it grows: where the ground holds grass (or
// reeds), more rarely toward the cover's reach, and shrinking to nothing at it. Clumps that
// do not grow or lie out of view collapse to a point outside the picture.
precision highp float;
precision highp int;
#include "ground_sample.glsl"
layout(location = 0) in vec3 aPosition;  // metres, for a clump 1 m tall
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aPart;      // part (0 leaf or blade, 1 flower head, 2 seed head), height 0..1, shade
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform highp sampler2D uCover;  // ground colour, grass
uniform ivec2 uFirstCell;        // the grid's corner cell
uniform int uSide;               // cells a side
uniform ivec4 uHole;             // cells left to a nearer grid: min x, z, max x, z (exclusive)
uniform float uCell;             // metres a cell
uniform float uReach;            // metres of cover round the eye
uniform float uStart;            // metres from the eye where this grid's cover begins
uniform float uChance;           // 0..1 of the cells that may grow
uniform float uHeight;           // metres of a grown clump
uniform int uKind;               // 0 grass, 1 flowers, 2 low plants, 3 reeds
uniform vec3 uTint;
uniform vec3 uFlowers[4];
uniform int uFlowerCount;
uniform vec3 uReedColor;
uniform vec3 uWind;              // toward x, z; strength 0..1
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
uint cellHash(ivec2 c, uint k) {
    uint h = uint(c.x) * 374761393u + uint(c.y) * 668265263u + k * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float rand(ivec2 c, uint k) { return float(cellHash(c, k) & 0xffffffu) / 16777215.0; }
void collapse() {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    vWorld = vec3(0.0);
    vNormal = vec3(0.0, 1.0, 0.0);
    vColor = vec3(0.0);
}
void main() {
    ivec2 local = ivec2(gl_InstanceID % uSide, gl_InstanceID / uSide);
    ivec2 cell = uFirstCell + local;
    if (all(greaterThanEqual(cell, uHole.xy)) && all(lessThan(cell, uHole.zw))) { collapse(); return; }
    uint kind = uint(uKind);
    vec2 base = (vec2(cell) + vec2(rand(cell, kind * 8u + 1u), rand(cell, kind * 8u + 2u))) * uCell;
    float far = length(base - uEye.xz);
    float reach = (1.0 - smoothstep(uReach * 0.55, uReach, far)) * (uStart > 0.0 ? smoothstep(uStart * 0.8, uStart, far) : 1.0);
    vec2 uv = (base - uTerrain.xy) / uTerrain.zw;
    // Nothing grows past the terrain's edge, where the maps would repeat their last samples.
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) { collapse(); return; }
    vec4 ground = texture(uCover, uv);
    vec4 surface = groundSample(base);
    // Reeds stand in beds along the water with open water and bank between them.
    float amount = uKind == 3 ? surface.y * smoothstep(0.35, 0.65, rand(cell / 7, 91u)) : ground.a;
    if (rand(cell, kind * 8u + 3u) > amount * uChance * (0.35 + 0.65 * reach) || reach <= 0.0) { collapse(); return; }
    vec3 root = vec3(base.x, surface.x, base.y);
    vec4 clip = uViewProj * vec4(root + vec3(0.0, uHeight * 0.5, 0.0), 1.0);
    float margin = uHeight * 2.0 + uCell;
    if (clip.w < -margin || any(greaterThan(abs(clip.xy), vec2(clip.w + margin * 4.0)))) { collapse(); return; }
    float size = uHeight * (0.6 + 0.55 * rand(cell, kind * 8u + 4u)) * (0.4 + 0.6 * smoothstep(0.0, 0.35, reach)) * (0.55 + 0.45 * amount);
    float turn = rand(cell, kind * 8u + 5u) * 6.2832;
    mat2 yaw = mat2(cos(turn), sin(turn), -sin(turn), cos(turn));
    vec2 across = yaw * aPosition.xz * mix(1.0, size, 0.35);
    float up = aPosition.y * size;
    // Swaying in the wind: the tips most, in slow gusts that roll across the ground.
    float gust = 0.55 + 0.45 * sin(uTime * 1.6 + dot(base, vec2(0.21, 0.17)) + sin(uTime * 0.37 + base.x * 0.05) * 2.0);
    float bend = aPart.y * aPart.y * size * (0.06 + 0.22 * uWind.z * gust);
    vec3 world = root + vec3(across.x, up - 0.04, across.y) + vec3(uWind.x, 0.0, uWind.y) * bend;
    vWorld = world;
    vec2 n = yaw * aNormal.xz;
    vNormal = normalize(mix(vec3(0.0, 1.0, 0.0), vec3(n.x, aNormal.y, n.y), 0.35));
    vec3 soil = ground.rgb * uTint;
    float shade = aPart.z * (0.85 + 0.3 * rand(cell, kind * 8u + 6u));
    vec3 c;
    if (uKind == 3) c = aPart.x > 1.5 ? vec3(0.32, 0.22, 0.13) : uReedColor * mix(0.7, 1.15, aPart.y);
    else if (aPart.x > 0.5 && aPart.x < 1.5)
        c = uFlowers[int(rand(cell, 77u) * float(uFlowerCount) * 0.999)];
    else if (uKind == 2) c = soil * vec3(0.75, 0.95, 0.7) * mix(0.8, 1.1, aPart.y);
    else c = soil * mix(0.7, 1.18, aPart.y);
    vColor = c * shade;
    gl_Position = uViewProj * vec4(world, 1.0);
}
