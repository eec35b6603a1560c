// The navigation cache reader: whatever a cache file holds under a right magic, format, key and
// checksum (the harness seals every input so, or the reader would stop at the checksum), the
// reader refuses it or gives a mesh on which Detour's queries run to the end and every point
// they return is a finite number.
//
// WS_FUZZ_WRITE_SEEDS=FOLDER writes the harness's own meshes there as seed files.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/nav/navmesh.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace ws;

// Detour's random point picks take a plain function: the same sequence for every input.
float randomState = 0.37f;
float nextRandom() {
    randomState = std::fmod(randomState * 9301.0f + 0.49297f, 1.0f);
    return randomState;
}

constexpr std::uint64_t kKey = 0x5eed5eed5eed5eedull;
constexpr std::size_t kHeadSize = 16;  // magic, format and key: what the harness sets
constexpr std::size_t kSumSize = 8;

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ground of `size` metres with a few boxes on it, so that the mesh has holes, several tiles
// and links between them.
NavGeometry field(float size, int boxes) {
    NavGeometry g;
    g.vertices = {0, 0, 0, size, 0, 0, size, 0, size, 0, 0, size};
    g.triangles = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < boxes; ++i) {
        NavBox b;
        b.center = vec3(size * (0.2f + 0.25f * float(i)), 1, size * (0.3f + 0.2f * float(i % 2)));
        b.halfExtents = vec3(1.5f, 1, 1 + float(i));
        g.boxes.push_back(b);
    }
    return g;
}

std::string meshFile(const NavGeometry& geometry, int tileSize) {
    NavSettings settings;
    settings.tileSize = tileSize;
    std::string error;
    NavMeshPtr mesh = buildNavMesh(geometry, settings, error);
    if (!mesh) fuzz::fail("the harness's mesh did not build: " + error);
    const auto file = fuzz::scratchDir() / "seed.navcache";
    if (!saveNavMesh(*mesh, kKey, file, error)) fuzz::fail("the harness's mesh did not save: " + error);
    return readAll(file);
}

struct Seal {
    std::string head;  // magic, format and key as the game writes them
};

std::uint64_t fnv(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The file's fixed header as the game lays it out (the check in theSeal() keeps the two in
// step): magic, format, key, the mesh parameters, the tile count and a spare word. The
// checksum covers what follows it, the tiles, up to the checksum itself.
struct Header {
    char magic[4];
    std::uint32_t format;
    std::uint64_t key;
    dtNavMeshParams params;
    std::uint32_t tileCount;
    std::uint32_t reserved;
};
constexpr std::size_t kBodyBegin = sizeof(Header);

std::string sealed(const Seal& seal, std::string bytes) {
    if (bytes.size() < kBodyBegin + kSumSize) bytes.resize(kBodyBegin + kSumSize, '\0');
    std::memcpy(bytes.data(), seal.head.data(), kHeadSize);
    const std::size_t end = bytes.size() - kSumSize;
    const std::uint64_t sum = fnv(reinterpret_cast<const unsigned char*>(bytes.data()) + kBodyBegin, end - kBodyBegin);
    std::memcpy(bytes.data() + end, &sum, kSumSize);
    return bytes;
}

const Seal& theSeal() {
    static const Seal seal = [] {
        Seal s;
        std::vector<std::string> seeds = {meshFile(field(40, 0), 64), meshFile(field(60, 3), 32)};
        s.head = seeds[0].substr(0, kHeadSize);
        // The harness's sealing must give back exactly what the game wrote, or every input
        // would be refused at the checksum and the run would test nothing.
        for (const std::string& seed : seeds)
            if (sealed(s, seed) != seed) fuzz::fail("the harness seals cache files other than the game writes them");
        if (const char* dir = std::getenv("WS_FUZZ_WRITE_SEEDS"))
            for (std::size_t i = 0; i < seeds.size(); ++i)
                fuzz::writeFile(std::filesystem::path(dir) / ("mesh" + std::to_string(i) + ".navcache"), seeds[i]);
        return s;
    }();
    return seal;
}

void expectFinite(const float* p, const char* what) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k])) fuzz::fail(std::string(what) + " returned a point that is not a finite number");
}

// What the game asks of a mesh: the nearest polygon, a path and its corners, a ray, a slide along
// the surface, a height and random points.
void query(const dtNavMesh& mesh) {
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    if (!q || dtStatusFailed(q->init(&mesh, 2048))) {
        dtFreeNavMeshQuery(q);
        return;
    }
    dtQueryFilter filter;
    filter.setIncludeFlags(kNavWalkFlag | kNavSwimFlag);
    const dtNavMeshParams& params = *mesh.getParams();
    const float extents[3] = {4, 8, 4};
    std::vector<dtPolyRef> path(256);
    std::vector<float> corners(3 * 64);
    std::vector<unsigned char> cornerFlags(64);
    std::vector<dtPolyRef> cornerPolys(64);
    dtPolyRef visited[32];
    for (int i = 0; i < 6; ++i) {
        const float a[3] = {params.orig[0] + params.tileWidth * (0.1f + 0.3f * float(i)), params.orig[1] + 1,
                            params.orig[2] + params.tileHeight * (0.2f + 0.25f * float(i))};
        const float b[3] = {params.orig[0] + params.tileWidth * (1.7f - 0.2f * float(i)), params.orig[1],
                            params.orig[2] + params.tileHeight * (1.1f - 0.1f * float(i))};
        if (!std::isfinite(a[0]) || !std::isfinite(a[2]) || !std::isfinite(b[0]) || !std::isfinite(b[2])) break;
        dtPolyRef from = 0, to = 0;
        float onA[3], onB[3];
        if (dtStatusFailed(q->findNearestPoly(a, extents, &filter, &from, onA)) || !from) continue;
        expectFinite(onA, "findNearestPoly");
        if (dtStatusFailed(q->findNearestPoly(b, extents, &filter, &to, onB)) || !to) continue;
        expectFinite(onB, "findNearestPoly");
        int count = 0;
        if (dtStatusSucceed(q->findPath(from, to, onA, onB, &filter, path.data(), &count, int(path.size()))) && count > 0) {
            int cornerCount = 0;
            if (dtStatusSucceed(q->findStraightPath(onA, onB, path.data(), count, corners.data(), cornerFlags.data(),
                                                    cornerPolys.data(), &cornerCount, 64)))
                for (int c = 0; c < cornerCount; ++c) expectFinite(&corners[3 * c], "findStraightPath");
        }
        float t = 0, normal[3];
        int hits = 0;
        q->raycast(from, onA, onB, &filter, &t, normal, path.data(), &hits, int(path.size()));
        float slid[3];
        int visitedCount = 0;
        if (dtStatusSucceed(q->moveAlongSurface(from, onA, onB, &filter, slid, visited, &visitedCount, 32)))
            expectFinite(slid, "moveAlongSurface");
        float height = 0;
        q->getPolyHeight(from, onA, &height);
        dtPolyRef any = 0;
        float somewhere[3];
        if (dtStatusSucceed(q->findRandomPoint(&filter, nextRandom, &any, somewhere))) expectFinite(somewhere, "findRandomPoint");
    }
    dtFreeNavMeshQuery(q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Seal& seal = theSeal();
    randomState = 0.37f;
    const auto file = fuzz::scratchDir() / "input.navcache";
    fuzz::writeFile(file, sealed(seal, std::string(reinterpret_cast<const char*>(data), size)));
    std::string error;
    NavMeshPtr mesh = loadNavMesh(file, kKey, error);
    if (mesh) query(*mesh);
    else if (error.empty()) fuzz::fail("a refused cache file gave no reason");
    return 0;
}
