#version 300 es
// The sky the way the camera looks: by day from the cube that sky_bake.frag fills when the sky
// changes; a night sky is worked out per pixel, since its stars are finer than the cube's texels.
precision highp float;
#include "sky.glsl"
in vec4 vFar;
uniform vec3 uCameraPos;
uniform samplerCube uSky;
uniform float uFromCube;
out vec4 fragColor;
void main() {
    vec3 dir = vFar.xyz / vFar.w - uCameraPos;
    fragColor = vec4(uFromCube > 0.5 ? texture(uSky, dir).rgb : skyColour(normalize(dir)), 1.0);
}
