#version 300 es
// Meshes and the terrain, lit by the sun and up to four lamps. The ground's close-up detail
// (GROUND_DETAIL) and the sun's shadows (SUN_SHADOWS) are compiled in rather than switched by
// uniforms: Mesa's software GL works out both sides of a branch for every pixel.
precision highp float;
#include "fog.glsl"
#ifdef GROUND_DETAIL
#include "ground.glsl"
#endif
#include "shadow.glsl"
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vUnlit;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[4];    // xyz, range
uniform vec4 uLightDir[4];    // xyz, cosine of the half angle (-2 for a point light)
uniform vec3 uLightColor[4];
out vec4 fragColor;
void main() {
    vec3 base = vColor.rgb;
    vec3 c = base;
    if (vUnlit < 0.5) {
        vec3 n = normalize(vNormal);
#ifdef GROUND_DETAIL
        base = groundDetail(base, n, vWorld, length(vWorld - uCameraPos));
#endif
        // Wrapped diffuse and a sky/ground ambient keep the shaded side readable.
        float sun = max((dot(n, -uSunDir) + 0.2) / 1.2, 0.0) * sunShadow(vWorld, n);
        vec3 ambient = uAmbient * mix(0.65, 1.1, 0.5 + 0.5 * n.y);
        vec3 light = ambient + uSunColor * sun;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            vec3 l = d / max(dist, 1e-4);
            float fall = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0);
            float cone = uLightDir[i].w < -1.5 ? 1.0
                : smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), dot(-l, uLightDir[i].xyz));
            light += uLightColor[i] * max(dot(n, l), 0.0) * fall * fall * cone;
        }
        c = base * light;
        // Soft shoulder: sunlit colours stay saturated instead of clipping to flat tones.
        c = c * 1.12 / (1.0 + 0.3 * c);
    }
    fragColor = vec4(applyFog(c, vWorld), vColor.a);
}
