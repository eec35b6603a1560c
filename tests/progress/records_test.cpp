// Records over all hunts: the free hunt's scoring and best score per world, which worlds are
// open to it, the counts (and a damaged or overflowing one), achievements, and an old save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/save/prefs.h"
#include "progress/arsenal.h"
#include "progress/bonus.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"
#include "progress/progress.h"
#include "progress/records.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

// Unlike a bare folder, the store is already open on an empty one when a test begins, so each test
// starts from first-launch values.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-records-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
        log.setEchoToStderr(false);
        prefs.open(file);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Reads through a second store, so it sees what was saved and not what is merely set in
    // memory. The fallback of -1 tells a missing key from a stored 0.
    std::int32_t onDisk(std::string_view key) {
        Log other;
        other.setEchoToStderr(false);
        Prefs reread(other);
        reread.open(file);
        return reread.getInt(key, -1);
    }
    fs::path dir, file;
    // Must stay declared before the store, which is built from it: members are constructed in this
    // order and destroyed in reverse.
    Log log;
    Prefs prefs{log};
};

TEST(FreeHuntScore, SpeciesDistanceAndACleanKillEachCount) {
    struct Case {
        const char* species;
        float distance;
        bool clean;
        int score;
    };
    // Distance counts smoothly and not in whole steps of 10 m: 45 m is 25 beyond 20, a factor of
    // 1.25. The stag's 337.5 is rounded up to 338.
    const Case cases[] = {
        {"boar", 10, false, 100},      // no more for closer than 20 m
        {"boar", 20, false, 100},
        {"boar", 120, false, 200},     // a tenth more each 10 m beyond 20 m
        {"boar", 120, true, 300},      // half again for one hit that killed
        {"elephant", 45, false, 500},
        {"stag", 70, true, 338},       // 150 x 1.5 x 1.5
        {"unicorn", 20, false, 100},   // a kind without points of its own counts as boar
    };
    for (const Case& c : cases) EXPECT_EQ(killScore(c.species, c.distance, c.clean), c.score) << c.species << " " << c.distance;
    EXPECT_GT(speciesPoints("lion"), speciesPoints("zebra"));
}

// Only a strictly higher score is kept and reported as true. An equal 420 is refused, and so is 0
// when there is no best yet.
TEST_F(RecordsTest, TheBestScoreOfEachWorldOnlyRisesAndIsSavedAtOnce) {
    EXPECT_FALSE(keepFreeBest(prefs, "6", 0));
    EXPECT_TRUE(keepFreeBest(prefs, "6", 420));
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(onDisk(freeBestKey("6")), 420);
    EXPECT_FALSE(keepFreeBest(prefs, "6", 300));
    EXPECT_FALSE(keepFreeBest(prefs, "6", 420));
    EXPECT_EQ(freeBest(prefs, "6"), 420);
    EXPECT_EQ(freeBest(prefs, "7"), 0);  // each world its own
    prefs.setInt(freeBestKey("7"), -5);  // damaged: as none
    EXPECT_EQ(freeBest(prefs, "7"), 0);
    EXPECT_TRUE(keepFreeBest(prefs, "7", 10));
}

TEST_F(RecordsTest, AWorldIsOpenToAFreeHuntWhenItsLevelIsOpen) {
    // Captures the store by reference, so each call sees the progress set just before it. A
    // numbered level opens one above its own number, 7 for level 6, while C1 ignores that count
    // and waits for the chapter's own key.
    auto open = [&](std::string_view id) { return worldOpen(prefs, level(id)); };
    EXPECT_TRUE(open("1"));
    EXPECT_FALSE(open("2"));
    EXPECT_FALSE(open("C1"));
    prefs.setInt(kLevelAtKey, 7);
    EXPECT_TRUE(open("6"));
    EXPECT_FALSE(open("7"));
    EXPECT_FALSE(open("C1"));
    prefs.setInt(kChapterCKey, 11);
    EXPECT_TRUE(open("C1"));
    prefs.setInt(kLevelAtKey, 16);
    EXPECT_TRUE(open("15"));
}

TEST_F(RecordsTest, ShotsHitsKillsAndTimeAddUpAndADamagedCountIsNothing) {
    // The last argument names the species killed; left empty, the shot is a miss or a wound and
    // adds no kill.
    countShot(prefs, false, 300, "");
    countShot(prefs, true, 41.6f, "");
    countShot(prefs, true, 88.2f, "stag");
    countShot(prefs, true, 12, "stag");
    countSeconds(prefs, 75);
    Records r = records(prefs);
    EXPECT_EQ(r.shots, 4);
    EXPECT_EQ(r.hits, 3);
    EXPECT_EQ(r.accuracyPercent(), 75);
    EXPECT_EQ(r.longest, 88);  // a miss's distance is no shot's length
    EXPECT_EQ(r.seconds, 75);
    EXPECT_EQ(killsOf(prefs, "stag"), 2);
    EXPECT_EQ(killsOf(prefs, "boar"), 0);

    // The negative count reads as 0 and the hits are then held to that 0, so accuracy has to
    // answer 0 without dividing by the shots.
    prefs.setInt("rec.shots", -40);
    prefs.setInt("rec.hits", 90);  // more hits than shots: no more than the shots
    r = records(prefs);
    EXPECT_EQ(r.shots, 0);
    EXPECT_EQ(r.hits, 0);
    EXPECT_EQ(r.accuracyPercent(), 0);
    prefs.setInt("rec.seconds", INT32_MAX - 5);
    countSeconds(prefs, 60);
    EXPECT_EQ(records(prefs).seconds, INT32_MAX);  // stays at the top rather than wrapping
}

// Each call returns how many achievements it newly marked, not how many are held.
TEST_F(RecordsTest, AchievementsAreMarkedOnceWhenTheirRecordsAreReached) {
    auto got = [&](std::string_view id) {
        for (const Achievement& a : achievements())
            if (a.id == id) return earned(prefs, a);
        // An unknown id fails the test outright; otherwise a renamed achievement would pass the
        // checks that expect false.
        ADD_FAILURE() << "no achievement " << id;
        return false;
    };
    EXPECT_EQ(awardAchievements(prefs), 0);
    // One kill at 160 m reaches two achievements together, the first kill and the long-range one.
    countShot(prefs, true, 160, "lion");
    EXPECT_EQ(awardAchievements(prefs), 2);
    EXPECT_TRUE(got("first_kill"));
    EXPECT_TRUE(got("marksman"));
    EXPECT_FALSE(got("predators"));
    EXPECT_EQ(awardAchievements(prefs), 0);  // once
    // These six join the lion counted above; the predators achievement was still out of reach with
    // the lion alone.
    for (std::string_view s : {"bear", "elephant", "wolf", "croc", "rhino", "fox"}) countShot(prefs, true, 20, s);
    for (const WeaponInfo& w : weapons()) prefs.setInt(ownedKey(w), 1);
    for (const LevelInfo& l : levels()) keepBestStars(prefs, l.id, 1);
    prefs.setInt(freeBestKey("3"), 1000);
    EXPECT_EQ(awardAchievements(prefs), 4);  // predators, gunsmith, campaign, free hunt
    EXPECT_TRUE(got("predators"));
    EXPECT_TRUE(got("gunsmith"));
    EXPECT_TRUE(got("campaign"));
    EXPECT_TRUE(got("free_hunt"));
    EXPECT_FALSE(got("trophies"));
    for (const LevelBonuses& l : levelBonuses())
        for (std::size_t i = 0; i < l.objectives.size(); ++i) prefs.setInt(bonusKey(l.levelId, int(i)), 1);
    EXPECT_EQ(awardAchievements(prefs), 2);  // trophies, bonus stars
    // A mark other than 1 reads as not earned. The kills behind it are still on record, so the
    // next call marks it again and returns 1.
    prefs.setInt(achievementKey(achievements()[0]), 3);  // damaged: not earned, and earned again
    EXPECT_EQ(awardAchievements(prefs), 1);
}

TEST_F(RecordsTest, ASaveFromBeforeTheRecordsReadsAsNothingDoneAndKeepsItsProgress) {
    std::ofstream(file) << R"({"version": 1, "ints": {"prefcash": 650, "levelAt": 8, "stars.2": 3, "stars.5": 1,
        "gun.owned.lever": 1, "hunt.level": 4}})";
    // A new store is needed because the fixture's own was opened before this file was written.
    Prefs old(log);
    old.open(file);
    EXPECT_EQ(records(old).shots, 0);
    EXPECT_EQ(freeBest(old, "2"), 0);
    EXPECT_EQ(campaignStars(old), 4);
    EXPECT_EQ(campaignStarsTotal(), 48);
    // Stars on two levels and one bought rifle fall short of the campaign and gunsmith
    // achievements, so an old save is awarded nothing on loading.
    EXPECT_EQ(awardAchievements(old), 0);
    EXPECT_EQ(cash(old), 650);
    EXPECT_EQ(levelAt(old), 8);
    EXPECT_TRUE(worldOpen(old, level("7")));
}

}  // namespace
}  // namespace ws
