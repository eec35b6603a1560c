/*
 * Draws the shop from the saved purchases and turns its button presses into buying, carrying and
 * upgrading. The handlers change the selection, the message or the prefs and mark the panel dirty;
 * update() then redraws all of it through show(), at most once a frame however many presses came.
 * selected_ is an index into weapons() that every handler and show() rely on, so it must stay
 * inside that list.
 */
#include "menu/gun_shop.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"
#include "menu/wallet.h"
#include "progress/arsenal.h"
#include "progress/progress.h"

namespace ws {

void GunShop::describe(Describe<GunShop>& d) {
    d.field("messageSeconds", &GunShop::messageSeconds);
    d.handler("Select", &GunShop::Select).handler("BuyOrCarry", &GunShop::BuyOrCarry).handler("BuyUpgrade", &GunShop::BuyUpgrade);
}

void GunShop::onEnable() {
    // Opens on the rifle carried.
    const WeaponInfo& carriedNow = carried(engine().prefs());
    const auto all = weapons();
    // If no rifle matches, the earlier selection stays.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].id == carriedNow.id) selected_ = int(i);
    message_.clear();
    // Cash and ownership may have changed while the shop was closed.
    dirty_ = true;
}

void GunShop::update() {
    // With messageSeconds at 2, a line said at 10 s goes in the first frame after 12 s, and the
    // check below redraws in that same frame.
    if (!message_.empty() && time() > messageUntil_) {
        message_.clear();
        dirty_ = true;
    }
    if (dirty_) show();
}

// Null when the child is missing or has no Text. Callers test for it, so a layout without some
// part just leaves that part unfilled.
Text* GunShop::text(std::string_view path) const {
    GameObject* o = object().findChild(path);
    return o ? o->getComponent<Text>() : nullptr;
}

// A new line replaces the one showing and restarts its time.
void GunShop::say(std::string line) {
    message_ = std::move(line);
    messageUntil_ = time() + messageSeconds;
    dirty_ = true;
}

// The fraction is dropped and the rest clamped: with four rifles, -3 selects 0 and 9 selects 3.
// The message goes too, since it spoke of the rifle shown before.
void GunShop::Select(float index) {
    selected_ = std::clamp(int(index), 0, int(weapons().size()) - 1);
    message_.clear();
    dirty_ = true;
}

namespace {

// The wallet on screen follows every purchase, so its own later spends start from the new balance.
void walletFollows(Engine& engine) {
    // Without a CashManager there is no held balance to refresh; show() reads the cash from prefs
    // itself.
    if (CashManager* wallet = CashManager::Instance.get()) wallet->reloadBalance();
    (void)engine;
}

}  // namespace

void GunShop::BuyOrCarry() {
    Prefs& prefs = engine().prefs();
    const WeaponInfo& weapon = weapons()[std::size_t(selected_)];
    // Ownership is tested first, so a press on an owned rifle carries it and never pays again.
    if (owns(prefs, weapon)) {
        carry(prefs, weapon);
        dirty_ = true;
        return;
    }
    switch (buyWeapon(prefs, weapon)) {
        case Purchase::Done:
            // A bought rifle is carried at once, which also switches the Buy button off at the
            // next redraw.
            carry(prefs, weapon);
            walletFollows(engine());
            say(std::string(kShopBought));
            break;
        case Purchase::NotEnoughCash: say(std::string(kShopNotEnoughCash)); break;
        default: dirty_ = true; break;
    }
}

void GunShop::BuyUpgrade(float kind) {
    const int k = int(kind);
    // Checked before the cast, because an Upgrade serves as an index into the rifle's prices.
    if (k < 0 || k >= kUpgradeCount) return;
    const WeaponInfo& weapon = weapons()[std::size_t(selected_)];
    switch (buyUpgrade(engine().prefs(), weapon, Upgrade(k))) {
        case Purchase::Done:
            walletFollows(engine());
            say(std::string(kShopBought));
            break;
        case Purchase::NotEnoughCash: say(std::string(kShopNotEnoughCash)); break;
        // show() switches the button off for a rifle not owned, so this answers a call that comes
        // some other way.
        case Purchase::NeedsWeapon: say(std::string(kShopBuyFirst)); break;
        default: dirty_ = true; break;
    }
}

void GunShop::show() {
    dirty_ = false;
    const Prefs& prefs = engine().prefs();
    const auto all = weapons();
    const WeaponInfo& weapon = all[std::size_t(selected_)];
    const WeaponInfo& carriedNow = carried(prefs);
    const bool owned = owns(prefs, weapon);
    if (Text* t = text("Cash")) t->text = fmt::format(N_("CASH {}"), cash(prefs));
    for (std::size_t i = 0; i < all.size(); ++i) {
        GameObject* tab = object().findChild(fmt::format("Tab{}", i));
        if (!tab) continue;
        if (Image* image = tab->getComponent<Image>())
            image->color = int(i) == selected_ ? Color{0.62f, 0.45f, 0.16f, 0.95f} : Color{0.11f, 0.15f, 0.09f, 0.88f};
        if (GameObject* label = tab->findChild("Label"))
            if (Text* t = label->getComponent<Text>()) t->text = std::string(all[i].name);
    }
    if (Text* t = text("Name")) t->text = std::string(weapon.name);
    if (Text* t = text("Blurb")) t->text = std::string(weapon.blurb);
    // A rifle not yet owned shows its plain figures, an owned one those with its upgrades.
    const WeaponFigures figures = owned ? figuresOf(prefs, weapon) : baseFigures(weapon);
    const auto scales = figureScales();
    // A value of 50 against a best of 100 fills half the bar. The lower limit keeps a sliver
    // visible for 1 against 100, and anything above the best stops at full.
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const std::string row = fmt::format("Figure{}", i);
        if (Text* t = text(row + "/Caption")) t->text = std::string(scales[i].caption);
        if (GameObject* fill = object().findChild(row + "/Bar/Fill"))
            if (Image* image = fill->getComponent<Image>())
                image->fillAmount = std::clamp(scales[i].value(figures) / scales[i].best, 0.04f, 1.0f);
        std::string value;
        // The cases go by position, so they must keep the order of figureScales(). A scopeNarrow
        // of 15 reads 4X; a sway of 0.8 reads 125%, so less sway gives a higher figure.
        switch (i) {
            case 0: value = fmt::format("{:g}", figures.damage); break;
            case 1: value = std::to_string(figures.rounds); break;
            case 2: value = figures.reloadSeconds <= 0 ? N_("AT ONCE") : fmt::format(N_("{} S"), fmt::format("{:.1f}", figures.reloadSeconds)); break;
            case 3: value = fmt::format(N_("{} M"), fmt::format("{:g}", figures.range)); break;
            case 4: value = fmt::format(N_("{}X"), fmt::format("{:.0f}", 60.0f / figures.scopeNarrow)); break;
            default: value = fmt::format("{:.0f}%", 100.0f / figures.sway); break;
        }
        if (Text* t = text(row + "/Value")) t->text = value;
    }
    // Carried is tested before owned, as a carried rifle would otherwise read as merely owned.
    if (Text* t = text("Status"))
        t->text = weapon.id == carriedNow.id ? std::string(kShopCarried) : owned ? std::string(kShopOwned) : fmt::format(N_("{} CASH"), weapon.price);
    if (Text* t = text("Buy/Label"))
        t->text = weapon.id == carriedNow.id ? std::string(kShopCarried) : owned ? std::string(kShopCarry) : fmt::format(N_("BUY {}"), weapon.price);
    // Stays on when cash is short, so that the press can say so.
    if (GameObject* buy = object().findChild("Buy"))
        if (Button* b = buy->getComponent<Button>()) b->interactable = weapon.id != carriedNow.id;
    for (int k = 0; k < kUpgradeCount; ++k) {
        GameObject* button = object().findChild(fmt::format("Upgrade{}", k));
        if (!button) continue;
        const std::int32_t price = weapon.upgradePrice[std::size_t(k)];
        // A price of 0 marks an upgrade this rifle does not offer, and its button is hidden.
        button->setActive(price > 0);
        const bool has = hasUpgrade(prefs, weapon, Upgrade(k));
        if (Button* b = button->getComponent<Button>()) b->interactable = !has && owned;
        // The pattern is picked at run time, so fmt cannot check it while compiling; a malformed
        // row would throw here.
        if (GameObject* label = button->findChild("Label"))
            if (Text* t = label->getComponent<Text>())
                t->text = fmt::format(fmt::runtime(upgradeInfo(Upgrade(k)).row), has ? std::string(kShopOwned) : std::to_string(price));
    }
    if (Text* t = text("Message")) t->text = message_;
}

void registerGunShop(Registry& registry) { registry.add<GunShop>("GunShop"); }

}  // namespace ws
