#include "engine/render/gl_mesh_cache.h"

#include "engine/render/backend.h"
#include "engine/world/mesh_renderer.h"
#include "engine/shape/library.h"

namespace ws::gl {

namespace {

// Below these widths a round primitive is drawn with 12, 8 and then 6 sides instead of 24:
// the outline then strays from the circle by under a pixel.
constexpr float kPrimitiveFormPixels[kCoarserForms] = {48, 16, 8};
// A shape is meshed with about 30 cells across; with cells two and three times as wide its
// facets stay under 4 pixels below these widths.
constexpr float kShapeFormPixels[std::size(kShapeForms)] = {60, 40};
static_assert(std::size(kShapeForms) <= kCoarserForms);
// A coarser form must span this share of the full one's box on every axis.
constexpr float kFormOutline = 0.9f;

vec3 shapeHalfExtent(const ShapeMesh& shape) {
    vec3 lo(1e9f), hi(-1e9f);
    for (const ShapeVertex& v : shape.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    return (hi - lo) * 0.5f;
}

// The full form's bounds: the choice between forms must not depend on the form.
void takeBounds(Mesh& coarse, const Mesh& full) {
    coarse.halfExtent = full.halfExtent;
    coarse.boundsCentre = full.boundsCentre;
    coarse.boundsRadius = full.boundsRadius;
}

}  // namespace

MeshCache::MeshCache(Engine& engine) : engine_(engine) {
    glGenBuffers(1, &instanceVbo_);
    if (RenderSystem* system = renderSystemOf(engine)) system->setPrepareTerrainMeshes(true);
    // Generated meshes are drawn here, so loads make them on the loader's thread.
    if (auto* shapes = engine.subsystem<ShapeLibrary>()) shapes->setPrepareOnLoad(true);
}

MeshCache::~MeshCache() {
    for (auto& [name, mesh] : primitives_) destroyMesh(mesh);
    for (auto& [shape, mesh] : generated_) destroyMesh(mesh);
    dropTerrainMeshes();
    glDeleteBuffers(1, &instanceVbo_);
}

Mesh* MeshCache::meshOf(const std::string& name, const MeshRenderer& r) {
    if (auto it = primitives_.find(name); it != primitives_.end()) return &it->second;
    if (unknown_.count(name)) return nullptr;
    if (std::string_view(name).starts_with(kModelMeshPrefix)) return generatedMesh(name);
    MeshData data;
    if (!buildPrimitive(name, data)) {
        unknown_.insert(name);
        engine_.log().line("MeshRenderer on '" + r.object().path() + "': unknown mesh '" + name + "'");
        return nullptr;
    }
    Mesh& gpu = primitives_[name];
    uploadPrimitive(gpu, data);
    if (primitiveHasDetails(name))
        for (int detail = 1; detail <= kCoarserForms; ++detail) {
            buildPrimitive(name, data, detail);
            Mesh& coarse = primitives_[name + "#" + std::to_string(detail)];
            uploadPrimitive(coarse, data);
            takeBounds(coarse, gpu);
            gpu.coarser[detail - 1] = &coarse;
            gpu.formPixels[detail - 1] = kPrimitiveFormPixels[detail - 1];
            gpu.round = name == "cylinder" || name == "cone" ? Roundness::AroundY : Roundness::AllWays;
        }
    return &gpu;
}

void MeshCache::uploadPrimitive(Mesh& gpu, const MeshData& data) {
    meshOrder_.push_back(&gpu);
    uploadMesh(gpu, data, instanceVbo_);
    vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : data.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    gpu.halfExtent = (hi - lo) * 0.5f;
    gpu.boundsCentre = (hi + lo) * 0.5f;
    gpu.boundsRadius = glm::length(gpu.halfExtent);
    // Primitives carry no vertex colour: the instance colour is the colour.
    glBindVertexArray(gpu.vao);
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
}

// Smooth shapes keep their vertex colours; the renderer's colour tints them.
Mesh* MeshCache::generatedMesh(const std::string& name) {
    if (auto it = generatedByName_.find(name); it != generatedByName_.end()) return it->second;
    auto* shapes = engine_.subsystem<ShapeLibrary>();
    const std::string_view part = std::string_view(name).substr(kModelMeshPrefix.size());
    std::shared_ptr<const ShapeMesh> shape = shapes ? shapes->mesh(part) : nullptr;
    if (!shape || shape->indices.empty()) {
        unknown_.insert(name);
        if (shape) engine_.log().line("mesh '" + name + "': the shape has no inside, nothing to draw");
        return nullptr;
    }
    auto [gpu, fresh] = shapeMesh(shape);
    if (fresh) {
        gpu.halfExtent = shapeHalfExtent(*shape);
        gpu.boundsCentre = shape->boundsCentre;
        gpu.boundsRadius = shape->boundsRadius;
        addShapeForms(*shapes, part, gpu);
    }
    generatedByName_.emplace(name, &gpu);
    return &gpu;
}

// The GPU copy of a generated mesh, uploaded the first time (then `fresh`).
std::pair<Mesh&, bool> MeshCache::shapeMesh(const std::shared_ptr<const ShapeMesh>& shape) {
    auto [it, fresh] = generated_.try_emplace(shape.get());
    Mesh& gpu = it->second;
    if (fresh) {
        MeshData data;
        data.vertices.reserve(shape->vertices.size());
        for (const ShapeVertex& v : shape->vertices) data.vertices.push_back({v.position, v.normal, v.color});
        data.indices = shape->indices;
        uploadMesh(gpu, data, instanceVbo_);
        keptShapes_.push_back(shape);
        meshOrder_.push_back(&gpu);
    }
    return {gpu, fresh};
}

// A shape's far forms, meshed with wider cells. Stripes would alias into blotches on the
// wider cells, and thin parts (legs, antlers) can fall between them: such shapes, and a
// form whose outline shrank, keep the finer one.
void MeshCache::addShapeForms(ShapeLibrary& shapes, std::string_view part, Mesh& full) {
    std::shared_ptr<const ShapeDef> def = shapes.shape(part);
    if (!def) return;
    for (const ShapePrimitive& p : def->primitives)
        if (p.pattern.kind == PatternKind::Stripes) return;
    const vec3 fullSize = full.halfExtent * 2.0f;
    for (std::size_t i = 0; i < std::size(kShapeForms); ++i) {
        std::shared_ptr<const ShapeMesh> shape = shapes.mesh(part, kShapeForms[i]);
        if (!shape || shape->indices.empty()) break;
        const vec3 size = shapeHalfExtent(*shape) * 2.0f;
        if (size.x < kFormOutline * fullSize.x || size.y < kFormOutline * fullSize.y || size.z < kFormOutline * fullSize.z) break;
        Mesh& gpu = shapeMesh(shape).first;
        takeBounds(gpu, full);
        full.coarser[i] = &gpu;
        full.formPixels[i] = kShapeFormPixels[i];
    }
}

const Mesh& MeshCache::terrainMesh(Terrain& terrain) {
    for (auto& t : terrainMeshes_)
        if (t.terrain.get() == &terrain) return t.mesh;
    std::erase_if(terrainMeshes_, [&](TerrainMesh& t) {
        if (t.terrain) return false;
        destroyMesh(t.mesh);
        return true;
    });
    MeshData data;
    if (!takePreparedTerrainMesh(terrain, data)) {
        if (!terrain.built()) terrain.build();
        buildTerrainMesh(terrain, data);
    }
    terrainMeshes_.push_back({&terrain, {}});
    uploadMesh(terrainMeshes_.back().mesh, data, 0);
    terrainMeshes_.back().mesh.chunks = data.chunks;
    return terrainMeshes_.back().mesh;
}

void MeshCache::dropTerrainMeshes() {
    for (auto& t : terrainMeshes_) destroyMesh(t.mesh);
    terrainMeshes_.clear();
}

}  // namespace ws::gl
