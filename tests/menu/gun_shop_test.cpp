// The gun shop in the shipped main menu: its buttons buy, carry and upgrade through the
// arsenal, the wallet on screen follows every purchase, and a refusal says why.
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "menu/gun_shop.h"
#include "menu/wallet.h"
#include "progress/arsenal.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

constexpr const char* kShop = "ShopCanvas/GunShop";

// Presses a button of the shop as a tap would: its bindings run.
void tap(World& w, std::string_view child) {
    Button& button = w.get<Button>(std::string(kShop) + "/" + std::string(child));
    ASSERT_TRUE(button.interactable) << child;
    invokeBindings(w.engine(), button.onClick);
    w.frames(1);
}

std::string shown(World& w, std::string_view child) { return w.get<Text>(std::string(kShop) + "/" + std::string(child)).text; }

TEST(GunShop, TheMenusButtonsBuyCarryAndUpgradeAndTheWalletFollows) {
    World w;
    w.engine().prefs().setInt(std::string(kCashKey), 1500);
    w.loadShipped("Main Menu");
    w.frames(2);
    invokeBindings(w.engine(), w.get<Button>("Canvas/Guns").onClick);
    w.frames(1);
    ASSERT_TRUE(w.object(kShop).activeInHierarchy());
    EXPECT_EQ(shown(w, "Cash"), "CASH 1500");
    EXPECT_EQ(shown(w, "Status"), "CARRIED");  // opens on the light rifle
    EXPECT_FALSE(w.get<Button>(std::string(kShop) + "/Buy").interactable);

    tap(w, "Tab2");  // the magnum, 1400
    EXPECT_EQ(shown(w, "Buy/Label"), "BUY 1400");
    tap(w, "Buy");
    EXPECT_EQ(cash(w.engine().prefs()), 100);
    EXPECT_EQ(CashManager::Instance->balance(), 100);  // the wallet's own later spends start here
    EXPECT_EQ(shown(w, "Cash"), "CASH 100");
    EXPECT_EQ(carried(w.engine().prefs()).id, "magnum");
    EXPECT_EQ(shown(w, "Status"), "CARRIED");
    EXPECT_EQ(shown(w, "Message"), "BOUGHT");

    tap(w, "Upgrade0");  // a scope for the magnum costs more than is left
    EXPECT_EQ(shown(w, "Message"), "NOT ENOUGH CASH");
    EXPECT_EQ(cash(w.engine().prefs()), 100);
    EXPECT_FALSE(hasUpgrade(w.engine().prefs(), *findWeapon("magnum"), Upgrade::Scope));

    tap(w, "Tab0");
    EXPECT_EQ(shown(w, "Buy/Label"), "CARRY");
    tap(w, "Buy");
    EXPECT_EQ(carried(w.engine().prefs()).id, "light");
    // The light rifle reloads at once: it is not offered a quicker reload.
    EXPECT_FALSE(w.object(std::string(kShop) + "/Upgrade2").activeSelf());
    w.seconds(2.5f);
    EXPECT_EQ(shown(w, "Message"), "");
}

}  // namespace
}  // namespace ws
