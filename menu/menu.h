// The main menu and its services: level select and loading screen, the cash wallet,
// game-services sign-in, links and exit, and scene dressing.
#pragma once

#include "engine/core/module.h"

namespace ws {

Module menuModule();

}  // namespace ws
