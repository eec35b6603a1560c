/*
 * Holds the rifles and upgrades as constant tables and works out from the preferences store what
 * the player owns, carries and has improved. The two buying functions check whether the item can
 * be sold and then leave payment to charge, which takes the cash and sets the item's flag. Nothing
 * is cached, so ownership and figures are current right after a purchase. The order of both tables
 * matters: upgrades are looked up by enum value and the carried rifle is saved as an index.
 */
#include "progress/arsenal.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "progress/progress.h"

namespace ws {

namespace {

// Prices: a campaign pays 200 a win, 3200, and its bonus objectives up to 2875 more; a careful
// player's first wins meet about half of them, so everything here (9750) costs about twice
// what such a campaign pays, and five wins pay for the lever action without any bonus.
constexpr WeaponInfo kWeapons[] = {
    {"light", N_("LIGHT RIFLE"), N_("The rifle you start with:\nsteady, three rounds, reaches far."), 0,
     1, 3, 0, 1000, 40, 8, 1, {350, 300, 0, 300}},
    {"lever", N_("LEVER ACTION"), N_("Six rounds and a quick reload;\na short scope for the woods."), 1000,
     1, 6, 0.6f, 500, 50, 14, 1.1f, {350, 350, 300, 300}},
    {"magnum", N_("HEAVY MAGNUM"), N_("Two points a hit and the longest reach;\ntwo rounds, a slow reload."), 1400,
     2, 2, 1.5f, 1500, 36, 5, 1.4f, {500, 450, 400, 350}},
    {"double", N_("DOUBLE RIFLE"), N_("Three points a hit for a charging predator;\ntwo barrels, short range."), 1800,
     3, 2, 1.2f, 150, 60, 24, 1.25f, {450, 400, 400, 350}},
};

// The rows must stay in the order of the Upgrade enum, because upgradeInfo uses the enum value as
// the index.
constexpr UpgradeInfo kUpgrades[] = {
    {Upgrade::Scope, "scope", "SCOPE", "zooms a third further", N_("SCOPE  {}")},
    {Upgrade::Magazine, "magazine", "MAGAZINE", "one round more, two for a six-shot", N_("MAGAZINE  {}")},
    {Upgrade::Reload, "reload", "QUICK RELOAD", "reloads in half the time", N_("QUICK RELOAD  {}")},
    {Upgrade::Steady, "steady", "STEADY AIM", "sways half as much", N_("STEADY AIM  {}")},
};

// Figures where less is better are inverted so that a longer bar is better: a reload of 0 s gives
// 1, one of 1.5 s gives 0.4. The tops come from the weapon table, such as 8 rounds for the lever
// action's six plus two, or 2 for the light rifle's sway of 1 halved.
constexpr FigureScale kScales[] = {
    {N_("DAMAGE"), [](const WeaponFigures& f) { return f.damage; }, 3},
    {N_("ROUNDS"), [](const WeaponFigures& f) { return float(f.rounds); }, 8},
    {N_("RELOAD"), [](const WeaponFigures& f) { return 1.0f / (1.0f + f.reloadSeconds); }, 1},
    {N_("RANGE"), [](const WeaponFigures& f) { return f.range; }, 1500},
    {N_("ZOOM"), [](const WeaponFigures& f) { return 60.0f / f.scopeNarrow; }, 60.0f / 3.5f},
    {N_("STEADY"), [](const WeaponFigures& f) { return 1.0f / f.sway; }, 2},
};

bool flag(const Prefs& prefs, const std::string& key) { return prefs.getInt(key, 0) == 1; }

}  // namespace

std::span<const WeaponInfo> weapons() { return kWeapons; }
std::span<const UpgradeInfo> upgrades() { return kUpgrades; }
std::span<const FigureScale> figureScales() { return kScales; }

// The pointer leads into the constant table, so it stays valid; an unknown id gives null, which
// the caller must check.
const WeaponInfo* findWeapon(std::string_view id) {
    for (const WeaponInfo& w : kWeapons)
        if (w.id == id) return &w;
    return nullptr;
}

const UpgradeInfo& upgradeInfo(Upgrade kind) { return kUpgrades[int(kind)]; }

std::string ownedKey(const WeaponInfo& weapon) { return fmt::format("gun.owned.{}", weapon.id); }
std::string upgradeKey(const WeaponInfo& weapon, Upgrade kind) {
    return fmt::format("gun.up.{}.{}", weapon.id, upgradeInfo(kind).id);
}

// A price of 0 settles it without the store, so the starting rifle needs no saved flag.
bool owns(const Prefs& prefs, const WeaponInfo& weapon) { return weapon.price == 0 || flag(prefs, ownedKey(weapon)); }

bool hasUpgrade(const Prefs& prefs, const WeaponInfo& weapon, Upgrade kind) {
    // The price is checked too, so a stray flag for an upgrade not offered, such as the light
    // rifle's reload, has no effect.
    return weapon.upgradePrice[int(kind)] > 0 && flag(prefs, upgradeKey(weapon, kind));
}

const WeaponInfo& carried(const Prefs& prefs) {
    const std::int32_t index = prefs.getInt(kCarriedKey, 0);
    // The saved index is checked against the table before it is used, and ownership after that: a
    // saved 2 without the magnum bought gives the light rifle.
    if (index >= 0 && index < std::int32_t(std::size(kWeapons)) && owns(prefs, kWeapons[index])) return kWeapons[index];
    return kWeapons[0];
}

WeaponFigures baseFigures(const WeaponInfo& w) {
    return {w.damage, w.rounds, w.reloadSeconds, w.range, w.scopeWide, w.scopeNarrow, w.sway};
}

WeaponFigures figuresOf(const Prefs& prefs, const WeaponInfo& w) {
    WeaponFigures f = baseFigures(w);
    // A narrower view means more zoom: the lever action's 14 degrees become 10.5.
    if (hasUpgrade(prefs, w, Upgrade::Scope)) f.scopeNarrow *= 0.75f;
    // The bonus depends on the rounds before the upgrade: 2 becomes 3, 3 becomes 4, 6 becomes 8.
    if (hasUpgrade(prefs, w, Upgrade::Magazine)) f.rounds += f.rounds >= 6 ? 2 : 1;
    if (hasUpgrade(prefs, w, Upgrade::Reload)) f.reloadSeconds *= 0.5f;
    if (hasUpgrade(prefs, w, Upgrade::Steady)) f.sway *= 0.5f;
    return f;
}

namespace {

// Expects the caller to have ruled out items already owned or not offered. It changes the store
// only, so a live CashManager needs reloadBalance afterwards, or its next save would put the old
// balance back.
Purchase charge(Prefs& prefs, std::int32_t price, const std::string& itemKey) {
    const std::int32_t balance = cash(prefs);
    if (balance < price) return Purchase::NotEnoughCash;
    prefs.setInt(kCashKey, balance - price);
    prefs.setInt(itemKey, 1);
    prefs.save();
    return Purchase::Done;
}

}  // namespace

Purchase buyWeapon(Prefs& prefs, const WeaponInfo& weapon) {
    if (owns(prefs, weapon)) return Purchase::AlreadyOwned;
    return charge(prefs, weapon.price, ownedKey(weapon));
}

Purchase buyUpgrade(Prefs& prefs, const WeaponInfo& weapon, Upgrade kind) {
    const std::int32_t price = weapon.upgradePrice[int(kind)];
    // The order of the checks decides the answer: an upgrade not offered is reported as such even
    // when the rifle is not owned either.
    if (price <= 0) return Purchase::NotOffered;
    if (!owns(prefs, weapon)) return Purchase::NeedsWeapon;
    if (hasUpgrade(prefs, weapon, kind)) return Purchase::AlreadyOwned;
    return charge(prefs, price, upgradeKey(weapon, kind));
}

bool carry(Prefs& prefs, const WeaponInfo& weapon) {
    if (!owns(prefs, weapon)) return false;
    // Matched by id rather than address, so a copy of a table entry works too; the position found
    // is what gets saved, 2 for the magnum.
    const auto at = std::find_if(std::begin(kWeapons), std::end(kWeapons), [&](const WeaponInfo& w) { return w.id == weapon.id; });
    if (at == std::end(kWeapons)) return false;
    prefs.setInt(kCarriedKey, std::int32_t(at - std::begin(kWeapons)));
    prefs.save();
    return true;
}

}  // namespace ws
