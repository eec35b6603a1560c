/*
 * Keeps a scene's cash balance in memory, shows it on a label and turns the spend buttons into
 * level unlocks. The balance is loaded from the preferences store in awake, which also publishes
 * the wallet as the shared Instance; the two small components at the end act on that Instance in
 * their start and do nothing when there is none. Each spend button passes its price and target to
 * spend, which works on the copy in memory and writes it back. A balance changed in the store by
 * other code must therefore be brought in with reloadBalance before the next spend.
 */
#include "menu/wallet.h"

#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "progress/levels.h"
#include "progress/progress.h"

namespace ws {

namespace {
constexpr std::int32_t kLevelReward = 200;
// Also times the already-unlocked message, in spite of its name.
constexpr float kFailedMessageSeconds = 2;
// "CurrentL" from which the first chapter-C level is open.
constexpr std::int32_t kChapterCOpenFrom = 2;

// An unset reference is skipped, so a wallet without some of its panels or buttons still works.
void setActive(const Ref<GameObject>& object, bool active) {
    if (object) object->setActive(active);
}
}  // namespace

void CashManager::describe(Describe<CashManager>& d) {
    d.field("CashText", &CashManager::CashText)
        .field("FailedTXT", &CashManager::FailedTXT)
        .field("AlreadyUnlockedTXT", &CashManager::AlreadyUnlockedTXT)
        .field("levelToUnlock", &CashManager::levelToUnlock)
        .field("UnlockLvl4", &CashManager::UnlockLvl4)
        .field("UnlockLvl7", &CashManager::UnlockLvl7)
        .field("UnlockLvl8", &CashManager::UnlockLvl8)
        .field("UnlockLvl9", &CashManager::UnlockLvl9)
        .field("UnlockLvl10", &CashManager::UnlockLvl10)
        .field("Spend6000Button", &CashManager::Spend6000Button)
        .field("UnlockdPanel", &CashManager::UnlockdPanel)
        .field("confettis", &CashManager::confettis);
    d.handler("Spend2000", &CashManager::Spend2000)
        .handler("Spend5000", &CashManager::Spend5000)
        .handler("Spend5000L7", &CashManager::Spend5000L7)
        .handler("Spend7000L7", &CashManager::Spend7000L7)
        .handler("Spend8000L9", &CashManager::Spend8000L9)
        .handler("Spend6000", &CashManager::Spend6000)
        .handler("Refresh", &CashManager::Refresh);
    d.loads(kMainMenuScene);
}

void CashManager::awake() {
    Instance = this;
    // With no saved entry the balance starts at kCashDefault; nothing is stored until saveCash
    // runs.
    currentCash = engine().prefs().getInt(prefCash, kCashDefault);
    showBalance();
}

// Chapter C open already (bought, or unlocked otherwise): its buy button has nothing to sell.
void CashManager::start() {
    if (chapterCAt(engine().prefs()) >= kChapterCOpenFrom) setActive(Spend6000Button, false);
}

// Replaces the copy in memory, so a credit from Add200 that was not yet followed by saveCash is
// lost.
void CashManager::reloadBalance() {
    currentCash = engine().prefs().getInt(prefCash, kCashDefault);
    showBalance();
}

void CashManager::showBalance() {
    if (CashText) CashText->text = std::to_string(currentCash);
}

// Changes only the memory copy and the label; the caller has to store the result with saveCash, as
// SaveLvlCash does.
void CashManager::Add200() {
    cashToAdd = kLevelReward;
    // A balance at the top of the range stays there instead of wrapping to a debt.
    if (currentCash > std::numeric_limits<std::int32_t>::max() - cashToAdd) currentCash = std::numeric_limits<std::int32_t>::max();
    else currentCash += cashToAdd;
    showBalance();
}

void CashManager::saveCash() { engine().prefs().setInt(prefCash, currentCash); }

bool CashManager::spend(std::int32_t price, Counter counter, int unlockValue) {
    // Paying for what is already open would take the cash and open nothing.
    Prefs& prefs = engine().prefs();
    // Tested before the balance, so a player short of cash still learns that the levels are open.
    // With the default UnlockLvl4 of 5, Spend2000 is refused once levelAt gives 5 or more.
    bool inEffect = counter == Counter::ChapterC ? chapterCAt(prefs) >= kChapterCOpenFrom : levelAt(prefs) >= unlockValue;
    if (inEffect) {
        // Chapter C may have been opened after start ran, so the button is hidden here as well.
        if (counter == Counter::ChapterC) setActive(Spend6000Button, false);
        startSequence(ShowAlreadyUnlocked());
        return false;
    }
    // The exact price is enough: 2000 in the wallet pays for Spend2000 and leaves 0.
    if (currentCash < price) {
        startSequence(DisableCashTXT());
        return false;
    }
    currentCash -= price;
    cashToSpend = price;
    showBalance();
    saveCash();
    if (counter == Counter::ChapterC) setActive(Spend6000Button, false);
    setActive(UnlockdPanel, true);
    setActive(confettis, true);
    // A purchase only ever opens levels; it never closes ones already won.
    if (counter == Counter::ChapterC) unlockChapterC(prefs, unlockValue);
    else unlockLevelAt(prefs, unlockValue);
    return true;
}

void CashManager::Spend2000() { spend(2000, Counter::MainCampaign, UnlockLvl4); }
void CashManager::Spend5000() { spend(5000, Counter::MainCampaign, UnlockLvl7); }
void CashManager::Spend5000L7() { spend(5000, Counter::MainCampaign, UnlockLvl8); }
void CashManager::Spend7000L7() { spend(7000, Counter::MainCampaign, UnlockLvl9); }
void CashManager::Spend8000L9() { spend(8000, Counter::MainCampaign, UnlockLvl10); }
void CashManager::Spend6000() { spend(6000, Counter::ChapterC, levelToUnlock); }

// Runs as a sequence: spend starts it and returns false without waiting for the message to
// disappear.
Sequence CashManager::DisableCashTXT() {
    setActive(FailedTXT, true);
    co_await wait(kFailedMessageSeconds);
    setActive(FailedTXT, false);
}

Sequence CashManager::ShowAlreadyUnlocked() {
    setActive(AlreadyUnlockedTXT, true);
    co_await wait(kFailedMessageSeconds);
    setActive(AlreadyUnlockedTXT, false);
}

void CashManager::Refresh() { engine().loadScene(kMainMenuScene); }

void SaveLvlCash::start() {
    if (CashManager* wallet = CashManager::Instance.get()) {
        // The credit has to come before the save, or the store would keep the balance without the
        // 200.
        wallet->Add200();
        wallet->saveCash();
    }
}

// When no balance was saved before, this writes the default that awake fell back on.
void SaveCashMain::start() {
    if (CashManager* wallet = CashManager::Instance.get()) wallet->saveCash();
}

void registerWallet(Registry& registry) {
    registry.add<CashManager>("CashManager");
    registry.add<SaveLvlCash>("SaveLvlCash");
    registry.add<SaveCashMain>("SaveCashMain");
}

}  // namespace ws
