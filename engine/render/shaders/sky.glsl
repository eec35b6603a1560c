// The sky in one direction, for sky.frag and sky_bake.frag: the gradient from horizon to top,
// the sun's disc and glow (or at night the stars and the moon), and the clouds, lit by the sky
// around them. Their cover comes from the texture clouds.frag fills once: the cloud plane seen
// from below, reaching kCloudReach where it meets the horizon.
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform mat2 uCloudTurn;  // the sky material's _Rotation
uniform sampler2D uClouds;
const float kCloudReach = 11.0;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
vec3 skyColour(vec3 dir) {
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(clamp(up, 0.0, 1.0), 0.55));
    if (up < 0.0) c = mix(uHorizon, uFogColor * 0.9, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uTowardSun), 0.0);
    // A night sky (dark at its top and horizon) has stars and shows the moon where the light
    // comes from; by day the same place holds the sun's disc and glow.
#ifdef DAY_SKY
    // Only day skies are drawn into the cube, and there this is 0: the stars and the moon are
    // left out of the program, which would work them out for every texel otherwise.
    const float night = 0.0;
#else
    float night = 1.0 - smoothstep(0.12, 0.3, max(max(uTop.r, uTop.g), uTop.b) + max(max(uHorizon.r, uHorizon.g), uHorizon.b));
    if (night > 0.0 && up > 0.0) {
        vec3 q = dir * 150.0;
        vec3 cell = floor(q);
        float h = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        if (h > 0.985) {
            vec3 centre = cell + 0.5 + (vec3(fract(h * 31.7), fract(h * 17.3), fract(h * 7.9)) - 0.5) * 0.6;
            float star = 1.0 - smoothstep(0.05, 0.32, length(q - centre));
            c += vec3(0.85, 0.9, 1.0) * star * (h - 0.985) * 120.0 * smoothstep(0.0, 0.25, up) * night;
        }
        float moon = smoothstep(0.99955, 0.99975, s);
        float mare = 0.82 + 0.18 * noise(dir.xz * 900.0);
        c = mix(c, vec3(0.86, 0.88, 0.92) * mare, moon * night);
        c += vec3(0.5, 0.55, 0.7) * pow(s, 40.0) * 0.12 * night;
    }
#endif
    c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18) * (1.0 - night);
    if (up > 0.0) {
        vec2 p = uCloudTurn * (dir.xz / (up + 0.12)) * 1.3;
        float cloud = texture(uClouds, p * (0.5 / kCloudReach) + 0.5).r * smoothstep(0.0, 0.3, up);
        // Clouds are lit by the sky around them: white by day, dim grey under the moon.
        float daylight = min(1.0, max(max(uHorizon.r, uHorizon.g), uHorizon.b) * 1.3 + 0.04);
        vec3 cloudColor = mix(vec3(1.0), uHorizon, 0.25) * (0.85 + 0.25 * s) * daylight;
        c = mix(c, cloudColor, cloud * 0.85);
    }
    return c;
}
