// The cash wallet: the balance read at creation, 200 per won level, spends refused below
// their price, and unlock values that only ever open levels.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "menu/wallet.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

constexpr const char* kMenu = R"({"objects": [
  {"name": "Cash", "components": [{"class": "Text"}]},
  {"name": "NotEnough", "active": false},
  {"name": "Already", "active": false, "components": [{"class": "Text", "text": "Already unlocked"}]},
  {"name": "Unlocked", "active": false},
  {"name": "Confetti", "active": false},
  {"name": "BuyChapterC"},
  {"name": "Wallet", "components": [{"class": "CashManager", "CashText": "Cash", "FailedTXT": "NotEnough",
    "AlreadyUnlockedTXT": "Already", "Spend6000Button": "BuyChapterC", "UnlockdPanel": "Unlocked", "confettis": "Confetti"}]}]})";

void call(CashManager& wallet, const char* handler) { wallet.classInfo().handler(handler)->invoke(wallet, 0); }

TEST(Wallet, ShowsTheStoredBalanceAtCreation) {
    for (int stored : {-1, 0, 250, 123456}) {
        World w;
        if (stored >= 0) w.engine().prefs().setInt("prefcash", stored);
        w.load(kMenu);
        EXPECT_EQ(w.get<Text>("Cash").text, std::to_string(std::max(stored, 0)));  // no grouping separator
        EXPECT_EQ(CashManager::Instance.get(), &w.get<CashManager>("Wallet"));
    }
}

TEST(Wallet, SpendsCostTheirPriceAndOpenTheirLevels) {
    struct Case {
        const char* handler;
        int price;
        const char* key;
        int value;
    };
    const Case cases[] = {
        {"Spend2000", 2000, "levelAt", 5},   {"Spend5000", 5000, "levelAt", 8},  {"Spend5000L7", 5000, "levelAt", 9},
        {"Spend7000L7", 7000, "levelAt", 10}, {"Spend8000L9", 8000, "levelAt", 11}, {"Spend6000", 6000, "CurrentL", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        {
            // One short of the price: refused, and nothing changes but the message.
            World w;
            w.engine().prefs().setInt("prefcash", c.price - 1);
            w.load(kMenu);
            auto& wallet = w.get<CashManager>("Wallet");
            call(wallet, c.handler);
            EXPECT_EQ(wallet.balance(), c.price - 1);
            EXPECT_EQ(w.get<Text>("Cash").text, std::to_string(c.price - 1));
            EXPECT_EQ(w.engine().prefs().getInt("prefcash"), c.price - 1);
            EXPECT_FALSE(w.engine().prefs().hasKey(c.key));
            EXPECT_TRUE(w.object("NotEnough").activeSelf());
            EXPECT_FALSE(w.object("Unlocked").activeSelf() || w.object("Confetti").activeSelf());
            EXPECT_TRUE(w.object("BuyChapterC").activeSelf());
        }
        // Exactly the price: succeeds and leaves 0.
        World w;
        w.engine().prefs().setInt("prefcash", c.price);
        w.load(kMenu);
        auto& wallet = w.get<CashManager>("Wallet");
        call(wallet, c.handler);
        EXPECT_EQ(wallet.balance(), 0);
        EXPECT_EQ(wallet.lastSpend(), c.price);
        EXPECT_EQ(w.get<Text>("Cash").text, "0");
        EXPECT_EQ(w.engine().prefs().getInt("prefcash", -1), 0);
        EXPECT_EQ(w.engine().prefs().getInt(c.key), c.value);
        EXPECT_TRUE(w.object("Unlocked").activeSelf() && w.object("Confetti").activeSelf());
        EXPECT_EQ(w.object("BuyChapterC").activeSelf(), std::string_view(c.handler) != "Spend6000");
        EXPECT_FALSE(w.object("NotEnough").activeSelf());
        call(wallet, c.handler);  // the balance never goes below zero
        EXPECT_EQ(wallet.balance(), 0);
    }
}

// A spend whose unlock is already in effect charges nothing, writes nothing and says so; one
// that opens more is charged and never closes levels already open.
TEST(Wallet, SpendsForUnlocksAlreadyInEffectChargeNothing) {
    World w;
    Prefs& prefs = w.engine().prefs();
    prefs.setInt("prefcash", 20000);
    prefs.setInt("levelAt", 12);
    prefs.setInt("CurrentL", 14);
    std::string menu = kMenu;
    menu.replace(menu.find(R"("confettis": "Confetti")"), 23, R"("confettis": "Confetti", "UnlockLvl9": 13)");
    w.load(menu);
    auto& wallet = w.get<CashManager>("Wallet");
    w.frames(1);
    // Chapter C is open: its buy button is hidden at the menu's load, not only after buying.
    EXPECT_FALSE(w.object("BuyChapterC").activeSelf());
    for (const char* handler : {"Spend2000", "Spend5000", "Spend8000L9", "Spend6000"}) {
        SCOPED_TRACE(handler);
        call(wallet, handler);
        EXPECT_EQ(wallet.balance(), 20000);
        EXPECT_EQ(prefs.getInt("prefcash"), 20000);
        EXPECT_EQ(levelAt(prefs), 12);
        EXPECT_EQ(chapterCAt(prefs), 14);
        EXPECT_TRUE(w.object("Already").activeSelf());
        EXPECT_FALSE(w.object("Unlocked").activeSelf() || w.object("Confetti").activeSelf());
        EXPECT_FALSE(w.object("NotEnough").activeSelf());
    }
    w.seconds(2.1f);
    EXPECT_FALSE(w.object("Already").activeSelf());
    call(wallet, "Spend7000L7");  // the scene's value 13 is above the stored 12
    EXPECT_EQ(levelAt(prefs), 13);
    EXPECT_EQ(wallet.balance(), 13000);
    call(wallet, "Spend7000L7");  // bought twice: the second costs nothing
    EXPECT_EQ(wallet.balance(), 13000);

    // A fresh menu with chapter C closed shows its buy button; once bought, a reload hides it.
    World fresh;
    fresh.engine().prefs().setInt("prefcash", 6000);
    fresh.load(kMenu);
    fresh.frames(1);
    EXPECT_TRUE(fresh.object("BuyChapterC").activeSelf());
    call(fresh.get<CashManager>("Wallet"), "Spend6000");
    fresh.load(kMenu);
    fresh.frames(1);
    EXPECT_FALSE(fresh.object("BuyChapterC").activeSelf());
    call(fresh.get<CashManager>("Wallet"), "Spend6000");
    EXPECT_EQ(fresh.get<CashManager>("Wallet").balance(), 0);
    EXPECT_EQ(fresh.engine().prefs().getInt("prefcash"), 0);
}

TEST(Wallet, NotEnoughCashMessageHidesTwoSecondsAfterEachFailure) {
    World w;
    w.load(kMenu);
    auto& wallet = w.get<CashManager>("Wallet");
    GameObject& message = w.object("NotEnough");
    w.frames(1);
    call(wallet, "Spend2000");
    EXPECT_TRUE(message.activeSelf());
    w.seconds(1);
    call(wallet, "Spend6000");
    w.seconds(0.9f);
    EXPECT_TRUE(message.activeSelf());
    w.seconds(0.2f);
    EXPECT_FALSE(message.activeSelf());  // the first failure's two seconds are up
    message.setActive(true);             // shown again by something else: the second failure hides it
    w.seconds(1);
    EXPECT_FALSE(message.activeSelf());
    // Scaled time: a frozen game keeps the message up.
    call(wallet, "Spend2000");
    w.engine().setTimeScale(0);
    w.seconds(3);
    EXPECT_TRUE(message.activeSelf());
}

TEST(Wallet, EachLevelCompleteLoadPaysTwoHundredOnce) {
    World w;
    w.engine().prefs().setInt("prefcash", 300);
    const char* levelComplete = R"({"objects": [
      {"name": "Cash", "components": [{"class": "Text"}]},
      {"name": "Wallet", "components": [{"class": "CashManager", "CashText": "Cash"}]},
      {"name": "Pay", "components": [{"class": "SaveLvlCash"}]}]})";
    for (int expected : {500, 700}) {
        w.load(levelComplete, "LevelCompleteL2");
        w.frames(3);
        EXPECT_EQ(w.engine().prefs().getInt("prefcash"), expected);
        EXPECT_EQ(w.get<Text>("Cash").text, std::to_string(expected));
        EXPECT_EQ(w.get<CashManager>("Wallet").lastCredit(), 200);
    }
    // The menu's own save stores what its wallet has just read; a scene without a wallet pays nobody.
    w.engine().prefs().deleteAll();
    w.load(R"({"objects": [{"name": "Pay", "components": [{"class": "SaveLvlCash"}]}]})");
    w.frames(1);
    EXPECT_FALSE(w.engine().prefs().hasKey("prefcash"));
    w.engine().prefs().setInt("prefcash", 40);
    w.load(R"({"objects": [{"name": "Wallet", "components": [{"class": "CashManager"}, {"class": "SaveCashMain"}]}]})");
    w.engine().prefs().setInt("prefcash", 9);  // written after the wallet read
    w.frames(1);
    EXPECT_EQ(w.engine().prefs().getInt("prefcash"), 40);
}

TEST(Wallet, TheBalanceSaturatesInsteadOfWrapping) {
    World w;
    w.engine().prefs().setInt("prefcash", 2147483600);
    w.load(R"({"objects": [{"name": "Wallet", "components": [{"class": "CashManager"}]}, {"name": "Pay", "components": [{"class": "SaveLvlCash"}]}]})");
    w.frames(1);
    EXPECT_EQ(w.engine().prefs().getInt("prefcash"), 2147483647);
}

TEST(Wallet, RefreshReloadsTheMenu) {
    World w;
    w.load(kMenu);
    call(w.get<CashManager>("Wallet"), "Refresh");
    EXPECT_EQ(w.engine().requestedScene(), "Main Menu");
    const ClassInfo* info = w.engine().registry().find("CashManager");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sceneNames, std::vector<std::string>{"Main Menu"});
}

}  // namespace
}  // namespace ws
