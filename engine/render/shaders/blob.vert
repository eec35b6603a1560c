#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aShade;  // offset from the blob's centre in radii (xy), strength
uniform mat4 uViewProj;
out vec3 vShade;
out vec3 vWorld;
void main() {
    vShade = aShade;
    vWorld = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
