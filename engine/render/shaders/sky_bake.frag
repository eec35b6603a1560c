#version 300 es
// The sky by day, one direction per texel of a cube face, drawn when the sky changes; sky.frag
// reads the cube.
precision highp float;
#include "sky.glsl"
in vec2 uv;
uniform mat3 uFace;  // the face's texel (s, t, 1) to its direction
out vec4 fragColor;
void main() { fragColor = vec4(skyColour(normalize(uFace * vec3(uv * 2.0 - 1.0, 1.0))), 1.0); }
