// Saved progress, the level catalogue and the stars of a won hunt.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"
#include "progress/progress.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

TEST(Progress, FirstLaunchDefaultsAndTheLockRule) {
    World w;
    Prefs& prefs = w.engine().prefs();
    EXPECT_EQ(levelAt(prefs), 2);
    EXPECT_EQ(chapterCAt(prefs), 1);
    EXPECT_EQ(cash(prefs), 0);
    EXPECT_TRUE(levelOpen(0, levelAt(prefs)));
    EXPECT_FALSE(levelOpen(1, levelAt(prefs)));
    EXPECT_FALSE(levelOpen(0, chapterCAt(prefs)));
    EXPECT_TRUE(levelOpen(14, 16));
    EXPECT_TRUE(levelOpen(14, 17));
    EXPECT_FALSE(levelOpen(15, 16));
    unlockChapterC(prefs, 11);
    unlockChapterC(prefs, 5);
    EXPECT_EQ(chapterCAt(prefs), 11);
    prefs.deleteAll();
    EXPECT_EQ(levelAt(prefs), 2);
}

TEST(Catalogue, OutcomeSceneNamesFollowTheLevel) {
    EXPECT_EQ(level("1").levelComplete, "LevelComplete");
    EXPECT_EQ(level("1").timeOver, "TimeOver");
    EXPECT_EQ(level("2").levelComplete, "LevelCompleteL2");
    EXPECT_EQ(level("C1").timeOver, "TimeOverLC1");
    EXPECT_EQ(level("10").nextScene, "LevelC1");
    for (const LevelInfo& l : levels())
        if (l.id != "C1") {
            EXPECT_EQ(l.unlockValue, std::stoi(std::string(l.id)) + 2) << l.id;
        }
}

TEST(HuntRecord, StarsAreTheLowestOfTimeAccuracyAndCleanKillsAndNeverGoDown) {
    struct Case {
        int left, limit, shots, hits, clean;
        StarGrades grades;
    };
    const Case cases[] = {
        {40, 100, 4, 3, 3, {3, 3, 3}},   // each at the edge of three stars
        {39, 100, 4, 4, 4, {2, 3, 3}},   // the clock alone holds it to two
        {25, 100, 2, 1, 1, {2, 2, 3}},
        {24, 100, 4, 4, 4, {1, 3, 3}},
        {90, 100, 3, 1, 1, {3, 1, 3}},
        {90, 100, 4, 4, 2, {3, 3, 2}},   // every shot hit, but two only wounded
        {90, 100, 3, 3, 1, {3, 3, 1}},   // a leg, a body hit, then the lungs
        {90, 100, 2, 2, 0, {3, 3, 1}},   // finished off with a body hit
        {10, 0, 2, 2, 2, {3, 3, 3}},     // no clock to beat
        {10, 0, 0, 0, 0, {3, 1, 3}},
        {90, 100, 2, 2, -1, {3, 3, 3}},  // saved before clean kills were counted: not judged on them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " of " << c.limit << " s, " << c.hits << "/" << c.shots << ", clean " << c.clean);
        HuntFigures f;
        f.timeLeft = c.left, f.timeLimit = c.limit, f.shots = c.shots, f.hits = c.hits, f.cleanKills = c.clean;
        const StarGrades g = gradesFor(f);
        EXPECT_EQ(g.time, c.grades.time);
        EXPECT_EQ(g.accuracy, c.grades.accuracy);
        EXPECT_EQ(g.clean, c.grades.clean);
        EXPECT_EQ(starsFor(f), std::min({c.grades.time, c.grades.accuracy, c.grades.clean}));
    }
    World w;
    Prefs& prefs = w.engine().prefs();
    HuntFigures good{4, 4, 80, 60, 100, 3, 4}, poor{9, 3, 30, 5, 100, 1, 1};
    recordHunt(prefs, "C1", good);
    keepBestStars(prefs, "C1", good.stars);
    recordHunt(prefs, "C1", poor);
    keepBestStars(prefs, "C1", poor.stars);
    EXPECT_EQ(bestStars(prefs, "C1"), 3);
    bool found = false;
    EXPECT_EQ(lastHunt(prefs, "C1", found).shots, 9);  // the summary shows the hunt just won
    EXPECT_TRUE(found);
    EXPECT_EQ(lastHunt(prefs, "C1", found).cleanKills, 1);
    lastHunt(prefs, "6", found);
    EXPECT_FALSE(found);
    // Hand-edited nonsense is held to what it can mean.
    prefs.setInt(starsKey("6"), 99);
    EXPECT_EQ(bestStars(prefs, "6"), 3);
    prefs.setInt("hunt.hits", 50);
    EXPECT_EQ(lastHunt(prefs, "C1", found).hits, 9);
    prefs.setInt("hunt.clean", 40);
    EXPECT_EQ(lastHunt(prefs, "C1", found).cleanKills, 9);
    // A save from before clean kills were counted keeps its stars and is not judged on them.
    prefs.deleteKey("hunt.clean");
    EXPECT_EQ(lastHunt(prefs, "C1", found).cleanKills, -1);
}

}  // namespace
}  // namespace ws
