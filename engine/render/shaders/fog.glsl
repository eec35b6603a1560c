// Distance fog for the world's shaders, pasted in where they say #include "fog.glsl" (the
// build does it: GLSL ES has no include).
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
// How much of what lies at `world` the fog hides, 0..1.
float fogAmount(vec3 world) {
    float f = clamp((length(world - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) * uFog.z;
    return f * f * (3.0 - 2.0 * f);
}
vec3 applyFog(vec3 c, vec3 world) { return mix(c, uFogColor, fogAmount(world)); }
