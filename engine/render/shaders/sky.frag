#version 300 es
precision highp float;
#include "fog.glsl"
in vec2 uv;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform float uRotation;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) { v += a * noise(p); p = p * 2.03 + 17.0; a *= 0.5; }
    return v;
}
void main() {
    vec4 far = uInvViewProj * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(clamp(up, 0.0, 1.0), 0.55));
    if (up < 0.0) c = mix(uHorizon, uFogColor * 0.9, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uTowardSun), 0.0);
    c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18);
    if (up > 0.0) {
        float a = radians(uRotation);
        vec2 p = dir.xz / (up + 0.12);
        p = mat2(cos(a), -sin(a), sin(a), cos(a)) * p * 1.3;
        float n = fbm(p + 3.0);
        float cloud = smoothstep(0.5, 0.78, n) * smoothstep(0.0, 0.3, up);
        // Clouds are lit by the sky around them: white by day, dim grey under the moon.
        float daylight = min(1.0, max(max(uHorizon.r, uHorizon.g), uHorizon.b) * 1.3 + 0.04);
        vec3 cloudColor = mix(vec3(1.0), uHorizon, 0.25) * (0.85 + 0.25 * s) * daylight;
        c = mix(c, cloudColor, cloud * 0.85);
    }
    fragColor = vec4(c, 1.0);
}
