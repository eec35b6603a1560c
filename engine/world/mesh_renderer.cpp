/*
 * Lists for reflection the text keys under which a drawable's shape, colour, shadow and lighting
 * settings are reached.
 */
#include "engine/world/mesh_renderer.h"

#include "engine/core/reflect.h"

namespace ws {

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("unlit", &MeshRenderer::unlit);
}

}  // namespace ws
