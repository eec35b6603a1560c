/*
 * Bundles the menu's component classes into one module. Nothing is registered until the callback
 * runs with a registry.
 */
#include "menu/menu.h"

#include "engine/core/reflect.h"

#include "menu/dressing.h"
#include "menu/gun_shop.h"
#include "menu/level_select.h"
#include "menu/level_stars.h"
#include "menu/links.h"
#include "menu/menu_panel.h"
#include "menu/records_page.h"
#include "menu/settings_screen.h"
#include "menu/sign_in.h"
#include "menu/wallet.h"

namespace ws {

Module menuModule() {
    Module m;
    m.name = "menu";
    // Captures nothing, so it can safely run after this function has returned. A new group of menu
    // components needs its register call in this list.
    m.registerClasses = [](Registry& registry) {
        registerLevelSelect(registry);
        registerLevelStars(registry);
        registerWallet(registry);
        registerSignIn(registry);
        registerLinks(registry);
        registerDressing(registry);
        registerMenuPanel(registry);
        registerSettingsScreen(registry);
        registerGunShop(registry);
        registerRecordsPage(registry);
    };
    return m;
}

}  // namespace ws
