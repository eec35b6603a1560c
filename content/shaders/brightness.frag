#version 300 es
// Brightness for dark levels: lifts the darks and the middle tones by a gamma of _Brightness
// (above 1 brighter, below 1 darker) and leaves black black and white white, so nothing
// washes out. The renderer sets _MainTex.
precision mediump float;

in vec2 uv;
uniform sampler2D _MainTex;
uniform float _Brightness;
out vec4 fragColor;

void main() {
    vec4 scene = texture(_MainTex, uv);
    fragColor = vec4(pow(max(scene.rgb, vec3(0.0)), vec3(1.0 / max(_Brightness, 0.05))), scene.a);
}
