#version 300 es
// Ground cover, lit as the ground under it is so a meadow and its soil read as one.
precision highp float;
#include "fog.glsl"
#include "shadow.glsl"
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float sun = max((dot(n, -uSunDir) + 0.2) / 1.2, 0.0) * sunShadow(vWorld, vec3(0.0, 1.0, 0.0));
    vec3 c = vColor * (uAmbient * mix(0.65, 1.1, 0.5 + 0.5 * n.y) + uSunColor * sun);
    c = c * 1.12 / (1.0 + 0.3 * c);
    fragColor = vec4(applyFog(c, vWorld), 1.0);
}
