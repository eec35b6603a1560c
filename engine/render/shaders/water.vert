#version 300 es
// Water: one quad per surface, from gl_VertexID; ripples are two crossing sine swells.
uniform mat4 uViewProj;
uniform vec4 uRect;  // centre x, z, half x, half z
uniform float uLevel;
out vec3 vWorld;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID];
    vWorld = vec3(uRect.x + c.x * uRect.z, uLevel, uRect.y + c.y * uRect.w);
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
