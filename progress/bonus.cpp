/*
 * Defines the side goals of the levels, puts them into words, follows them through a hunt and pays
 * for them. A BonusTracker is fed by shot and elapsed while the hunt runs; won then settles what
 * is still open and closes the tracker to further input. After that keepBonuses compares the
 * result with the stars already stored and writes stars, cash and the figures for the
 * level-complete screen. The tracker never touches the store itself. Stars are keyed by level id
 * and position, so reordering a level's objectives would give a saved star to another goal.
 */
#include "progress/bonus.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "progress/progress.h"

namespace ws {

namespace {

using K = BonusKind;

// No two levels share a pair. A bonus pays far less than a level's own 200: a campaign with
// every bonus met earns about half as much again. A par is about half the level's clock, quicker
// than three stars ask (40% of the clock left).
const std::vector<LevelBonuses>& table() {
    // Built on the first call and kept until the program ends, which lets the spans handed out
    // elsewhere point straight into it. Values follow the field order of BonusObjective, with the
    // penalty last and 0 when left out: in level 4, sparing the zebra pays 75 and each hit on one
    // costs 50.
    static const std::vector<LevelBonuses> kTable = {
        {"1", {{K::NoMiss, 0, "", "", "", 0, 50}}},
        {"2", {{K::Trophy, 0, "stag", "Stag2", N_("THE GREY KING"), 182, 100}, {K::LongShot, 80, "", "", "", 0, 75}}},
        {"3", {{K::EarlyStop, 0, "", "", "", 0, 100}, {K::UnderPar, 30, "", "", "", 0, 75}}},
        {"4", {{K::Spare, 0, "zebra", "", "", 0, 75, 50}, {K::RunningTarget, 4, "", "", "", 0, 100}}},
        {"5", {{K::Trophy, 0, "boar", "Boar4", N_("OLD TUSKER"), 31, 100}, {K::NoMiss, 0, "", "", "", 0, 75}}},
        {"6", {{K::Spare, 0, "zebra", "", "", 0, 75, 50}, {K::EarlyStop, 0, "", "", "", 0, 100}}},
        {"7", {{K::RunningTarget, 4, "", "", "", 0, 100}, {K::LongShot, 90, "", "", "", 0, 75}}},
        {"8", {{K::EarlyStop, 0, "", "", "", 0, 100}, {K::NoMiss, 0, "", "", "", 0, 100}}},
        {"9", {{K::UnderPar, 35, "", "", "", 0, 75}, {K::RunningTarget, 4, "", "", "", 0, 100}}},
        {"10", {{K::Spare, 0, "boar", "", "", 0, 75, 50}, {K::LongShot, 70, "", "", "", 0, 100}}},
        {"11", {{K::Trophy, 0, "stag", "Stag1", N_("THE ROYAL"), 176, 100}, {K::EarlyStop, 0, "", "", "", 0, 100}}},
        {"12", {{K::LongShot, 100, "", "", "", 0, 100}, {K::UnderPar, 100, "", "", "", 0, 75}}},
        {"13", {{K::NoMiss, 0, "", "", "", 0, 100}, {K::RunningTarget, 4, "", "", "", 0, 100}}},
        {"14", {{K::Spare, 0, "elephant", "", "", 0, 75, 100}, {K::UnderPar, 45, "", "", "", 0, 100}}},
        {"15", {{K::Trophy, 0, "rhino", "Rhino2", N_("IRON HORN"), 28, 125}, {K::RunningTarget, 4, "", "", "", 0, 100}}},
        {"C1", {{K::EarlyStop, 0, "", "", "", 0, 125}, {K::LongShot, 100, "", "", "", 0, 125}}},
    };
    return kTable;
}

std::string upperCase(std::string_view text) {
    std::string s(text);
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "ZEBRA" -> "ZEBRAS" for the spare line; boar stays boar, as hunters say.
std::string plural(std::string_view species) {
    // Converted first, so the irregular names below match whatever case the table uses.
    const std::string u = upperCase(species);
    if (u == "BOAR") return u;
    if (u == "FOX") return "FOXES";
    if (u == "WOLF") return "WOLVES";
    return u + "S";
}

}  // namespace

std::span<const LevelBonuses> levelBonuses() { return table(); }

std::span<const BonusObjective> bonusesOf(std::string_view levelId) {
    // The result points into the static table, so a tracker can hold it without a copy.
    for (const LevelBonuses& l : table())
        if (l.levelId == levelId) return l.objectives;
    return {};
}

std::string bonusGoal(const BonusObjective& o) {
    switch (o.kind) {
        case K::Trophy:
            // The kind is part of each pattern: a part of its own would take its plural from the score.
            if (o.species == "boar") return fmt::format(N_("TROPHY BOAR: {} ({})"), o.title, o.score);
            if (o.species == "rhino") return fmt::format(N_("TROPHY RHINO: {} ({})"), o.title, o.score);
            // Any species other than boar and rhino is worded as a stag, so a new trophy species
            // needs a pattern of its own above.
            return fmt::format(N_("TROPHY STAG: {} ({})"), o.title, o.score);
        case K::LongShot: return fmt::format(N_("A HIT FROM {} m OR MORE"), int(o.value));
        // For level 4 this gives "SPARE THE ZEBRAS (-50 A HIT)".
        case K::Spare: return fmt::format(N_("SPARE THE {} (-{} A HIT)"), plural(o.species), o.penalty);
        case K::RunningTarget: return N_("DROP A RUNNING ANIMAL");
        case K::UnderPar: return fmt::format(N_("WIN WITHIN {} s"), int(o.value));
        case K::NoMiss: return N_("NO SHOT MISSED");
        case K::EarlyStop: return N_("DROP A PREDATOR BEFORE IT CHARGES");
    }
    return {};
}

std::string_view bonusName(BonusKind kind) {
    switch (kind) {
        case K::Trophy: return N_("TROPHY");
        case K::LongShot: return N_("LONG SHOT");
        case K::Spare: return N_("SPARED");
        case K::RunningTarget: return N_("RUNNING TARGET");
        case K::UnderPar: return N_("UNDER PAR");
        case K::NoMiss: return N_("NO MISS");
        case K::EarlyStop: return N_("EARLY STOP");
    }
    return {};
}

// The index counts from 0 but the key from 1: level "6" with index 1 gives "bonus.6.2".
std::string bonusKey(std::string_view levelId, int index) { return fmt::format("bonus.{}.{}", levelId, index + 1); }

bool bonusEarned(const Prefs& prefs, std::string_view levelId, int index) { return prefs.getInt(bonusKey(levelId, index), 0) == 1; }

// Walks the table rather than the store, so a saved star for a level or position no longer in the
// table is not counted.
int bonusStarsEarned(const Prefs& prefs) {
    int n = 0;
    for (const LevelBonuses& l : table())
        for (std::size_t i = 0; i < l.objectives.size(); ++i) n += bonusEarned(prefs, l.levelId, int(i)) ? 1 : 0;
    return n;
}

// One objective for level 1 and two for each of the other 15 levels make 31.
int bonusStarsTotal() {
    int n = 0;
    for (const LevelBonuses& l : table()) n += int(l.objectives.size());
    return n;
}

// Only the span is kept, so the objectives must outlive the tracker; those from bonusesOf do.
BonusTracker::BonusTracker(std::span<const BonusObjective> objectives)
    : objectives_(objectives), states_(objectives.size(), BonusState::Open) {}

void BonusTracker::set(std::size_t i, BonusState s) {
    // Setting the same state again is not a change, so repeated hits on a spared species raise the
    // flag only once.
    if (states_[i] == s) return;
    states_[i] = s;
    changed_ = true;
}

void BonusTracker::shot(const BonusShot& shot) {
    if (over_) return;
    for (std::size_t i = 0; i < objectives_.size(); ++i) {
        const BonusObjective& o = objectives_[i];
        // A settled objective is left alone, except Spare, which has to go on counting hits after
        // it has failed.
        if (states_[i] != BonusState::Open && o.kind != K::Spare) continue;
        switch (o.kind) {
            case K::Trophy:
                // Compared by the object's name, so killing another animal of the same species
                // does not count.
                if (shot.killed && shot.animal == o.animal) set(i, BonusState::Met);
                break;
            case K::LongShot:
                if (shot.hit && shot.distance >= o.value) set(i, BonusState::Met);
                break;
            case K::Spare:
                if (shot.hit && shot.species == o.species) {
                    // Added for each hit: two hits on a zebra in level 4 make 100.
                    penalties_ += o.penalty;
                    set(i, BonusState::Failed);
                }
                break;
            case K::RunningTarget:
                // The speed itself counts: with a value of 4, a kill at exactly 4 m/s meets the
                // goal.
                if (shot.killed && shot.speed >= o.value) set(i, BonusState::Met);
                break;
            // Depends on the clock alone, so elapsed and won decide it.
            case K::UnderPar: break;
            case K::NoMiss:
                if (!shot.hit) set(i, BonusState::Failed);
                break;
            case K::EarlyStop:
                // The distance must be greater than the charge range; a kill at exactly that range
                // does not count.
                if (shot.killed && shot.predator && shot.distance > shot.chargeRange) set(i, BonusState::Met);
                break;
        }
    }
}

// The par itself is still in time: with a par of 30, 30 s passes and 30.1 s fails.
void BonusTracker::elapsed(float secondsUsed) {
    if (over_) return;
    for (std::size_t i = 0; i < objectives_.size(); ++i)
        if (objectives_[i].kind == K::UnderPar && states_[i] == BonusState::Open && secondsUsed > objectives_[i].value)
            set(i, BonusState::Failed);
}

void BonusTracker::won(float secondsUsed) {
    if (over_) return;
    // Has to come before the loop, which would count a par still open as met, and before over_ is
    // set, after which elapsed does nothing.
    elapsed(secondsUsed);
    // What a hunt holds to the end (no miss, nothing spared shot, the par) is met by winning;
    // a single deed not done by then is failed.
    for (std::size_t i = 0; i < objectives_.size(); ++i) {
        if (states_[i] != BonusState::Open) continue;
        const K kind = objectives_[i].kind;
        set(i, kind == K::NoMiss || kind == K::Spare || kind == K::UnderPar ? BonusState::Met : BonusState::Failed);
    }
    // From here on shot, elapsed and won return at once, so a shot after the win cannot undo a
    // goal or add a penalty.
    over_ = true;
}

int BonusTracker::metCount() const { return int(std::count(states_.begin(), states_.end(), BonusState::Met)); }

// An index beyond the end of earnedBefore counts as not earned. In level 4, a first running kill
// pays 100: one zebra hit leaves 50, three would give -50 and so pay 0.
std::int32_t BonusTracker::payout(const std::vector<bool>& earnedBefore) const {
    std::int32_t pay = 0;
    for (std::size_t i = 0; i < objectives_.size(); ++i)
        if (states_[i] == BonusState::Met && !(i < earnedBefore.size() && earnedBefore[i])) pay += objectives_[i].cash;
    return std::max<std::int32_t>(0, pay - penalties_);
}

// Reading clears the flag, so only one caller can rely on it. It starts out true, which makes the
// first call report a change and gets the words drawn.
bool BonusTracker::changed() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

// Meant to be called after won, since objectives still open earn nothing; levelId must be the
// level the tracker's objectives came from.
std::int32_t keepBonuses(Prefs& prefs, std::string_view levelId, const BonusTracker& tracker) {
    std::vector<bool> before;
    std::int32_t metBits = 0;
    for (std::size_t i = 0; i < tracker.objectives().size(); ++i) {
        // Read before the new stars are written below; afterwards each met objective would look
        // already earned and pay nothing.
        before.push_back(bonusEarned(prefs, levelId, int(i)));
        // The first objective alone gives 1, the second alone 2, both 3. The bit is set for a goal
        // met again too, even though it pays nothing.
        if (tracker.state(i) == BonusState::Met) metBits |= 1 << i;
    }
    const std::int32_t pay = tracker.payout(before);
    for (std::size_t i = 0; i < tracker.objectives().size(); ++i)
        if (tracker.state(i) == BonusState::Met) prefs.setInt(bonusKey(levelId, int(i)), 1);
    // A balance near the top of the integer range keeps what it has rather than wrapping.
    if (pay > 0) prefs.setInt(kCashKey, std::int32_t(std::min<std::int64_t>(std::int64_t(cash(prefs)) + pay, INT32_MAX)));
    // Written even when nothing was met or paid, so the figures of an earlier hunt do not linger.
    prefs.setInt(kLastBonusMetKey, metBits);
    prefs.setInt(kLastBonusCashKey, pay);
    prefs.save();
    return pay;
}

}  // namespace ws
