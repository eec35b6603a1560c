// Animal behaviour: predators that chase and attack, prey that flees, gait switching,
// waypoint roaming, warning zones and small scripted triggers.
#pragma once

namespace ws {

class Registry;
void registerAnimalComponents(Registry& registry);

}  // namespace ws
