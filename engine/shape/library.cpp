/*
 * Turns a name into a shape description and then into a mesh, keeping both in maps guarded by one
 * mutex. mesh() gets the description from shape(), then tries memory, then the disk cache, and
 * meshes only when neither has it. The lock is released while files are read and shapes are
 * meshed, so two threads may do the same work at once; the first to insert wins. prepareScene()
 * takes the same path for a whole scene before it is drawn.
 */
#include "engine/shape/library.h"

#include <algorithm>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/world/mesh_renderer.h"
#include "engine/platform/platform.h"

namespace ws {

void ShapeLibrary::add(const std::string& name, std::shared_ptr<const ShapeDef> shape) {
    std::lock_guard lock(mutex_);
    shapes_.emplace(name, std::move(shape));
}

std::shared_ptr<const ShapeDef> ShapeLibrary::shape(std::string_view name) {
    std::string key(name);
    {
        std::lock_guard lock(mutex_);
        if (auto it = shapes_.find(key); it != shapes_.end()) return it->second;
    }
    std::shared_ptr<const ShapeDef> def;
    std::string problem;
    // A slash marks a part of a model, which can only come from add(). No file is tried for it, so
    // "fox/head" fails here until that name is registered.
    if (name.find('/') != std::string_view::npos) {
        problem = "mesh 'model:" + key + "': no such part with a shape (its model is read when a Model uses it)";
    } else {
        auto file = engine_.config().contentDir / "meshes" / (key + ".json");
        std::string text, error;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            problem = file.string() + ": no such mesh ('model:" + key + "')";
        } else if (!readTextFile(file, text, error)) {
            problem = file.string() + " " + error;
        } else {
            nlohmann::json doc;
            if (!parseContentJson(text, doc, error)) {
                problem = file.string() + ": " + error;
            } else {
                try {
                    def = parseShape(doc);
                } catch (const ShapeError& e) {
                    problem = file.string() + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what();
                } catch (const nlohmann::json::exception& e) {
                    problem = file.string() + ": " + e.what();
                }
            }
        }
    }
    std::lock_guard lock(mutex_);
    // The failure is not stored in shapes_, so a later call tries again and can still succeed;
    // reported_ only limits the log to one line per name.
    if (!def) {
        if (reported_.insert(key).second) engine_.log().line(problem);
        return nullptr;
    }
    // emplace keeps an entry that another thread added meanwhile, and returning the stored one
    // gives both callers the same shape.
    return shapes_.emplace(key, def).first->second;
}

std::shared_ptr<const ShapeMesh> ShapeLibrary::mesh(std::string_view name, int coarsen) {
    auto def = shape(name);
    if (!def) return nullptr;
    // Zero and negative values count as 1, the full mesh.
    coarsen = std::max(coarsen, 1);
    // A coarser form is another mesh of the same description: its own key, its own cache file.
    const std::uint64_t key = coarsen == 1 ? def->key : (def->key ^ (0x9e3779b97f4a7c15ull * std::uint64_t(coarsen))) + std::uint64_t(coarsen);
    {
        std::lock_guard lock(mutex_);
        if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    }
    // Built outside the lock: the loader's thread may mesh while the game thread draws.
    auto mesh = std::make_shared<ShapeMesh>();
    std::filesystem::path file;
    bool have = false;
    if (!engine_.cacheFolder().empty()) {
        file = shapeCacheFile(engine_.cacheFolder() / "meshcache", key);
        std::string error;
        if (loadShapeMesh(file, key, *mesh, error)) {
            have = true;
            ++stats_.cacheReads;
        } else if (error != "missing") {
            ++stats_.cacheRejected;
            engine_.log().line("shapes: cache file " + file.string() + " is damaged (" + error + "); meshing again");
        }
    }
    if (!have) {
        meshShape(*def, *mesh, coarsen);
        ++stats_.built;
        std::string error;
        // With no cache folder, file is empty and nothing is written. A failed write is only
        // logged, since the mesh in memory is still good to return.
        if (!file.empty() && !saveShapeMesh(*mesh, key, file, error))
            engine_.log().line("shapes: cannot write the mesh cache: " + error);
    }
    std::lock_guard lock(mutex_);
    return meshes_.emplace(key, std::move(mesh)).first->second;
}

void ShapeLibrary::prepareForms(std::string_view name) {
    // The full mesh goes first: when the shape is missing or broken, its coarser forms are not
    // tried.
    if (!mesh(name)) return;
    for (int coarsen : kShapeForms) mesh(name, coarsen);
}

void ShapeLibrary::prepareScene(Scene& staged) {
    if (!prepareOnLoad_) return;
    for (auto* r : staged.allComponentsOf<MeshRenderer>())
        if (std::string_view(r->mesh).starts_with(kModelMeshPrefix)) prepareForms(std::string_view(r->mesh).substr(kModelMeshPrefix.size()));
}

ShapeLibrary& installShapes(Engine& engine) {
    if (auto* lib = engine.subsystem<ShapeLibrary>()) return *lib;
    engine.addSubsystem(std::make_unique<ShapeLibrary>(engine));
    return *engine.subsystem<ShapeLibrary>();
}

}  // namespace ws
