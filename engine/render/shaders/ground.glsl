// Close-up detail of the ground, over the terrain's vertex colours: broad patches of a few
// metres everywhere, finer clods and grit near the eye (left out far off, where they would
// only shimmer), and layered strata on steep faces. Value noise in world space never repeats,
// so nothing tiles.
float groundHash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float groundNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(groundHash(i), groundHash(i + vec2(1, 0)), f.x), mix(groundHash(i + vec2(0, 1)), groundHash(i + vec2(1, 1)), f.x), f.y);
}
vec3 groundDetail(vec3 base, vec3 n, vec3 world, float dist) {
    vec2 p = world.xz;
    float broad = groundNoise(p * 0.23) - 0.5;
    float k = 1.0 + broad * 0.2;
    float near = 1.0 - smoothstep(10.0, 40.0, dist);
    if (near > 0.0) {
        float clods = groundNoise(p * 1.9 + 17.0) - 0.5;
        float grit = groundNoise(p * 6.7 + 5.0) - 0.5;
        k += (clods * 0.24 + grit * 0.16) * near;
    }
    float steep = 1.0 - smoothstep(0.55, 0.85, n.y);
    float strata = 0.5 + 0.5 * sin(world.y * 3.1 + broad * 5.0);
    return base * k * (1.0 - steep * 0.22 * strata);
}
