// Hunter and rifle: shots, animal health, the rifle, the controls, night vision and the map.
#pragma once

namespace ws {

class Registry;
void registerHunterComponents(Registry& registry);

}  // namespace ws
