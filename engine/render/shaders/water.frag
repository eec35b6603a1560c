#version 300 es
// Fresnel: looking down shows the water's own colour and lets the bed through; at a grazing
// angle it mirrors the sky, with the sun's glint on the ripples.
precision highp float;
#include "fog.glsl"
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
void main() {
    vec2 p = vWorld.xz;
    vec3 n = normalize(vec3(0.05 * sin(p.x * 0.9 + uTime * 1.3) + 0.03 * sin(p.y * 2.1 + p.x * 0.7 - uTime * 1.7), 1.0,
                            0.05 * cos(p.y * 0.8 + uTime * 1.1) + 0.03 * cos(p.x * 1.9 - p.y * 0.6 + uTime * 1.9)));
    vec3 view = normalize(vWorld - uCameraPos);
    float facing = clamp(-dot(view, n), 0.0, 1.0);
    float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
    vec3 r = reflect(view, n);
    vec3 sky = mix(uHorizon, uTop, pow(clamp(r.y, 0.0, 1.0), 0.55));
    float light = clamp(dot(uAmbient, vec3(0.33)) * 1.4 + max(-uSunDir.y, 0.0) * dot(uSunColor, vec3(0.33)), 0.0, 1.2);
    vec3 body = mix(uShallow, uDeep, 0.6 + 0.4 * facing) * light;
    vec3 c = mix(body, sky, fresnel);
    c += uSunColor * pow(max(dot(r, -uSunDir), 0.0), 180.0) * 1.5;
    float alpha = mix(0.72, 0.97, fresnel);
    fragColor = vec4(applyFog(c, vWorld), alpha);
}
