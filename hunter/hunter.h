// Hunter and rifle: shots, animal health, the rifle, the controls, night vision and the map.
#pragma once

#include "engine/core/module.h"

namespace ws {

Module hunterModule();

}  // namespace ws
