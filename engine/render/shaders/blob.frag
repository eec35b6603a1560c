#version 300 es
precision highp float;
#include "fog.glsl"
in vec3 vShade;
in vec3 vWorld;
out vec4 fragColor;
// A shadow fades with the ground it darkens: in mist it is as hidden as the ground is.
void main() {
    float r = length(vShade.xy);
    float a = (1.0 - smoothstep(0.25, 1.0, r)) * vShade.z * (1.0 - fogAmount(vWorld));
    fragColor = vec4(0.05, 0.07, 0.04, a);
}
