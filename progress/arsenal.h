// The hunter's arsenal: the rifles a player can own, the upgrades bought for each, and which
// one he carries. It lives in the preferences store beside the saved progress, in keys of its
// own ("gun.owned.ID", "gun.up.ID.KIND", "gun.carried"); the progress keys are only ever
// touched through a purchase's charge to "prefcash".
//
// Every shown word of the shop is in the tables below (names, captions, messages), so that a
// message catalogue can take them from one place.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/ui/catalogue.h"

namespace ws {

class Prefs;

enum class Upgrade { Scope, Magazine, Reload, Steady };
inline constexpr int kUpgradeCount = 4;

struct UpgradeInfo {
    Upgrade kind;
    std::string_view id;    // in the save key
    std::string_view name;
    std::string_view effect;
    std::string_view row;  // its line in the shop, with the price or OWNED: "SCOPE  {}"
};

// A rifle's figures. The light rifle's are those of the hunter's own rifle in every level, so
// carrying it plays exactly as the levels were built.
struct WeaponInfo {
    std::string_view id;
    std::string_view name;
    std::string_view blurb;
    std::int32_t price;                                  // 0: owned from the start
    float damage;                                        // health points per hit
    int rounds;                                          // in a full magazine
    float reloadSeconds;                                 // holding reload this long refills (0: at once)
    float range;                                         // metres the shot reaches
    float scopeWide, scopeNarrow;                        // the scope's field of view at its two ends, degrees
    float sway;                                          // of the hunter's breath in the aim, 1 for the light rifle
    std::array<std::int32_t, kUpgradeCount> upgradePrice;  // 0: not offered for this rifle
};

// A rifle's figures with its bought upgrades applied.
struct WeaponFigures {
    float damage = 1;
    int rounds = 3;
    float reloadSeconds = 0;
    float range = 1000;
    float scopeWide = 40, scopeNarrow = 8;
    float sway = 1;
};

std::span<const WeaponInfo> weapons();
std::span<const UpgradeInfo> upgrades();
const WeaponInfo* findWeapon(std::string_view id);
const UpgradeInfo& upgradeInfo(Upgrade kind);

// The figure bars' scales: each bar shows a figure as a share of the best any rifle can reach.
struct FigureScale {
    std::string_view caption;
    float (*value)(const WeaponFigures&);  // higher is better
    float best;
};
std::span<const FigureScale> figureScales();

// Shop messages.
inline constexpr std::string_view kShopNotEnoughCash = N_("NOT ENOUGH CASH");
inline constexpr std::string_view kShopOwned = N_("OWNED");
inline constexpr std::string_view kShopCarried = N_("CARRIED");
inline constexpr std::string_view kShopCarry = N_("CARRY");
inline constexpr std::string_view kShopBought = N_("BOUGHT");
inline constexpr std::string_view kShopBuyFirst = N_("BUY THE RIFLE FIRST");
inline constexpr std::string_view kShopTitle = N_("GUN SHOP");
// The rifle carried, on the briefing card and the pause panel.
inline constexpr std::string_view kLoadoutCaption = N_("RIFLE: {}");

std::string ownedKey(const WeaponInfo& weapon);
std::string upgradeKey(const WeaponInfo& weapon, Upgrade kind);
inline constexpr std::string_view kCarriedKey = "gun.carried";

// Reading: a damaged or hand-edited entry (any value but 0 or 1, an unknown rifle) counts as
// not bought and loses nothing else.
bool owns(const Prefs& prefs, const WeaponInfo& weapon);
bool hasUpgrade(const Prefs& prefs, const WeaponInfo& weapon, Upgrade kind);
// The rifle carried: the saved choice when it is owned, else the light rifle.
const WeaponInfo& carried(const Prefs& prefs);
WeaponFigures figuresOf(const Prefs& prefs, const WeaponInfo& weapon);
WeaponFigures baseFigures(const WeaponInfo& weapon);

enum class Purchase { Done, NotEnoughCash, AlreadyOwned, NotOffered, NeedsWeapon };
// A purchase is one save: the charge and the item are written together in one atomic write,
// or, when refused, nothing is written at all.
Purchase buyWeapon(Prefs& prefs, const WeaponInfo& weapon);
Purchase buyUpgrade(Prefs& prefs, const WeaponInfo& weapon, Upgrade kind);
// False (nothing saved) for a rifle not owned.
bool carry(Prefs& prefs, const WeaponInfo& weapon);

}  // namespace ws
