/*
 * Gathers the menu's separate register functions into one call, so that start-up code needs only
 * this entry point. A new group of menu components must be added here to be registered with the
 * rest.
 */
#include "menu/menu.h"

#include "menu/dressing.h"
#include "menu/level_select.h"
#include "menu/level_stars.h"
#include "menu/links.h"
#include "menu/menu_panel.h"
#include "menu/settings_screen.h"
#include "menu/sign_in.h"
#include "menu/wallet.h"

namespace ws {

void registerMenuComponents(Registry& registry) {
    registerLevelSelect(registry);
    registerLevelStars(registry);
    registerWallet(registry);
    registerSignIn(registry);
    registerLinks(registry);
    registerDressing(registry);
    registerMenuPanel(registry);
    registerSettingsScreen(registry);
}

}  // namespace ws
