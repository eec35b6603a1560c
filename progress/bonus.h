// Bonus objectives: one or two side goals of each level, beside its kill target and clock,
// which they never change. Met in a won hunt, each pays its cash the first time and is kept as
// a bonus star in a key of its own ("bonus.6.1", "bonus.6.2"); a hunt's penalties (a spared
// animal shot) come off what that hunt's objectives pay, never off the wallet.
//
// The table and the tracker are plain data and logic, so the rules are tested without a level;
// the level's component (flow/bonus_hunt.h) feeds the tracker what happens in the hunt.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class Prefs;

enum class BonusKind {
    Trophy,         // kill the named, bigger individual `animal`
    LongShot,       // a hit from `value` metres or more
    Spare,          // no hit on `species`; each one costs `penalty` of the hunt's bonus cash
    RunningTarget,  // kill an animal running at `value` m/s or more
    UnderPar,       // win within `value` seconds of the clock
    NoMiss,         // every shot hits
    EarlyStop,      // kill a predator from beyond its charge range, before it could charge
};

struct BonusObjective {
    BonusKind kind;
    float value = 0;
    std::string_view species;  // Spare: the species to spare; Trophy: the trophy's species
    std::string_view animal;   // Trophy: the object's name in the level ("Stag2")
    std::string_view title;    // Trophy: its name ("THE GREY KING")
    int score = 0;             // Trophy: its trophy score
    std::int32_t cash = 0;
    std::int32_t penalty = 0;  // Spare: for each hit on the spared species
};

struct LevelBonuses {
    std::string_view levelId;
    std::vector<BonusObjective> objectives;  // one or two
};

std::span<const LevelBonuses> levelBonuses();
// The level's objectives; empty for a level without any.
std::span<const BonusObjective> bonusesOf(std::string_view levelId);

// The goal in words, for the briefing card and the pause panel: "A HIT FROM 80 m OR MORE".
std::string bonusGoal(const BonusObjective& objective);
// Its short name, for the level-complete screen's line: "LONG SHOT".
std::string_view bonusName(BonusKind kind);

// "bonus.6.1": 1 once the level's first objective has been met in a won hunt.
std::string bonusKey(std::string_view levelId, int index);
// A damaged entry (anything but 1) counts as not met and loses nothing else.
bool bonusEarned(const Prefs& prefs, std::string_view levelId, int index);
// Bonus stars earned over all levels, and how many there are.
int bonusStarsEarned(const Prefs& prefs);
int bonusStarsTotal();

enum class BonusState { Open, Met, Failed };

// What happened in a shot, as the objectives need it.
struct BonusShot {
    bool hit = false;      // an accepted animal lost health
    bool killed = false;
    float distance = 0;
    std::string species;
    std::string animal;    // the object's name
    float speed = 0;       // how fast the animal moved, m/s
    bool predator = false;
    float chargeRange = 0; // the predator's
};

// The state of a level's objectives through one hunt.
class BonusTracker {
public:
    explicit BonusTracker(std::span<const BonusObjective> objectives);

    void shot(const BonusShot& shot);
    // The clock so far: a par is failed once the hunt has taken longer.
    void elapsed(float secondsUsed);
    // The kill target is reached: what is still open is met or failed for good.
    void won(float secondsUsed);

    std::span<const BonusObjective> objectives() const { return objectives_; }
    BonusState state(std::size_t index) const { return states_[index]; }
    int metCount() const;
    // Penalties of this hunt so far.
    std::int32_t penalties() const { return penalties_; }
    // What the objectives met pay in this hunt, given those already earned before
    // (earnedBefore[i]); penalties come off, never below zero.
    std::int32_t payout(const std::vector<bool>& earnedBefore) const;
    // Changes since the last call: for redrawing the words, a met objective's banner.
    bool changed();

private:
    void set(std::size_t index, BonusState state);

    std::span<const BonusObjective> objectives_;
    std::vector<BonusState> states_;
    std::int32_t penalties_ = 0;
    bool changed_ = true;
    bool over_ = false;
};

// The last won hunt's objectives for the level-complete screen: which were met (bit i for
// objective i) and the cash they paid.
inline constexpr std::string_view kLastBonusMetKey = "hunt.bonusMet";
inline constexpr std::string_view kLastBonusCashKey = "hunt.bonusCash";

// Keeps a won hunt's objectives in one save: each met one earned for good, the cash they pay
// added to the balance, and the figures for the level-complete screen. Returns the cash paid.
std::int32_t keepBonuses(Prefs& prefs, std::string_view levelId, const BonusTracker& tracker);

}  // namespace ws
