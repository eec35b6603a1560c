// The main menu and its services: level select and loading screen, the cash wallet,
// game-services sign-in, links and exit, and scene dressing.
#pragma once

namespace ws {

class Registry;
void registerMenuComponents(Registry& registry);

}  // namespace ws
