// How much sun reaches a point, from the sun's shadow map round the hunter; 1 beyond it, and
// fading to 1 toward its edge so its end is not a line on the ground. Compiled in only with
// SUN_SHADOWS: a program without it costs no more than before shadows were there; SOFT_SHADOWS
// softens the edges with four taps.
#ifdef SUN_SHADOWS
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform vec4 uShadow;  // on, three quarters of a texel in the map's coordinates, unused, unused
float sunShadow(vec3 world, vec3 n) {
    if (uShadow.x < 0.5) return 1.0;
    // Pushed off the surface along its normal, so a face does not shadow itself.
    vec4 p = uShadowMatrix * vec4(world + n * 0.08, 1.0);
    vec3 s = p.xyz / p.w;
    float edge = max(abs(s.x * 2.0 - 1.0), abs(s.y * 2.0 - 1.0));
    if (edge >= 1.0 || s.z >= 1.0) return 1.0;
    s.z -= 0.0008;
#ifdef SOFT_SHADOWS
    // Four taps, for the edges near the eye; far off they fall within a pixel and one does.
    float o = uShadow.y;
    float lit = 0.25 * (texture(uShadowMap, s + vec3(-o, -o, 0.0)) + texture(uShadowMap, s + vec3(o, -o, 0.0)) +
                        texture(uShadowMap, s + vec3(-o, o, 0.0)) + texture(uShadowMap, s + vec3(o, o, 0.0)));
#else
    float lit = texture(uShadowMap, s);
#endif
    return mix(lit, 1.0, smoothstep(0.8, 1.0, edge));
}
#else
float sunShadow(vec3 world, vec3 n) { return 1.0; }
#endif
