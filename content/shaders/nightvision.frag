#version 300 es
// Night vision: the picture as green phosphor, brightened by _Luminance, seen through a round
// lens of radius _LensRadius (a fraction of the half height), with flickering grain and
// faint scan lines; eyeshine flares. The renderer sets _MainTex, _Time and _ScreenParams (width, height).
precision mediump float;

in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _Luminance;
uniform float _LensRadius;
uniform float _Time;
uniform vec4 _ScreenParams;
out vec4 fragColor;

float grain(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main() {
    vec3 scene = texture(_MainTex, uv).rgb;
    // Amplify the light: dark scenes become readable, bright ones saturate.
    float light = dot(scene, vec3(0.3, 0.59, 0.11));
    float amplified = 1.0 - exp(-light * 1.6 * (0.5 + _Luminance.x * 2.5));
    vec2 pixel = uv * max(_ScreenParams.xy, vec2(1.0));
    float noise = grain(floor(pixel / 2.0) + fract(_Time * 7.13) * 91.0) - 0.5;
    float scan = 0.94 + 0.06 * sin(pixel.y * 1.4);
    float value = clamp(amplified + noise * 0.12, 0.0, 1.0) * scan;
    vec3 green = vec3(0.12, 1.0, 0.22) * value + vec3(0.0, 0.06, 0.0);
    // Eyeshine: an animal's eyes throw the lamp's light back, drawn in a marker colour (pure
    // magenta, which nothing in a level is) that flares here to the phosphor's brightest.
    float shine = smoothstep(0.4, 0.6, min(scene.r, scene.b) - scene.g);
    green = mix(green, vec3(0.92, 1.0, 0.88), shine);
    // Blood: the wet drops of a trail (unlit, a deep pure red nothing else in a level is at
    // night) throw the lamp back brightly enough to follow.
    float blood = smoothstep(0.35, 0.6, scene.r - max(scene.g, scene.b));
    green = mix(green, vec3(0.55, 1.0, 0.6), blood * 0.85);

    // Round lens over the centre, aspect-corrected, with a soft rim.
    float aspect = max(_ScreenParams.x, 1.0) / max(_ScreenParams.y, 1.0);
    vec2 p = (uv - 0.5) * 2.0 * vec2(aspect, 1.0);
    float r = length(p);
    float lens = 1.0 - smoothstep(_LensRadius - 0.06, _LensRadius, r);
    float vignette = 1.0 - 0.35 * smoothstep(0.0, _LensRadius, r);
    fragColor = vec4(green * lens * vignette, 1.0);
}
