#version 300 es
// The sky: a full-screen triangle on the far plane, drawn after the opaque world with the
// depth test, so its costly shading runs only where nothing else covers the screen.
out vec2 uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
