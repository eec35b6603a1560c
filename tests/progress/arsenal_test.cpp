// The gun shop's rules on the real preferences store: buying, owning, carrying, refusing
// without cash, a purchase being one save, and a damaged entry losing only itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/save/prefs.h"
#include "progress/arsenal.h"
#include "progress/bonus.h"
#include "progress/levels.h"
#include "progress/progress.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

class ArsenalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-arsenal-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
        log.setEchoToStderr(false);
        prefs.open(file);
    }
    void TearDown() override { fs::remove_all(dir); }

    // What a game started now would read from the folder.
    std::int32_t onDisk(std::string_view key, std::int32_t fallback = 0) {
        Log other;
        other.setEchoToStderr(false);
        Prefs reread(other);
        reread.open(file);
        return reread.getInt(key, fallback);
    }
    const WeaponInfo& weapon(std::string_view id) { return *findWeapon(id); }

    fs::path dir, file;
    Log log;
    Prefs prefs{log};
};

TEST_F(ArsenalTest, BuyingChargesAndGivesInOneSaveAndRefusalsWriteNothing) {
    const WeaponInfo& lever = weapon("lever");
    prefs.setInt(kCashKey, lever.price + 50);
    prefs.save();
    EXPECT_EQ(buyWeapon(prefs, lever), Purchase::Done);
    // Nothing else saved: the charge and the rifle are on disk together.
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(onDisk(kCashKey), 50);
    EXPECT_EQ(onDisk(ownedKey(lever)), 1);
    EXPECT_TRUE(owns(prefs, lever));

    struct Case {
        const char* what;
        Purchase (*buy)(Prefs&);
        Purchase expected;
    };
    const Case cases[] = {
        {"the same rifle again", [](Prefs& p) { return buyWeapon(p, *findWeapon("lever")); }, Purchase::AlreadyOwned},
        {"a rifle beyond the balance", [](Prefs& p) { return buyWeapon(p, *findWeapon("magnum")); }, Purchase::NotEnoughCash},
        {"an upgrade beyond the balance", [](Prefs& p) { return buyUpgrade(p, *findWeapon("lever"), Upgrade::Scope); },
         Purchase::NotEnoughCash},
        {"an upgrade of a rifle not owned", [](Prefs& p) { return buyUpgrade(p, *findWeapon("double"), Upgrade::Magazine); },
         Purchase::NeedsWeapon},
        {"an upgrade the rifle does not offer", [](Prefs& p) { return buyUpgrade(p, *findWeapon("light"), Upgrade::Reload); },
         Purchase::NotOffered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = fs::last_write_time(file);
        EXPECT_EQ(c.buy(prefs), c.expected);
        EXPECT_FALSE(prefs.dirty());
        EXPECT_EQ(fs::last_write_time(file), before);
        EXPECT_EQ(cash(prefs), 50);
    }
    EXPECT_FALSE(owns(prefs, weapon("magnum")));
    EXPECT_FALSE(prefs.hasKey(upgradeKey(lever, Upgrade::Scope)));

    prefs.setInt(kCashKey, 1000);
    EXPECT_EQ(buyUpgrade(prefs, lever, Upgrade::Magazine), Purchase::Done);
    EXPECT_EQ(onDisk(kCashKey), 1000 - lever.upgradePrice[int(Upgrade::Magazine)]);
    EXPECT_EQ(onDisk(upgradeKey(lever, Upgrade::Magazine)), 1);
    EXPECT_EQ(buyUpgrade(prefs, lever, Upgrade::Magazine), Purchase::AlreadyOwned);
}

TEST_F(ArsenalTest, CarryingNeedsTheRifleAndUpgradesChangeItsFigures) {
    EXPECT_EQ(carried(prefs).id, "light");  // a first launch carries the light rifle
    EXPECT_FALSE(carry(prefs, weapon("magnum")));
    EXPECT_EQ(carried(prefs).id, "light");
    prefs.setInt(ownedKey(weapon("magnum")), 1);
    EXPECT_TRUE(carry(prefs, weapon("magnum")));
    EXPECT_EQ(onDisk(std::string(kCarriedKey)), 2);
    EXPECT_EQ(carried(prefs).id, "magnum");

    const WeaponInfo& lever = weapon("lever");
    prefs.setInt(ownedKey(lever), 1);
    const WeaponFigures plain = figuresOf(prefs, lever);
    for (Upgrade u : {Upgrade::Scope, Upgrade::Magazine, Upgrade::Reload}) prefs.setInt(upgradeKey(lever, u), 1);
    const WeaponFigures better = figuresOf(prefs, lever);
    EXPECT_EQ(better.rounds, plain.rounds + 2);  // a six-shot takes two more
    EXPECT_LT(better.scopeNarrow, plain.scopeNarrow);
    EXPECT_FLOAT_EQ(better.reloadSeconds, plain.reloadSeconds / 2);
    EXPECT_EQ(better.damage, plain.damage);
    // Every figure bar of every rifle shows something and never more than full.
    for (const WeaponInfo& w : weapons())
        for (const FigureScale& s : figureScales()) {
            const float share = s.value(figuresOf(prefs, w)) / s.best;
            EXPECT_GT(share, 0) << w.id << " " << s.caption;
            EXPECT_LE(share, 1.0f) << w.id << " " << s.caption;
        }
}

TEST_F(ArsenalTest, ADamagedEntryLosesOnlyItself) {
    std::ofstream(file) << R"({"version": 1, "ints": {"prefcash": 700, "levelAt": 6, "gun.owned.lever": 1,
        "gun.owned.magnum": 7, "gun.owned.double": "yes", "gun.up.lever.scope": 1, "gun.up.lever.reload": -1,
        "gun.carried": 9}})";
    Log other;
    other.setEchoToStderr(false);
    Prefs read(other);
    read.open(file);
    EXPECT_EQ(cash(read), 700);
    EXPECT_EQ(levelAt(read), 6);
    EXPECT_TRUE(owns(read, weapon("lever")));
    EXPECT_FALSE(owns(read, weapon("magnum")));
    EXPECT_FALSE(owns(read, weapon("double")));
    EXPECT_TRUE(hasUpgrade(read, weapon("lever"), Upgrade::Scope));
    EXPECT_FALSE(hasUpgrade(read, weapon("lever"), Upgrade::Reload));
    EXPECT_EQ(carried(read).id, "light");  // no rifle 9: the light rifle, and the lever stays owned
    read.setInt(std::string(kCarriedKey), 2);  // the magnum, whose entry is damaged
    EXPECT_EQ(carried(read).id, "light");
}

// The prices keep the shop's promise against what a campaign pays (200 a first win, and the
// bonus objectives, of which a careful player meets about half): that campaign buys about half
// of everything, and five wins alone pay for a second rifle, so one is in hand by level 6.
TEST(ArsenalPrices, ACampaignBuysAboutHalfAndASecondRifleComesByLevelSix) {
    int everything = 0, cheapestRifle = INT32_MAX;
    for (const WeaponInfo& w : weapons()) {
        everything += w.price;
        if (w.price > 0) cheapestRifle = std::min(cheapestRifle, w.price);
        for (int p : w.upgradePrice) everything += p;
    }
    int bonusCash = 0;
    for (const LevelBonuses& l : levelBonuses())
        for (const BonusObjective& o : l.objectives) bonusCash += o.cash;
    const int campaign = 200 * int(levels().size()) + bonusCash / 2;
    EXPECT_NEAR(double(campaign) / everything, 0.5, 0.05) << campaign << " of " << everything;
    EXPECT_LE(cheapestRifle, 5 * 200);
}

}  // namespace
}  // namespace ws
