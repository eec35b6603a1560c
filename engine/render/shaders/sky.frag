#version 300 es
// The sky the way the camera looks: by day from the cube that sky_bake.frag fills when the sky
// changes; with PER_PIXEL (a night sky) worked out here, since its stars are finer than the
// cube's texels. Two programs rather than one with a switch: a shader compiler may work out
// both sides of a switch for every pixel.
precision highp float;
in vec4 vFar;
uniform vec3 uCameraPos;
out vec4 fragColor;
#ifdef PER_PIXEL
#include "sky.glsl"
void main() { fragColor = vec4(skyColour(normalize(vFar.xyz / vFar.w - uCameraPos)), 1.0); }
#else
uniform samplerCube uSky;
void main() { fragColor = vec4(texture(uSky, vFar.xyz / vFar.w - uCameraPos).rgb, 1.0); }
#endif
