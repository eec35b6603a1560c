// The world module: the level's ground and dressing (terrain, water, mesh renderers, ground
// snapping and scatter rules).
#pragma once

#include "engine/core/module.h"

namespace ws {

Module worldModule();

}  // namespace ws
