#version 300 es
// The sky's cloud cover, drawn once into a texture that the sky then reads: value noise in
// five octaves over the cloud plane, `uv` 0..1 spanning -kCloudReach..kCloudReach (sky_bake.frag).
precision highp float;
in vec2 uv;
out vec4 fragColor;
const float kCloudReach = 11.0;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) { v += a * noise(p); p = p * 2.03 + 17.0; a *= 0.5; }
    return v;
}
void main() {
    vec2 p = (uv * 2.0 - 1.0) * kCloudReach;
    fragColor = vec4(smoothstep(0.5, 0.78, fbm(p + 3.0)), 0.0, 0.0, 1.0);
}
