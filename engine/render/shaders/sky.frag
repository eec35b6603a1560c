#version 300 es
// The sky the way the camera looks, from the cube that sky_bake.frag fills when the sky changes.
precision highp float;
in vec4 vFar;
uniform vec3 uCameraPos;
uniform samplerCube uSky;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSky, vFar.xyz / vFar.w - uCameraPos).rgb, 1.0); }
