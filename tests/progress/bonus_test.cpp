// Bonus objectives: each kind met and failed as a hunt goes, what a won hunt pays (once per
// objective, penalties off the hunt's bonus only), keeping them in one save, a damaged entry
// and a save from before the objectives existed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/save/prefs.h"
#include "progress/bonus.h"
#include "progress/levels.h"
#include "progress/progress.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using K = BonusKind;

// Only the fields every hit needs are set here; the animal's name, speed, predator flag and charge
// range stay at their defaults until a test fills them in. The kill flag is off unless asked for,
// so a plain hit is a wound.
BonusShot hit(float distance, std::string species = "boar", bool killed = false) {
    BonusShot s;
    s.hit = true;
    s.killed = killed;
    s.distance = distance;
    s.species = std::move(species);
    return s;
}
// Relies on a default shot having its hit flag off.
BonusShot miss() { return BonusShot{}; }

// Each row gives one objective to a fresh tracker, feeds it the shots in order, wins at the given
// time and reads the state.
TEST(BonusTracker, EachKindIsMetOrFailedByWhatHappens) {
    struct Case {
        const char* what;
        BonusObjective objective;
        std::vector<BonusShot> shots;
        float secondsUsed;
        BonusState expected;
    };
    // The two stags differ in nothing but the animal's name, so the rows that use them prove that
    // the name decides and not the species.
    BonusShot trophy = hit(50, "stag", true);
    trophy.animal = "Stag2";
    BonusShot otherStag = trophy;
    otherStag.animal = "Stag1";
    BonusShot runner = hit(40, "zebra", true);
    runner.speed = 7;
    BonusShot walker = runner;
    walker.speed = 1.5f;
    // An early stop is judged against the animal's own charge range: 45 m is beyond 28 and meets
    // it, 20 m is inside and fails. The stag below falls at the same 45 m, so distance alone is
    // not enough.
    BonusShot farLion = hit(45, "lion", true);
    farLion.predator = true;
    farLion.chargeRange = 28;
    BonusShot closeLion = farLion;
    closeLion.distance = 20;
    BonusShot farStagKill = hit(45, "stag", true);  // not a predator
    // Limits are inclusive: a long shot of 80 is met at 80 and not at 79.9, and a par of 30 is met
    // at 30 and failed at 30.5.
    const Case cases[] = {
        {"the trophy killed", {K::Trophy, 0, "stag", "Stag2"}, {trophy}, 30, BonusState::Met},
        {"another of its kind killed", {K::Trophy, 0, "stag", "Stag2"}, {otherStag}, 30, BonusState::Failed},
        {"the trophy only wounded", {K::Trophy, 0, "stag", "Stag2"}, {hit(50, "stag")}, 30, BonusState::Failed},
        {"a hit at the distance", {K::LongShot, 80}, {hit(79), hit(80)}, 30, BonusState::Met},
        {"only nearer hits", {K::LongShot, 80}, {hit(79.9f)}, 30, BonusState::Failed},
        {"a miss beyond it", {K::LongShot, 80}, {[] { BonusShot s = miss(); s.distance = 200; return s; }()}, 30, BonusState::Failed},
        {"the spared kind never hit", {K::Spare, 0, "zebra", "", "", 0, 75, 50}, {hit(30, "boar"), miss()}, 30, BonusState::Met},
        {"the spared kind hit", {K::Spare, 0, "zebra", "", "", 0, 75, 50}, {hit(30, "zebra")}, 30, BonusState::Failed},
        {"a running animal killed", {K::RunningTarget, 4}, {runner}, 30, BonusState::Met},
        {"a walking one killed", {K::RunningTarget, 4}, {walker}, 30, BonusState::Failed},
        {"won within par", {K::UnderPar, 30}, {}, 30, BonusState::Met},
        {"won after par", {K::UnderPar, 30}, {}, 30.5f, BonusState::Failed},
        {"every shot hit", {K::NoMiss}, {hit(20), hit(20)}, 30, BonusState::Met},
        {"one miss", {K::NoMiss}, {hit(20), miss(), hit(20)}, 30, BonusState::Failed},
        {"a predator dropped beyond its range", {K::EarlyStop}, {farLion}, 30, BonusState::Met},
        {"a predator dropped inside its range", {K::EarlyStop}, {closeLion}, 30, BonusState::Failed},
        {"prey dropped far off", {K::EarlyStop}, {farStagKill}, 30, BonusState::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BonusObjective objectives[] = {c.objective};
        BonusTracker t(objectives);
        for (const BonusShot& s : c.shots) t.shot(s);
        t.won(c.secondsUsed);
        EXPECT_EQ(t.state(0), c.expected);
        // Nothing after the win changes it.
        t.shot(miss());
        // If the tracker still listened, the miss would break the met no-miss row, while this stag
        // and the lion after it would meet trophy and early-stop rows that are expected to stay
        // failed.
        t.shot(trophy);
        t.shot(farLion);
        EXPECT_EQ(t.state(0), c.expected);
    }
}

// A long shot is settled by the shot itself. No-miss and par can be lost during the hunt but are
// met only when it is won.
TEST(BonusTracker, DeedsAreMetAtOnceAndHoldsOnlyAtTheWin) {
    const BonusObjective objectives[] = {{K::LongShot, 60}, {K::NoMiss}, {K::UnderPar, 20}};
    BonusTracker t(objectives);
    // Reading the flag clears it: a new tracker reports a change once, then nothing until a state
    // moves. An extra call in between would swallow the next report.
    EXPECT_TRUE(t.changed());
    EXPECT_FALSE(t.changed());
    t.shot(hit(65));
    EXPECT_EQ(t.state(0), BonusState::Met);
    EXPECT_EQ(t.state(1), BonusState::Open);  // no miss yet, but the hunt is not over
    EXPECT_TRUE(t.changed());
    t.elapsed(20.5f);
    EXPECT_EQ(t.state(2), BonusState::Failed);  // the par is gone before the win
    // The win closes what is still open: no-miss becomes met, while the long shot stays met and
    // the lost par stays failed, which makes two.
    t.won(25);
    EXPECT_EQ(t.state(1), BonusState::Met);
    EXPECT_EQ(t.metCount(), 2);
}

// The payout adds the cash of met objectives not yet marked as earned, takes off the penalties and
// stops at zero. The flags passed in follow the order of the objectives.
TEST(BonusTracker, PaysEachObjectiveOnceAndPenaltiesComeOffTheHuntsBonusOnly) {
    const BonusObjective objectives[] = {{K::Spare, 0, "zebra", "", "", 0, 75, 50}, {K::LongShot, 60, "", "", "", 0, 100}};
    BonusTracker t(objectives);
    t.shot(hit(70, "zebra"));
    // The second zebra costs another 50 although the spare has already failed, so penalties reach
    // 2 x 50 = 100. The long shot, met by both hits, still pays its 100 once.
    t.shot(hit(70, "zebra"));
    t.won(10);
    EXPECT_EQ(t.penalties(), 100);
    EXPECT_EQ(t.state(0), BonusState::Failed);
    EXPECT_EQ(t.payout({false, false}), 0);  // 100 earned, 100 off, never below nothing

    BonusTracker clean(objectives);
    clean.shot(hit(70, "boar"));
    clean.won(10);
    // With no zebra hit the spare holds until the win and pays too: 75 + 100.
    EXPECT_EQ(clean.payout({false, false}), 175);
    EXPECT_EQ(clean.payout({true, false}), 100);  // the spare was earned in an earlier hunt
    EXPECT_EQ(clean.payout({true, true}), 0);
}

// The folder name carries the process id and the test name, so tests running side by side do not
// share a file. No store is opened here, because one test must write its file before opening it.
class BonusSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-bonus-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
        log.setEchoToStderr(false);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
    Log log;
};

TEST_F(BonusSaveTest, AWonHuntKeepsItsObjectivesAndCashInOneSave) {
    Prefs prefs(log);
    prefs.open(file);
    prefs.setInt(kCashKey, 300);
    prefs.setInt(kLevelAtKey, 5);
    prefs.save();
    // The steps below count on this level listing its trophy first and its long shot second. The
    // size is asserted so that a shorter table ends the test before it is indexed.
    const auto objectives = bonusesOf("2");
    ASSERT_EQ(objectives.size(), 2u);
    BonusTracker t(objectives);
    t.shot(hit(objectives[1].value + 1, "boar"));  // the long shot; the trophy not taken
    t.won(50);
    const std::int32_t paid = keepBonuses(prefs, "2", t);
    EXPECT_EQ(paid, objectives[1].cash);
    EXPECT_FALSE(prefs.dirty());  // written, all of it, in that one save
    Prefs disk(log);
    disk.open(file);
    EXPECT_EQ(cash(disk), 300 + objectives[1].cash);
    EXPECT_EQ(levelAt(disk), 5);
    EXPECT_FALSE(bonusEarned(disk, "2", 0));
    EXPECT_TRUE(bonusEarned(disk, "2", 1));
    // Not a count, since one objective was met: the second one alone gives 2.
    EXPECT_EQ(disk.getInt(kLastBonusMetKey, 0), 2);
    EXPECT_EQ(disk.getInt(kLastBonusCashKey, 0), objectives[1].cash);
    EXPECT_EQ(bonusStarsEarned(disk), 1);

    // The same objective met again pays nothing, and nothing paid leaves the balance alone.
    BonusTracker again(objectives);
    // The store already marks this objective as earned, so meeting it in a new tracker adds no
    // cash.
    again.shot(hit(objectives[1].value + 1, "boar"));
    again.won(50);
    EXPECT_EQ(keepBonuses(prefs, "2", again), 0);
    EXPECT_EQ(cash(prefs), 300 + objectives[1].cash);
}

TEST_F(BonusSaveTest, ADamagedEntryAndASaveFromBeforeLoseNothingElse) {
    // A save of the last version: progress, stars, the shop; no bonus keys at all.
    std::ofstream(file) << R"({"version": 1, "ints": {"prefcash": 820, "levelAt": 9, "CurrentL": 1, "stars.3": 2,
        "gun.owned.lever": 1, "gun.carried": 1, "hunt.level": 2, "hunt.shots": 4}})";
    {
        Prefs old(log);
        old.open(file);
        // Missing bonus keys read as not earned, and the older entries beside them still load.
        EXPECT_EQ(bonusStarsEarned(old), 0);
        EXPECT_EQ(cash(old), 820);
        EXPECT_EQ(levelAt(old), 9);
        EXPECT_EQ(old.getInt("stars.3", 0), 2);
    }
    std::ofstream(file) << R"({"version": 1, "ints": {"prefcash": 820, "levelAt": 9, "bonus.2.1": 7, "bonus.2.2": 1,
        "bonus.3.1": "yes", "bonus.3.2": 1}})";
    Prefs prefs(log);
    prefs.open(file);
    // Keys number objectives from 1 while the call counts from 0, so this reads bonus.2.1. Just
    // the value 1 counts as earned; the 7 and the text do not, which leaves two stars of four
    // entries.
    EXPECT_FALSE(bonusEarned(prefs, "2", 0));  // 7: not a bonus star, and not lost either
    EXPECT_TRUE(bonusEarned(prefs, "2", 1));
    EXPECT_FALSE(bonusEarned(prefs, "3", 0));
    EXPECT_TRUE(bonusEarned(prefs, "3", 1));
    EXPECT_EQ(bonusStarsEarned(prefs), 2);
    EXPECT_EQ(cash(prefs), 820);
    // Met in a hunt, the damaged one is paid and put right.
    BonusTracker t(bonusesOf("2"));
    // The name comes from the table so that the right stag falls. The level's other objective is
    // already marked as earned, so the payment can be the trophy's cash alone.
    BonusShot trophy = hit(40, "stag", true);
    trophy.animal = std::string(bonusesOf("2")[0].animal);
    t.shot(trophy);
    t.won(20);
    EXPECT_EQ(keepBonuses(prefs, "2", t), bonusesOf("2")[0].cash);
    EXPECT_TRUE(bonusEarned(prefs, "2", 0));
}

TEST(BonusTable, EveryLevelHasOneOrTwoAndNoTwoLevelsTheSamePair) {
    // Kinds are kept as a multiset so that the same pair in another order still counts as a
    // repeat; the insert below then reports false.
    std::set<std::multiset<int>> pairs;
    for (const LevelInfo& level : levels()) {
        SCOPED_TRACE(std::string(level.id));
        const auto objectives = bonusesOf(level.id);
        ASSERT_GE(objectives.size(), 1u);
        ASSERT_LE(objectives.size(), 2u);
        std::multiset<int> kinds;
        for (const BonusObjective& o : objectives) {
            kinds.insert(int(o.kind));
            EXPECT_GT(o.cash, 0);
            EXPECT_FALSE(bonusGoal(o).empty());
        }
        if (objectives.size() == 2) {
            EXPECT_NE(objectives[0].kind, objectives[1].kind);
        }
        EXPECT_TRUE(pairs.insert(kinds).second) << "the same objectives as another level";
    }
    // Must move with the table whenever an objective is added or removed.
    EXPECT_EQ(bonusStarsTotal(), 31);
}

}  // namespace
}  // namespace ws
