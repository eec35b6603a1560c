// Saved progress, the level catalogue and the stars of a won hunt.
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

TEST(HuntRecord, StarsComeFromTimeLeftAndAccuracyAndNeverGoDown) {
    struct Case {
        float left, limit;
        int shots, hits, stars;
    };
    const Case cases[] = {
        {50, 100, 4, 4, 3}, {40, 100, 4, 3, 3}, {39, 100, 4, 4, 2}, {50, 100, 4, 2, 2},
        {25, 100, 2, 1, 2}, {24, 100, 4, 4, 1}, {90, 100, 3, 1, 1}, {10, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " of " << c.limit << " s, " << c.hits << "/" << c.shots);
        EXPECT_EQ(starsFor(c.left, c.limit, c.shots, c.hits), c.stars);
    }
    World w;
    Prefs& prefs = w.engine().prefs();
    HuntFigures good{4, 4, 80, 60, 100, 3}, poor{9, 3, 30, 5, 100, 1};
    recordHunt(prefs, "C1", good);
    keepBestStars(prefs, "C1", good.stars);
    recordHunt(prefs, "C1", poor);
    keepBestStars(prefs, "C1", poor.stars);
    EXPECT_EQ(bestStars(prefs, "C1"), 3);
    bool found = false;
    EXPECT_EQ(lastHunt(prefs, "C1", found).shots, 9);  // the summary shows the hunt just won
    EXPECT_TRUE(found);
    lastHunt(prefs, "6", found);
    EXPECT_FALSE(found);
    // Hand-edited nonsense is held to what it can mean.
    prefs.setInt(starsKey("6"), 99);
    EXPECT_EQ(bestStars(prefs, "6"), 3);
    prefs.setInt("hunt.hits", 50);
    EXPECT_EQ(lastHunt(prefs, "C1", found).hits, 9);
}

}  // namespace
}  // namespace ws
