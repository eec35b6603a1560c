// The GPU copies of every mesh the world draws: primitives with their coarser forms, meshes
// generated from shape content ("model:<name>") with their far forms, and one mesh per terrain.
// Each is uploaded the first time something draws it and kept until the renderer goes
// (terrain meshes: until their terrain goes).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/world/terrain.h"
#include "engine/render/gl_objects.h"

namespace ws {
class MeshRenderer;
class ShapeLibrary;
struct ShapeMesh;
}  // namespace ws

namespace ws::gl {

class MeshCache {
public:
    explicit MeshCache(Engine& engine);
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh named by `r.mesh`; null (and one logged line per name) for a name that is
    // neither a primitive nor a shape with an inside.
    Mesh* meshOf(const std::string& name, const MeshRenderer& r);
    // Built (and its heights too) the first time; a gone terrain's mesh is let go then.
    const Mesh& terrainMesh(Terrain& terrain);
    void dropTerrainMeshes();

    // Every instanced mesh in upload order: the order their batches are drawn in.
    const std::vector<Mesh*>& meshes() const { return meshOrder_; }
    // The buffer the instanced meshes read their Instances from.
    GLuint instanceBuffer() const { return instanceVbo_; }

private:
    Mesh* generatedMesh(const std::string& name);
    std::pair<Mesh&, bool> shapeMesh(const std::shared_ptr<const ShapeMesh>& shape);
    void addShapeForms(ShapeLibrary& shapes, std::string_view part, Mesh& full);
    void uploadPrimitive(Mesh& gpu, const MeshData& data);

    Engine& engine_;
    GLuint instanceVbo_ = 0;
    std::map<std::string, Mesh, std::less<>> primitives_;
    // Generated meshes, one per distinct shape however many names share it.
    std::map<const ShapeMesh*, Mesh> generated_;
    std::map<std::string, Mesh*, std::less<>> generatedByName_;
    std::vector<Mesh*> meshOrder_;
    std::vector<std::shared_ptr<const ShapeMesh>> keptShapes_;  // keeps the keys of `generated_` alive
    std::set<std::string, std::less<>> unknown_;
    struct TerrainMesh {
        Ref<Terrain> terrain;
        Mesh mesh;
    };
    std::vector<TerrainMesh> terrainMeshes_;
};

}  // namespace ws::gl
