// wildscope-navbake: builds the navigation mesh of every scene with the desktop's Recast/Detour
// and writes it in the tile-set layout that npm's recast-navigation imports, for the browser
// build to pack. A phone then loads a level's mesh in milliseconds instead of voxelising it:
// the WebAssembly Recast that npm serves builds a level's mesh about a hundred times slower
// than the native library. Same geometry, same settings, same mesh as the desktop.
//
// Usage: wildscope-navbake CONTENT_DIR OUT_DIR   (writes OUT_DIR/<scene>.navmesh)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include <DetourNavMesh.h>

#include "app/setup.h"
#include "engine/content/scenefile.h"
#include "engine/nav/navmesh.h"

namespace fs = std::filesystem;

namespace {

// RecastDemo's tile-set file: 'MSET', version 1, the tile count and the mesh parameters; then
// per tile its reference, its size and Detour's tile data.
bool writeTileSet(const dtNavMesh& mesh, const fs::path& file, std::string& error) {
    std::vector<const dtMeshTile*> tiles;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh.getTile(i); t && t->header && t->dataSize > 0) tiles.push_back(t);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    auto put = [&](const void* data, std::size_t size) { out.write(static_cast<const char*>(data), std::streamsize(size)); };
    const std::int32_t magic = 'M' << 24 | 'S' << 16 | 'E' << 8 | 'T', version = 1, count = std::int32_t(tiles.size());
    put(&magic, 4);
    put(&version, 4);
    put(&count, 4);
    put(mesh.getParams(), sizeof(dtNavMeshParams));
    for (const dtMeshTile* t : tiles) {
        std::uint32_t ref = std::uint32_t(mesh.getTileRef(t));
        std::int32_t size = t->dataSize;
        put(&ref, 4);
        put(&size, 4);
        put(t->data, std::size_t(size));
    }
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: wildscope-navbake CONTENT_DIR OUT_DIR\n";
        return 2;
    }
    ws::EngineConfig config;
    config.contentDir = argv[1];
    config.headless = true;
    auto engine = ws::makeEngine(config, false);
    engine->log().setEchoToStderr(false);
    fs::path outDir = argv[2];
    std::error_code ec;
    fs::create_directories(outDir, ec);

    int written = 0, failed = 0;
    for (const std::string& name : engine->catalogue()) {
        if (!engine->sceneExists(name)) continue;
        ws::SceneBuild build = ws::buildSceneFromFile(*engine, name);
        if (!build.scene) {
            std::cerr << "navbake: scene '" << name << "' cannot be built:";
            for (auto& e : build.errors) std::cerr << "\n  " << e;
            std::cerr << '\n';
            ++failed;
            continue;
        }
        std::vector<std::string> problems;
        ws::NavSettings settings = ws::readNavSettings(build.scene->settings, "scene '" + name + "'", problems);
        ws::NavGeometry geometry = ws::gatherNavGeometry(*build.scene);
        std::string error;
        ws::NavMeshPtr mesh = ws::buildNavMesh(geometry, settings, error);
        if (!error.empty()) {
            std::cerr << "navbake: scene '" << name << "': " << error << '\n';
            ++failed;
            continue;
        }
        fs::path file = outDir / (name + ".navmesh");
        if (!mesh) {
            fs::remove(file, ec);  // nothing walkable: the browser finds no mesh, as the desktop does
            continue;
        }
        if (!writeTileSet(*mesh, file, error)) {
            std::cerr << "navbake: " << error << '\n';
            ++failed;
            continue;
        }
        ++written;
    }
    std::cout << "navbake: " << written << " navigation meshes in " << outDir.string() << '\n';
    return failed ? 1 : 0;
}
