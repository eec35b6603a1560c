#version 300 es
precision highp float;
#include "fog.glsl"
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    float r = length(vCorner) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.4, 1.0, r));
    if (a < 0.004) discard;
    fragColor = vec4(applyFog(vColor.rgb, vWorld), a);
}
