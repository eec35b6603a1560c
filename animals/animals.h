// Animal behaviour: predators that chase and attack, prey that flees, gait switching,
// waypoint roaming, warning zones and small scripted triggers.
#pragma once

#include "engine/core/module.h"

namespace ws {

Module animalsModule();

}  // namespace ws
