// Generated meshes by name, built once per process and kept on disk under
// <cache folder>/meshcache, so a level loads its animals' meshes from the cache after the first run.
//
// Names (a MeshRenderer's mesh "model:<name>"): "<model>/<part>" is a part of
// content/models/<model>.json, which the animation system registers when it reads that model;
// any other name is content/meshes/<name>.json, a shape file of its own (rocks, trees).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/shape/shape.h"

namespace ws {

class ShapeLibrary : public Subsystem {
public:
    explicit ShapeLibrary(Engine& engine) : engine_(engine) {}
    const char* name() const override { return "shapes"; }

    // A shape under a name; a name already there keeps its first shape.
    void add(const std::string& name, std::shared_ptr<const ShapeDef> shape);
    // The shape by name, registered or read from content/meshes; null (logged once) when
    // missing or broken. Safe from the loader's worker thread.
    std::shared_ptr<const ShapeDef> shape(std::string_view name);
    // Its mesh: from memory, the disk cache, or meshed now. Shapes with the same description
    // share one mesh. Null when the shape is missing or broken.
    std::shared_ptr<const ShapeMesh> mesh(std::string_view name, int coarsen = 1);
    // The full mesh and its coarser forms (kShapeForms), as the renderer draws them.
    void prepareForms(std::string_view name);

    // A renderer that draws generated meshes sets this: scene loads then build the meshes a
    // scene names on the loader's thread rather than in the first frame that shows them.
    void setPrepareOnLoad(bool prepare) { prepareOnLoad_ = prepare; }
    bool prepareOnLoad() const { return prepareOnLoad_; }
    void prepareScene(Scene& staged) override;

    struct Stats {
        std::atomic<int> built{0}, cacheReads{0}, cacheRejected{0};
    };
    const Stats& stats() const { return stats_; }

private:
    Engine& engine_;
    std::atomic<bool> prepareOnLoad_{false};
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ShapeDef>> shapes_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const ShapeMesh>> meshes_;  // by shape key
    std::set<std::string, std::less<>> reported_;
    Stats stats_;
};

// Adds the library to the engine once; later calls find it there.
ShapeLibrary& installShapes(Engine& engine);
// How much coarser each of a shape's far forms is meshed (cells 2 and 3 times as wide).
inline constexpr int kShapeForms[] = {2, 3};
// Prefix of a MeshRenderer's mesh that names a generated mesh.
inline constexpr std::string_view kModelMeshPrefix = "model:";

}  // namespace ws
