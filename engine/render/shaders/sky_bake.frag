#version 300 es
// The sky in one direction per texel of a cube face (sky.frag reads the cube): the gradient
// from horizon to top, the sun's disc and glow, and the clouds, lit by the sky around them.
precision highp float;
in vec2 uv;
uniform mat3 uFace;  // the face's texel (s, t, 1) to its direction
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform mat2 uCloudTurn;  // the sky material's _Rotation
uniform sampler2D uClouds;
out vec4 fragColor;
// The cloud plane seen from below, reaching kCloudReach where it meets the horizon; its cover
// comes from the texture clouds.frag fills once.
const float kCloudReach = 11.0;
void main() {
    vec3 dir = normalize(uFace * vec3(uv * 2.0 - 1.0, 1.0));
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(clamp(up, 0.0, 1.0), 0.55));
    if (up < 0.0) c = mix(uHorizon, uFogColor * 0.9, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uTowardSun), 0.0);
    c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18);
    if (up > 0.0) {
        vec2 p = uCloudTurn * (dir.xz / (up + 0.12)) * 1.3;
        float cloud = texture(uClouds, p * (0.5 / kCloudReach) + 0.5).r * smoothstep(0.0, 0.3, up);
        // Clouds are lit by the sky around them: white by day, dim grey under the moon.
        float daylight = min(1.0, max(max(uHorizon.r, uHorizon.g), uHorizon.b) * 1.3 + 0.04);
        vec3 cloudColor = mix(vec3(1.0), uHorizon, 0.25) * (0.85 + 0.25 * s) * daylight;
        c = mix(c, cloudColor, cloud * 0.85);
    }
    fragColor = vec4(c, 1.0);
}
