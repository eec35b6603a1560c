/*
 * Turns triangles, solid boxes and water rectangles into a tiled Detour navigation mesh, and moves
 * finished meshes to and from disk. A build measures the geometry, sorts it into square tiles by
 * overlap, takes each tile through Recast from height field to polygons, and adds the result to
 * one dtNavMesh. The key hashed from geometry and settings names the cache file and is also stored
 * in it, so a mesh is read back only for the input it was made from. Loading distrusts the bytes:
 * header, checksum and then each tile's counts and indices must pass before Detour gets the tile.
 * No state is kept between calls.
 */
#include "engine/nav/navmesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/core/field_traits.h"
#include "engine/core/scene.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"

namespace ws {

// ---------------------------------------------------------------- hashing

namespace {

// No world of ours reaches a million metres; a cached mesh that does is damaged. Beyond it the
// squares in Detour's distance tests overflow, and its nearest-edge search finds no edge.
constexpr float kNavFar = 1e6f;

// Goes into both the key and the file header, so raising it gives each mesh a new file name and
// makes files with the old number fail to load. Raise it when the build would give a different
// mesh for the same input, because the key covers only the input.
constexpr std::uint32_t kCacheFormat = 2;

// 64-bit FNV-1a: each byte is XORed in before the multiply, so the order of the bytes matters. It
// serves as the cache key and as the file's checksum.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* data, std::size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the object's memory as it stands, so pass only types without padding: padding may
    // differ between equal values and would change the key from run to run. 0.0 and -0.0 hash
    // differently too, which costs no more than a needless rebuild.
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

// The key depends on the order of the data as well: the same triangles listed in another order
// give another key and so another build.
std::uint64_t navCacheKey(const NavGeometry& geometry, const NavSettings& s) {
    Fnv f;
    f.value(kCacheFormat);
    // The counts go in ahead of the data, so that the same bytes divided differently between the
    // lists do not give the same key.
    std::uint64_t counts[3] = {geometry.vertices.size(), geometry.triangles.size(), geometry.boxes.size()};
    f.value(counts);
    f.bytes(geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
    f.bytes(geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    // Hashed member by member rather than as a whole struct, which keeps padding out of the key.
    for (const NavBox& b : geometry.boxes) {
        f.value(b.center);
        for (auto& a : b.axes) f.value(a);
        f.value(b.halfExtents);
    }
    std::uint64_t waters = geometry.waters.size();
    f.value(waters);
    for (const NavWater& w : geometry.waters) {
        f.value(w.lo);
        f.value(w.hi);
        f.value(w.level);
    }
    // A setting that shapes the mesh must be hashed here or below. If it were left out, changing
    // it would leave the key as it was and the old mesh would be read back.
    for (float v : {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight, s.regionMinSize,
                    s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError})
        f.value(v);
    f.value(s.tileSize);
    return f.h;
}

// Pads the key to 16 hex digits, so key 0x1f gives 000000000000001f.bin.
std::filesystem::path navCacheFile(const std::filesystem::path& cacheDir, std::uint64_t key) {
    return cacheDir / "navcache" / fmt::format("{:016x}.bin", key);
}

// ---------------------------------------------------------------- building

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

// Keeps Recast's error lines so a failed build can say why.
class BuildContext : public rcContext {
public:
    // rcContext(true) switches on the log and the timers together; only the log is wanted.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    // Copies the text, since msg is valid only during the call, and keeps just the latest error. A
    // negative length would turn into a huge size_t, hence the max.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, std::size_t(std::max(len, 0)));
    }
};

// The free function is a template argument, so the deleter holds no data and the pointers below
// stay as small as raw ones. They release each Recast stage on all of build()'s early returns.
template <class T, void (*Free)(T*)>
struct RcDeleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Differs from RC_NULL_AREA and RC_WALKABLE_AREA. Recast does not grow a region across two areas,
// so the shoreline becomes a polygon edge and land and water can carry different flags.
constexpr unsigned char kWaterArea = 2;

// Fills the columns of a solid box: vertical lines through the cell centres are clipped
// against the box's slabs, so walls are solid (no walkable pockets inside them) and a top flat
// enough to stand on is walkable.
void rasterizeBox(BuildContext& ctx, const NavBox& box, rcHeightfield& hf, const rcConfig& cfg, float minWalkableNormalY) {
    // Half the size of the turned box along the world axes. With half extents of 1 and a 45 degree
    // turn about y, reach.x is 0.707 + 0.707 = 1.414.
    vec3 reach(0);
    for (int i = 0; i < 3; ++i) reach += glm::abs(box.axes[i]) * box.halfExtents[i];
    // Clamping to the field leaves x0 > x1 or z0 > z1 for a box wholly to one side of it, and the
    // loops then do nothing.
    int x0 = std::max(0, int(std::floor((box.center.x - reach.x - hf.bmin[0]) / hf.cs)));
    int x1 = std::min(hf.width - 1, int(std::floor((box.center.x + reach.x - hf.bmin[0]) / hf.cs)));
    int z0 = std::max(0, int(std::floor((box.center.z - reach.z - hf.bmin[2]) / hf.cs)));
    int z1 = std::min(hf.height - 1, int(std::floor((box.center.z + reach.z - hf.bmin[2]) / hf.cs)));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            // The point lies at y = 0, so the distances lo and hi found along the vertical line
            // are world heights themselves.
            vec3 p(hf.bmin[0] + (float(x) + 0.5f) * hf.cs, 0, hf.bmin[2] + (float(z) + 0.5f) * hf.cs);
            vec3 rel = p - box.center;
            float lo = -1e30f, hi = 1e30f;
            int exitAxis = 1;
            bool hit = true;
            for (int i = 0; i < 3 && hit; ++i) {
                // Solves |o + t * d| <= h for the height t. For a level box centred at y = 2 with
                // half height 1, o is -2 and d is 1, which gives t from 1 to 3.
                float o = glm::dot(rel, box.axes[i]);
                float d = box.axes[i].y;
                float h = box.halfExtents[i];
                // The line runs parallel to this pair of faces, and dividing by d would blow up.
                // It lies between them for its whole length or misses the box.
                if (std::abs(d) < 1e-6f) {
                    hit = std::abs(o) <= h;
                    continue;
                }
                float t1 = (-h - o) / d, t2 = (h - o) / d;
                if (t1 > t2) std::swap(t1, t2);
                lo = std::max(lo, t1);
                // Remembers which pair of faces ends the line at the top, because that face is the
                // one stood on.
                if (t2 < hi) {
                    hi = t2;
                    exitAxis = i;
                }
                hit = lo <= hi;
            }
            if (!hit || hi < hf.bmin[1] || lo > hf.bmax[1]) continue;
            // Rounds outward so that the span covers the whole box: with cells 0.2 high above a
            // floor at 0, heights 1.1 to 3.05 become 5 to 16.
            int smin = std::clamp(int(std::floor((lo - hf.bmin[1]) / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
            int smax = std::clamp(int(std::ceil((hi - hf.bmin[1]) / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
            // A box with no thickness that lies on a cell boundary would give an empty span; it
            // gets one cell.
            if (smax <= smin) smax = std::min(smin + 1, RC_SPAN_MAX_HEIGHT);
            // The absolute value is needed because a box turned upside down is left through the
            // face opposite its axis, which is just as flat.
            unsigned char area = std::abs(box.axes[exitAxis].y) >= minWalkableNormalY ? RC_WALKABLE_AREA : RC_NULL_AREA;
            // Overlapping spans in a column merge. When their tops are within walkableClimb of
            // each other, the merged top stays walkable if either was.
            rcAddSpan(&ctx, hf, x, z, (unsigned short)smin, (unsigned short)smax, area, cfg.walkableClimb);
        }
}

// One tile's share of the geometry. A triangle or box near an edge is listed in several tiles, so
// that neighbours see the same surface there.
struct TileInput {
    std::vector<int> triangles;  // indices into the geometry's triangle list
    std::vector<int> boxes;
};

// Builds tiles one at a time from a shared configuration. It keeps references, so the geometry and
// settings must outlive it, and base, tileWorld, bmin and bmax must be filled in before the first
// build(). Each call overwrites the scratch lists and may change ctx, so one builder cannot serve
// two threads.
struct TileBuilder {
    const NavGeometry& geometry;
    const NavSettings& settings;
    rcConfig base{};
    float tileWorld = 0;
    vec3 bmin{0}, bmax{0};
    std::vector<int> tris;  // scratch, vertex indices of this tile's triangles
    std::vector<unsigned char> areas;
    BuildContext ctx;

    // Tile data for dtNavMesh::addTile (allocated with dtAlloc), or null when nothing walkable is there.
    unsigned char* build(int tx, int ty, const TileInput& input, int& dataSize, std::string& error) {
        dataSize = 0;
        rcConfig cfg = base;
        // Widens the tile by the border on each side. With 64 cells of 0.3 and a border of 5, a
        // tile is 19.2 wide, and tile 1 covers 17.7 to 39.9 from bmin.x: 22.2, or the 74 cells of
        // cfg.width.
        cfg.bmin[0] = bmin.x + float(tx) * tileWorld - float(cfg.borderSize) * cfg.cs;
        // The floor is the same for all tiles, so heights fall on the same steps on both sides of
        // a tile edge and the polygons there can be joined.
        cfg.bmin[1] = bmin.y;
        cfg.bmin[2] = bmin.z + float(ty) * tileWorld - float(cfg.borderSize) * cfg.cs;
        cfg.bmax[0] = bmin.x + float(tx + 1) * tileWorld + float(cfg.borderSize) * cfg.cs;
        cfg.bmax[1] = bmax.y;
        cfg.bmax[2] = bmin.z + float(ty + 1) * tileWorld + float(cfg.borderSize) * cfg.cs;

        HeightfieldPtr hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return fail(error, "out of memory for the height field");

        if (!input.triangles.empty()) {
            tris.clear();
            // t counts triangles, so t = 5 copies entries 15, 16 and 17. The copied numbers still
            // index the full vertex array, which is why that is passed whole.
            for (int t : input.triangles)
                tris.insert(tris.end(), geometry.triangles.begin() + t * 3, geometry.triangles.begin() + t * 3 + 3);
            int nt = int(input.triangles.size());
            int nv = int(geometry.vertices.size() / 3);
            // rcMarkWalkableTriangles sets the walkable ones and leaves the rest alone, so values
            // from the last tile must be wiped first. Triangles wound to face down remain solid
            // but not walkable.
            areas.assign(std::size_t(nt), RC_NULL_AREA);
            rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), nv, tris.data(), nt, areas.data());
            if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb))
                return fail(error, "could not rasterise the triangles");
        }
        // The slope limit as the least upward part of a face's unit normal: 40 degrees gives
        // 0.766.
        float minNormalY = std::cos(glm::radians(cfg.walkableSlopeAngle));
        for (int b : input.boxes) rasterizeBox(ctx, geometry.boxes[std::size_t(b)], *hf, cfg, minNormalY);

        // The filters compare spans with their neighbours, so all geometry must be in by now. The
        // first makes low obstacles such as kerbs walkable; it runs ahead of the other two, which
        // take walkability away from ledges and from places with too little headroom.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

        CompactPtr chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
            return fail(error, "could not build the compact height field");
        // The later stages read only the compact field, so this memory is given back before they
        // allocate theirs.
        hf.reset();
        // Null with error left empty tells buildNavMesh to go on to the next tile, here and in the
        // two similar returns below; null from fail() ends the whole build.
        if (chf->spanCount == 0) return nullptr;
        // Pulls the walkable area back from walls and drops by the agent's radius, so that a path
        // can treat the agent as a point.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail(error, "could not erode the walkable area");
        // Must come before the regions are built, as they follow the areas. Cells that are already
        // unwalkable stay so.
        for (const NavWater& w : geometry.waters) {
            // The rectangle's y is world z. The box reaches from the tile's floor up to the water
            // level: at level 10 a bed at 8 becomes water, while an islet at 12 stays land.
            float lo[3] = {w.lo.x, cfg.bmin[1], w.lo.y}, hi[3] = {w.hi.x, w.level, w.hi.y};
            rcMarkBoxArea(&ctx, lo, hi, kWaterArea, *chf);
        }
        if (!rcBuildDistanceField(&ctx, *chf)) return fail(error, "could not build the distance field");
        // Regions grow from the cells farthest from an edge, so they need the distance field. The
        // border has done its work by now and is kept out of them, so polygons end at the tile's
        // own edge instead of overlapping the neighbour's.
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return fail(error, "could not build regions");

        ContoursPtr cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
            return fail(error, "could not build contours");
        if (cset->nconts == 0) return nullptr;
        PolyMeshPtr pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail(error, "could not build polygons");
        DetailPtr dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            return fail(error, "could not build the detail mesh");
        if (pmesh->npolys == 0) return nullptr;
        // Detour names vertices with 16-bit numbers. dtCreateNavMeshData would refuse such a tile
        // too, but without giving a reason.
        if (pmesh->nverts >= 0xffff) return fail(error, "too many vertices in one tile; lower tileSize");

        // A dtQueryFilter passes a polygon only if one of its flags is in the include mask.
        // Separate bits let a filter take land, water or both, and 0 closes the polygon to all.
        for (int i = 0; i < pmesh->npolys; ++i)
            pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavWalkFlag : pmesh->areas[i] == kWaterArea ? kNavSwimFlag : 0;

        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        // World units here, unlike the cell counts in cfg.
        params.walkableHeight = settings.agentHeight;
        params.walkableRadius = settings.agentRadius;
        params.walkableClimb = settings.maxClimb;
        params.tileX = tx;
        params.tileY = ty;
        params.tileLayer = 0;
        std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
        std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        // Allocated by dtCreateNavMeshData with dtAlloc. The caller owns it until a mesh accepts
        // it.
        unsigned char* data = nullptr;
        if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail(error, "could not create the tile data");
        return data;
    }

    // Returns null so that build() can fail in one statement. The text is never empty, which is
    // how buildNavMesh tells a failure from an empty tile.
    unsigned char* fail(std::string& error, std::string_view what) {
        error = fmt::format("tile build failed: {}{}{}", what, ctx.lastError.empty() ? "" : ": ", ctx.lastError);
        return nullptr;
    }
};

// The smallest power of two not below v: 100 gives 128, and 1 or less gives 1. Above 2^30 the
// shift would overflow; the tile count passed here stays at or below 2^14.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Rounds down, and is exact for powers of two: 128 gives 7.
int ilog2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

}  // namespace

// One failed tile ends the build and drops the tiles already added, whereas tiles with nothing to
// walk on are merely left out. Null with an empty error means there was no geometry or no walkable
// ground.
NavMeshPtr buildNavMesh(const NavGeometry& geometry, const NavSettings& s, std::string& error) {
    error.clear();
    if (geometry.empty()) return nullptr;

    // Starts inside out, so that the first point or box sets both corners.
    vec3 bmin(1e30f), bmax(-1e30f);
    for (std::size_t i = 0; i + 2 < geometry.vertices.size(); i += 3) {
        vec3 v(geometry.vertices[i], geometry.vertices[i + 1], geometry.vertices[i + 2]);
        bmin = glm::min(bmin, v);
        bmax = glm::max(bmax, v);
    }
    // Kept for sorting the boxes into tiles further down.
    std::vector<vec3> boxReach;
    boxReach.reserve(geometry.boxes.size());
    for (const NavBox& b : geometry.boxes) {
        vec3 reach(0);
        for (int i = 0; i < 3; ++i) reach += glm::abs(b.axes[i]) * b.halfExtents[i];
        boxReach.push_back(reach);
        bmin = glm::min(bmin, b.center - reach);
        bmax = glm::max(bmax, b.center + reach);
    }
    // Room above the highest surface for the agent to stand.
    bmax.y += s.agentHeight;

    TileBuilder builder{geometry, s};
    rcConfig& cfg = builder.base;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Rounded against the agent, so the mesh does not promise more than it can do: height and
    // radius go up, climb goes down. With cells of 0.3 by 0.2, a radius of 0.5 becomes 2 cells and
    // a climb of 0.5 also becomes 2.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = int(std::floor(s.maxClimb / s.cellHeight));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = int(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The setting is the side of a square in cells and Recast wants its area: 8 gives 64 cells.
    cfg.minRegionArea = int(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = int(s.regionMergeSize * s.regionMergeSize);
    // The most corners a Detour polygon can hold (DT_VERTS_PER_POLYGON).
    cfg.maxVertsPerPoly = 6;
    // 0 turns off height samples inside polygons. Otherwise the setting counts cells: 6 with cells
    // of 0.3 samples every 1.8.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    // Erosion also eats inward from the outer edge of the height field, as if a wall stood there.
    // The border must be wider than the radius, or a strip along each tile edge would be lost.
    cfg.borderSize = cfg.walkableRadius + 3;

    int gridW = 0, gridH = 0;
    rcCalcGridSize(&bmin.x, &bmax.x, s.cellSize, &gridW, &gridH);
    int tileSize = s.tileSize;
    int tw = 0, th = 0;
    // 32-bit polygon references leave 22 bits for tile and polygon indices.
    for (;;) {
        // Division rounded up: 100 cells in tiles of 64 need 2. tileSize must be at least 1.
        tw = std::max(1, (gridW + tileSize - 1) / tileSize);
        th = std::max(1, (gridH + tileSize - 1) / tileSize);
        // At most 2^14 tiles leaves 8 bits or more for polygons. A grid of 10000 by 10000 cells
        // needs 157 * 157 = 24649 tiles of 64, too many; doubled to 128 it needs 79 * 79 = 6241.
        if (tw * th <= (1 << 14)) break;
        tileSize *= 2;
    }
    // From here on the tileSize that the loop may have doubled counts, not s.tileSize.
    cfg.tileSize = tileSize;
    cfg.width = cfg.height = tileSize + cfg.borderSize * 2;
    builder.tileWorld = float(tileSize) * s.cellSize;
    builder.bmin = bmin;
    builder.bmax = bmax;

    // Bucket triangles and boxes by the tiles (with their borders) that they overlap.
    std::vector<TileInput> tiles(std::size_t(tw) * std::size_t(th));
    float border = float(cfg.borderSize) * s.cellSize;
    // Calls fn for each tile whose bordered square meets the given bounds. With tiles of 19.2 and
    // a border of 1.5, bounds from 18 to 19 past bmin reach tiles 0 and 1, since (19 + 1.5) / 19.2
    // is above 1. The clamp is needed because the border pushes geometry at the outer edge past
    // the first or last tile.
    auto forTiles = [&](float minX, float maxX, float minZ, float maxZ, auto&& fn) {
        int tx0 = std::clamp(int(std::floor((minX - bmin.x - border) / builder.tileWorld)), 0, tw - 1);
        int tx1 = std::clamp(int(std::floor((maxX - bmin.x + border) / builder.tileWorld)), 0, tw - 1);
        int tz0 = std::clamp(int(std::floor((minZ - bmin.z - border) / builder.tileWorld)), 0, th - 1);
        int tz1 = std::clamp(int(std::floor((maxZ - bmin.z + border) / builder.tileWorld)), 0, th - 1);
        for (int tz = tz0; tz <= tz1; ++tz)
            for (int tx = tx0; tx <= tx1; ++tx) fn(tiles[std::size_t(tz) * tw + tx]);
    };
    const float* v = geometry.vertices.data();
    int triCount = int(geometry.triangles.size() / 3);
    for (int t = 0; t < triCount; ++t) {
        const int* idx = &geometry.triangles[std::size_t(t) * 3];
        // The bounding rectangle may bring in tiles that a slanted triangle never enters. That
        // costs only time, since rasterising clips it.
        float minX = std::min({v[idx[0] * 3], v[idx[1] * 3], v[idx[2] * 3]});
        float maxX = std::max({v[idx[0] * 3], v[idx[1] * 3], v[idx[2] * 3]});
        float minZ = std::min({v[idx[0] * 3 + 2], v[idx[1] * 3 + 2], v[idx[2] * 3 + 2]});
        float maxZ = std::max({v[idx[0] * 3 + 2], v[idx[1] * 3 + 2], v[idx[2] * 3 + 2]});
        forTiles(minX, maxX, minZ, maxZ, [t](TileInput& tile) { tile.triangles.push_back(t); });
    }
    for (std::size_t b = 0; b < geometry.boxes.size(); ++b) {
        vec3 c = geometry.boxes[b].center, r = boxReach[b];
        forTiles(c.x - r.x, c.x + r.x, c.z - r.z, c.z + r.z, [b](TileInput& tile) { tile.boxes.push_back(int(b)); });
    }

    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) {
        error = "out of memory for the navigation mesh";
        return nullptr;
    }
    dtNavMeshParams params{};
    // Origin and tile size must match the builder's, because Detour finds the tile under a
    // position from them.
    std::copy(&bmin.x, &bmin.x + 3, params.orig);
    params.tileWidth = params.tileHeight = builder.tileWorld;
    // Splits the 22 bits: 6241 tiles round up to 8192, which takes 13 bits and leaves 9, or 512
    // polygons a tile.
    int tileBits = ilog2(nextPow2(tw * th));
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    if (dtStatusFailed(mesh->init(&params))) {
        error = "could not initialise the navigation mesh";
        return nullptr;
    }

    int added = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            const TileInput& input = tiles[std::size_t(ty) * tw + tx];
            if (input.triangles.empty() && input.boxes.empty()) continue;
            int size = 0;
            unsigned char* data = builder.build(tx, ty, input, size, error);
            if (!error.empty()) return nullptr;
            if (!data) continue;
            // With DT_TILE_FREE_DATA the mesh owns the data once addTile succeeds. After a failure
            // it is still ours to free.
            if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                error = fmt::format("tile ({}, {}) could not be added", tx, ty);
                return nullptr;
            }
            ++added;
        }
    if (added == 0) return nullptr;
    return mesh;
}

// ---------------------------------------------------------------- cache

namespace {

constexpr char kMagic[4] = {'W', 'S', 'N', 'V'};

// Copied to and from the file as raw memory, so its layout is part of the file format: changing a
// member calls for a new kCacheFormat.
struct CacheHeader {
    char magic[4];
    std::uint32_t format;
    std::uint64_t key;
    dtNavMeshParams params;
    std::uint32_t tileCount;
    std::uint32_t reserved;
};

// Detour trusts tile data completely: addTile sets pointers from the counts in the header and
// queries follow the indices inside. A cache file is input from disk, so every count and index
// is checked against the bytes that are really there before Detour sees the tile.
std::string tileDataProblem(const unsigned char* data, std::size_t size) {
    // The order of checks matters: the header is read only once size and alignment are right, and
    // the arrays only once the counts add up to the size. Returns the first problem found, or an
    // empty string.
    if (size < sizeof(dtMeshHeader)) return fmt::format("{} bytes is too short for a tile header", size);
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(dtMeshHeader) != 0) return "tile data is misaligned";
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (h.magic != DT_NAVMESH_MAGIC) return "tile magic is wrong";
    if (h.version != DT_NAVMESH_VERSION) return fmt::format("tile version {} (expected {})", h.version, DT_NAVMESH_VERSION);
    // The limit also keeps later int products such as 3 * detailVertCount from overflowing.
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount, h.offMeshBase};
    for (int c : counts)
        if (c < 0 || c > (1 << 20)) return fmt::format("tile count {} is out of range", c);
    // addTile writes to the last link, at maxLinkCount - 1, which for zero would be in front of
    // the array.
    if (h.polyCount == 0 || h.maxLinkCount == 0) return "tile has no polygons or no links";
    if (h.vertCount > 0xffff || h.detailMeshCount > h.polyCount || h.offMeshBase > h.polyCount ||
        h.offMeshConCount > h.polyCount - h.offMeshBase)
        return "tile counts do not agree";
    // Detour starts each block on a multiple of 4: 5 becomes 8, and 8 stays 8.
    auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); };
    // Summed in 64 bits so it cannot wrap. The size must match exactly, which keeps the pointer
    // walk below inside the data.
    const std::uint64_t expected = align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3 * std::uint64_t(h.vertCount)) +
                                   align4(sizeof(dtPoly) * std::uint64_t(h.polyCount)) +
                                   align4(sizeof(dtLink) * std::uint64_t(h.maxLinkCount)) +
                                   align4(sizeof(dtPolyDetail) * std::uint64_t(h.detailMeshCount)) +
                                   align4(sizeof(float) * 3 * std::uint64_t(h.detailVertCount)) +
                                   align4(4 * std::uint64_t(h.detailTriCount)) +
                                   align4(sizeof(dtBVNode) * std::uint64_t(h.bvNodeCount)) +
                                   align4(sizeof(dtOffMeshConnection) * std::uint64_t(h.offMeshConCount));
    if (expected != size) return fmt::format("tile counts need {} bytes but it holds {}", expected, size);

    // Steps through the blocks in the same order as the sum above; the two must change together.
    const unsigned char* at = data + align4(sizeof(dtMeshHeader));
    // Queries do arithmetic on every coordinate: a NaN or a far-off value under a correct
    // checksum would send agents nowhere, so the values are checked as well as the indices.
    constexpr float kFar = kNavFar;
    auto near = [&](float v) { return std::abs(v) <= kFar; };  // false for NaN too
    const auto* verts = reinterpret_cast<const float*>(at);
    for (int i = 0; i < 3 * h.vertCount; ++i)
        if (!near(verts[i])) return fmt::format("vertex {} is not a number within {} m", i / 3, kFar);
    for (int k = 0; k < 3; ++k)
        if (!near(h.bmin[k]) || !near(h.bmax[k])) return fmt::format("tile bounds are not numbers within {} m", kFar);
    at += align4(sizeof(float) * 3 * std::uint64_t(h.vertCount));
    const auto* polys = reinterpret_cast<const dtPoly*>(at);
    at += align4(sizeof(dtPoly) * std::uint64_t(h.polyCount));
    // The links are passed over because addTile sets them up afresh.
    at += align4(sizeof(dtLink) * std::uint64_t(h.maxLinkCount));
    const auto* details = reinterpret_cast<const dtPolyDetail*>(at);
    at += align4(sizeof(dtPolyDetail) * std::uint64_t(h.detailMeshCount));
    const auto* detailVerts = reinterpret_cast<const float*>(at);
    for (int i = 0; i < 3 * h.detailVertCount; ++i)
        if (!near(detailVerts[i])) return fmt::format("detail vertex {} is not a number within {} m", i / 3, kFar);
    at += align4(sizeof(float) * 3 * std::uint64_t(h.detailVertCount));
    const unsigned char* tris = at;
    at += align4(4 * std::uint64_t(h.detailTriCount));
    const auto* nodes = reinterpret_cast<const dtBVNode*>(at);
    at += align4(sizeof(dtBVNode) * std::uint64_t(h.bvNodeCount));
    const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(at);

    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        bool offMesh = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        // The upper limit is the length of the verts and neis arrays, which the loop below reads
        // up to vertCount.
        if (p.vertCount < (offMesh ? 2 : 3) || p.vertCount > DT_VERTS_PER_POLYGON)
            return fmt::format("polygon {} has {} vertices", i, p.vertCount);
        // Detour reads a ground polygon's heights from the detail mesh of the same index, and
        // takes the nearest point on its triangles' edges: with none it reads through null.
        if (!offMesh && (i >= h.detailMeshCount || details[i].triCount == 0))
            return fmt::format("polygon {} has no detail triangles", i);
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return fmt::format("polygon {} names vertex {} of {}", i, p.verts[j], h.vertCount);
            // 0 means no neighbour, and otherwise the number is the neighbour's index plus one, so
            // 5 means polygon 4. With DT_EXT_LINK set it names a side of the tile instead, and
            // there is no index to check.
            unsigned short nei = p.neis[j];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount)
                return fmt::format("polygon {} names neighbour {} of {}", i, nei - 1, h.polyCount);
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        const dtPolyDetail& d = details[i];
        // Added in 64 bits, since a huge base could wrap around in 32 and pass. This must hold
        // before the triangles are read below.
        if (std::uint64_t(d.vertBase) + d.vertCount > std::uint64_t(h.detailVertCount) ||
            std::uint64_t(d.triBase) + d.triCount > std::uint64_t(h.detailTriCount))
            return fmt::format("detail mesh {} reaches past its arrays", i);
        // Each triangle takes 4 bytes, three corners and a flag byte. Corner numbers count the
        // polygon's own vertices first and then its detail vertices: 4 and 2 of them allow 0 to 5.
        for (int t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (tris[(std::size_t(d.triBase) + std::size_t(t)) * 4 + std::size_t(k)] >= polys[i].vertCount + d.vertCount)
                    return fmt::format("detail triangle {} of polygon {} names a missing vertex", t, i);
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        // Zero or more is a leaf's polygon; a negative number says how many nodes to skip when the
        // box is missed. Node 3 with -4 jumps to 7, which is allowed up to the node count, the end
        // of the walk. 64 bits keep the subtraction from overflowing.
        int n = nodes[i].i;
        if (n >= 0 ? n >= h.polyCount : std::int64_t(i) - std::int64_t(n) > h.bvNodeCount)
            return fmt::format("bounding-volume node {} points outside the tile", i);
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        if (cons[i].poly >= h.polyCount) return fmt::format("off-mesh connection {} names polygon {}", i, cons[i].poly);
        for (float v : cons[i].pos)
            if (!near(v)) return fmt::format("off-mesh connection {} is not within {} m", i, kFar);
    }
    if (!std::isfinite(h.bvQuantFactor)) return "tile quantisation factor is not finite";
    return {};
}

}  // namespace

// Writes the header, then each tile as a 4-byte size and its data, then an 8-byte checksum. The
// file is put together in memory and handed over in one call.
bool saveNavMesh(const dtNavMesh& mesh, std::uint64_t key, const std::filesystem::path& file, std::string& error) {
    std::vector<unsigned char> body;
    std::uint32_t count = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // getMaxTiles counts slots, not tiles; unused slots have no header and are left out of
        // tileCount.
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        auto size = std::uint32_t(tile->dataSize);
        auto* p = reinterpret_cast<const unsigned char*>(&size);
        body.insert(body.end(), p, p + sizeof size);
        body.insert(body.end(), tile->data, tile->data + tile->dataSize);
        ++count;
    }
    CacheHeader header{};
    std::memcpy(header.magic, kMagic, 4);
    header.format = kCacheFormat;
    header.key = key;
    header.params = *mesh.getParams();
    header.tileCount = count;
    // Covers the tiles only; loadNavMesh checks the header's fields one by one.
    Fnv sum;
    sum.bytes(body.data(), body.size());

    std::string data;
    data.reserve(sizeof header + body.size() + sizeof sum.h);
    data.append(reinterpret_cast<const char*>(&header), sizeof header);
    data.append(reinterpret_cast<const char*>(body.data()), body.size());
    data.append(reinterpret_cast<const char*>(&sum.h), sizeof sum.h);
    if (!writeFileAtomically(file, data, error)) return false;
    return true;
}

// Each check relies on those before it. Returning early also frees the tiles already added, since
// the mesh owns them. A file that cannot be opened gives "missing", so the caller can tell it from
// a damaged one; on success error is left as it was.
NavMeshPtr loadNavMesh(const std::filesystem::path& file, std::uint64_t key, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "missing";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CacheHeader header{};
    // Also keeps the subtraction for bodyEnd below from wrapping round.
    if (bytes.size() < sizeof header + sizeof(std::uint64_t)) {
        error = fmt::format("file too short ({} bytes)", bytes.size());
        return nullptr;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, 4) != 0) {
        error = "not a navigation cache file";
        return nullptr;
    }
    if (header.format != kCacheFormat) {
        error = fmt::format("cache format {} (expected {})", header.format, kCacheFormat);
        return nullptr;
    }
    // The name already holds the key; this catches a file that was renamed or copied over another.
    if (header.key != key) {
        error = fmt::format("made for key {:016x}", header.key);
        return nullptr;
    }
    std::size_t bodyBegin = sizeof header, bodyEnd = bytes.size() - sizeof(std::uint64_t);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + bodyEnd, sizeof stored);
    Fnv sum;
    sum.bytes(bytes.data() + bodyBegin, bodyEnd - bodyBegin);
    if (sum.h != stored) {
        error = "checksum mismatch";
        return nullptr;
    }

    const dtNavMeshParams& params = header.params;
    // Written as !(x <= limit) so that NaN fails as well. maxTiles is capped because init
    // allocates room for that many tiles.
    if (params.maxTiles < 1 || params.maxTiles > (1 << 16) || header.tileCount > std::uint32_t(params.maxTiles) ||
        params.maxPolys < 1 || !(params.tileWidth > 0) || !(params.tileHeight > 0) || !(params.tileWidth <= kNavFar) ||
        !(params.tileHeight <= kNavFar) || !(std::abs(params.orig[0]) <= kNavFar) || !(std::abs(params.orig[1]) <= kNavFar) ||
        !(std::abs(params.orig[2]) <= kNavFar)) {
        error = "bad mesh parameters";
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&header.params))) {
        error = "bad mesh parameters";
        return nullptr;
    }
    std::size_t at = bodyBegin;
    for (std::uint32_t i = 0; i < header.tileCount; ++i) {
        std::uint32_t size = 0;
        if (at + sizeof size > bodyEnd) {
            error = fmt::format("tile {} is cut short", i);
            return nullptr;
        }
        std::memcpy(&size, bytes.data() + at, sizeof size);
        at += sizeof size;
        // at is no larger than bodyEnd here, so the subtraction cannot wrap.
        if (size == 0 || size > bodyEnd - at) {
            error = fmt::format("tile {} is cut short", i);
            return nullptr;
        }
        // Each tile gets its own block from dtAlloc because the mesh will free it with dtFree; it
        // cannot point into bytes.
        auto* data = static_cast<unsigned char*>(dtAlloc(int(size), DT_ALLOC_PERM));
        if (!data) {
            error = "out of memory";
            return nullptr;
        }
        std::memcpy(data, bytes.data() + at, size);
        at += size;
        if (std::string why = tileDataProblem(data, size); !why.empty()) {
            dtFree(data);
            error = fmt::format("tile {}: {}", i, why);
            return nullptr;
        }
        if (dtStatusFailed(mesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            error = fmt::format("tile {} is not valid", i);
            return nullptr;
        }
    }
    // The checksum does not cover tileCount, so a count that is too low shows up here as bytes
    // left over.
    if (at != bodyEnd) {
        error = "trailing bytes after the tiles";
        return nullptr;
    }
    return mesh;
}

}  // namespace ws
