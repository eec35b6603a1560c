#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec3 vStyle;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    float outline = vStyle.y > 2.5 ? vStyle.y - 3.0 : 0.0;
    if (outline > 0.0) {}
    else if (vStyle.y > 1.5) c *= texture(uTexture, vUv);
    else if (vStyle.y > 0.5) c.a *= texture(uTexture, vUv).r;
    vec2 local = vShape.xy, half_ = vShape.zw;
    float d;
    if (vStyle.x < -1.5) {
        // A five-pointed star filling the smaller side, point up.
        const vec2 k1 = vec2(0.809016994, -0.587785252);
        const vec2 k2 = vec2(-0.809016994, -0.587785252);
        float r = min(half_.x, half_.y);
        vec2 p = vec2(abs(local.x), local.y + 0.1 * r);
        p -= 2.0 * max(dot(k1, p), 0.0) * k1;
        p -= 2.0 * max(dot(k2, p), 0.0) * k2;
        p.x = abs(p.x);
        p.y -= r;
        vec2 ba = 0.45 * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
        float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
        d = length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
    } else if (vStyle.x < 0.0) {
        d = length(local) - min(half_.x, half_.y);
    } else {
        vec2 q = abs(local) - half_ + vStyle.x;
        d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vStyle.x;
    }
    if (outline > 0.0) d = abs(d + outline * 0.5) - outline * 0.5;
    c.a *= clamp(0.5 - d, 0.0, 1.0) * clamp(vStyle.z - local.x + 0.5, 0.0, 1.0);
    fragColor = c;
}
