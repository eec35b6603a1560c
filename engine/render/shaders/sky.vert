#version 300 es
// The sky: a full-screen triangle on the far plane, drawn after the opaque world with the
// depth test, so it is looked up only where nothing else covers the screen. Each corner
// carries its point on the far plane in world space, which interpolates exactly.
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec4 clip = vec4(p * 2.0 - 1.0, 1.0, 1.0);
    vFar = uInvViewProj * clip;
    gl_Position = clip;
}
