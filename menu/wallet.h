// The cash wallet: one balance in "prefcash", earned per completed level and spent on
// fixed-price buttons that open levels early.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Registry;

// The wallet of a scene. The one created last is the shared `Instance` that the small
// saving components act on.
class CashManager : public Component {
public:
    static inline Ref<CashManager> Instance;

    Ref<Text> CashText;
    Ref<GameObject> FailedTXT;
    Ref<GameObject> AlreadyUnlockedTXT;  // "Already unlocked", shown for 2 seconds instead of a charge
    int levelToUnlock = 11;
    int UnlockLvl4 = 5;
    int UnlockLvl7 = 8;
    int UnlockLvl8 = 9;
    int UnlockLvl9 = 10;
    int UnlockLvl10 = 11;
    Ref<GameObject> Spend6000Button;
    Ref<GameObject> UnlockdPanel;
    Ref<GameObject> confettis;
    static constexpr std::string_view prefCash = "prefcash";

    static void describe(Describe<CashManager>& d);
    void awake() override;
    void start() override;

    void Add200();
    void saveCash();
    void Spend2000();
    void Spend5000();
    void Spend5000L7();
    void Spend7000L7();
    void Spend8000L9();
    void Spend6000();
    void Refresh();
    // Reads the balance from the store again, after a purchase elsewhere (the gun shop), so
    // the wallet's own spends start from it.
    void reloadBalance();

    std::int32_t balance() const { return currentCash; }
    std::int32_t lastCredit() const { return cashToAdd; }
    std::int32_t lastSpend() const { return cashToSpend; }

private:
    enum class Counter { MainCampaign, ChapterC };
    // False, with the not-enough-cash message shown, when the balance is below `price`; false
    // with the already-unlocked message, charging nothing, when the unlock is already in effect.
    bool spend(std::int32_t price, Counter counter, int unlockValue);
    void showBalance();
    Sequence DisableCashTXT();
    Sequence ShowAlreadyUnlocked();

    std::int32_t currentCash = 0;
    std::int32_t cashToAdd = 0;
    std::int32_t cashToSpend = 0;
};

// On a level-complete scene: pays 200 into the shared wallet and stores the balance.
class SaveLvlCash : public Component {
public:
    void start() override;
};

// Stores the balance that the shared wallet has just loaded.
class SaveCashMain : public Component {
public:
    void start() override;
};

void registerWallet(Registry& registry);

}  // namespace ws
