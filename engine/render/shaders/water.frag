#version 300 es
// Fresnel: looking down shows the water's own colour and lets the bed through; at a grazing
// angle it mirrors the sky, with the sun's glint on the ripples. Where the ground under it is
// known (compiled with SHORE), the bed shows through the shallows and foam comes and goes at the waterline.
precision highp float;
#include "fog.glsl"
#ifdef SHORE
#include "ground.glsl"
#include "ground_sample.glsl"
#endif
in vec3 vWorld;
uniform vec3 uDeep;
uniform vec3 uShallow;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uTime;
out vec4 fragColor;
// A wave's slope: direction, wavenumber, height, speed.
vec2 wave(vec2 p, vec2 d, float k, float a, float w) { return d * (k * a * cos(dot(p, d) * k + uTime * w)); }
void main() {
    vec2 p = vWorld.xz;
    float dist = length(vWorld - uCameraPos);
    // Long swells everywhere; the short chop only near the eye, where it does not shimmer.
    vec2 g = wave(p, vec2(0.8, 0.6), 0.55, 0.09, 1.1) + wave(p, vec2(-0.5, 0.87), 0.9, 0.05, 1.5);
    float near = 1.0 - smoothstep(15.0, 60.0, dist);
    g += near * (wave(p, vec2(0.17, -0.98), 2.3, 0.018, 2.6) + wave(p, vec2(-0.94, -0.34), 3.7, 0.01, 3.4));
    vec3 n = normalize(vec3(-g.x, 1.0, -g.y));
    vec3 view = normalize(vWorld - uCameraPos);
    float facing = clamp(-dot(view, n), 0.0, 1.0);
    float fresnel = 0.03 + 0.8 * pow(1.0 - facing, 5.0);
    vec3 r = reflect(view, n);
    vec3 sky = mix(uHorizon, uTop, pow(clamp(r.y, 0.0, 1.0), 0.55));
    // Low reflections meet the far shore: its banks and trees, greyed by the haze.
    vec3 shore = mix(uShallow * 0.45, uFogColor, 0.4);
    sky = mix(sky, shore, (1.0 - smoothstep(0.0, 0.14, r.y)) * 0.75);
    float light = clamp(dot(uAmbient, vec3(0.33)) * 1.4 + max(-uSunDir.y, 0.0) * dot(uSunColor, vec3(0.33)), 0.0, 1.2);
    // Looking down the water shows its depth; farther off and at a slant the deep colour.
    vec3 body = mix(uShallow, uDeep, 0.55 + 0.45 * (1.0 - facing)) * light;
    float alpha = mix(0.8, 0.97, fresnel);
    float foam = 0.0;
#ifdef SHORE
    {
        float depth = vWorld.y - groundSample(p).x;
        float shallow = 1.0 - smoothstep(0.0, 1.2, depth);
        body = mix(body, uShallow * light * 1.15, shallow * 0.6);
        alpha = mix(alpha, 0.55, shallow * (1.0 - fresnel));
        // A band that laps up and back with the swell, broken into flecks.
        float reach = 0.1 + 0.05 * sin(uTime * 0.9 + dot(p, vec2(0.23, 0.17)));
        float band = 1.0 - smoothstep(reach * 0.3, reach, depth);
        float flecks = groundNoise(p * 2.3 + vec2(uTime * 0.21, -uTime * 0.13)) * 0.6 + groundNoise(p * 6.1 - uTime * 0.3) * 0.4;
        foam = band * smoothstep(0.45, 0.7, flecks + band * 0.2) * 0.75;
    }
#endif
    vec3 c = mix(body, sky, fresnel);
    c += uSunColor * pow(max(dot(r, -uSunDir), 0.0), 220.0) * 1.6;
    c = mix(c, vec3(0.9, 0.92, 0.9) * light, foam * 0.85);
    alpha = max(alpha, foam * 0.95);
    fragColor = vec4(applyFog(c, vWorld), alpha);
}
