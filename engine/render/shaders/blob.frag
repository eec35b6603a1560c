#version 300 es
precision mediump float;
in vec3 vShade;
out vec4 fragColor;
void main() {
    float r = length(vShade.xy);
    fragColor = vec4(0.05, 0.07, 0.04, (1.0 - smoothstep(0.25, 1.0, r)) * vShade.z);
}
