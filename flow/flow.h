// Level flow: kill counting, countdown, outcome screens, pause menu, tutorial.
#pragma once

namespace ws {

class Registry;
void registerFlowComponents(Registry& registry);

}  // namespace ws
