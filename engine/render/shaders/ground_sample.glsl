// The terrain's surface map (GroundMaps::surface: height, reeds, water level, depth per sample),
// read the way Terrain::heightAt reads its samples, with the same two triangles per cell.
uniform highp sampler2D uSurface;
uniform vec4 uTerrain;      // origin x, z; size x, z
uniform float uTerrainSize; // samples a side
vec4 surfaceAt(ivec2 c) { return texelFetch(uSurface, c, 0); }
// The surface map at world (x, z) over its cell's triangle: x is the height in metres.
vec4 groundSample(vec2 world) {
    float last = uTerrainSize - 1.0;
    vec2 f = clamp((world - uTerrain.xy) / uTerrain.zw, 0.0, 1.0) * last;
    ivec2 c = ivec2(min(floor(f), vec2(last - 1.0)));
    vec2 t = f - vec2(c);
    vec4 b = surfaceAt(c + ivec2(1, 0)), d = surfaceAt(c + ivec2(0, 1));
    if (t.x + t.y <= 1.0) {
        vec4 a = surfaceAt(c);
        return a + (b - a) * t.x + (d - a) * t.y;
    }
    vec4 e = surfaceAt(c + ivec2(1, 1));
    return e + (d - e) * (1.0 - t.x) + (b - e) * (1.0 - t.y);
}
