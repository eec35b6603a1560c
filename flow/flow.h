// Level flow: kill counting, countdown, outcome screens, pause menu, tutorial.
#pragma once

#include "engine/core/module.h"

namespace ws {

Module flowModule();

}  // namespace ws
