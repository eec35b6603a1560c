// The menu's records page and free hunt starter on the shipped main menu: the figures of the
// save, the achievements bright or locked, only open worlds offered, and a free hunt started
// for the chosen one (and forgotten when the menu opens again).
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/ui/ui.h"
#include "menu/records_page.h"
#include "progress/levels.h"
#include "progress/progress.h"
#include "progress/records.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

TEST(RecordsPage, ShowsTheSavedFiguresAndLocksWhatIsNotEarned) {
    World w;
    Prefs& prefs = w.engine().prefs();
    countShot(prefs, true, 162, "stag");
    countShot(prefs, false, 0, "");
    countSeconds(prefs, 600);
    prefs.setInt(freeBestKey("1"), 740);
    w.loadShipped("Main Menu");
    w.frames(2);
    EXPECT_FALSE(w.object("RecordsCanvas/Records").activeSelf());
    w.get<Button>("Canvas/Records").click();
    w.frames(2);
    ASSERT_TRUE(w.object("RecordsCanvas/Records").activeSelf());
    const std::string values = w.get<Text>("RecordsCanvas/Records/Values").text;
    EXPECT_EQ(values.substr(0, values.find("\n", values.find("\n", values.find("\n", values.find("\n") + 1) + 1) + 1)), "2\n1\n50%\n162");
    EXPECT_NE(w.get<Text>("RecordsCanvas/Records/Kills").text.find("\n0\n1\n"), std::string::npos);  // no boar, one stag
    EXPECT_EQ(w.get<Text>("RecordsCanvas/Records/Worlds").text, "FREE HUNT BEST\nLEVEL 1  FIRST HUNT");
    EXPECT_EQ(w.get<Text>("RecordsCanvas/Records/Bests").text, "\n740");
    // The first kill and the long shot are earned as the page opens; the rest wait behind locks.
    EXPECT_EQ(w.get<RecordsPage>("RecordsCanvas/Records").earnedCount, 2);
    EXPECT_FALSE(w.object("RecordsCanvas/Records/Badges/Badge0/Lock").activeSelf());
    EXPECT_TRUE(w.object("RecordsCanvas/Records/Badges/Badge2/Lock").activeSelf());
    EXPECT_EQ(w.get<Text>("RecordsCanvas/Records/Badges/Badge1/Name").text, "MARKSMAN");
}

TEST(FreeHuntMenu, OffersTheOpenWorldsAndStartsTheChosenOne) {
    World w;
    w.engine().prefs().setInt(kLevelAtKey, 4);  // levels 1 to 3
    w.engine().prefs().setInt(kFreeHuntKey, 9);  // left over from a hunt that did not come back
    w.loadShipped("Main Menu");
    w.frames(2);
    EXPECT_FALSE(w.engine().prefs().hasKey(kFreeHuntKey));
    w.get<Button>("Canvas/Records").click();
    w.frames(1);
    w.get<Button>("RecordsCanvas/Records/FreeHunt").click();  // the free hunt is started from the records
    w.frames(2);
    auto& menu = w.get<FreeHuntMenu>("RecordsCanvas/FreeHunt");
    EXPECT_EQ(w.get<Text>("RecordsCanvas/FreeHunt/World").text, "LEVEL 1  FIRST HUNT");
    menu.Previous();
    EXPECT_EQ(w.get<Text>("RecordsCanvas/FreeHunt/World").text, "LEVEL 3  RHINO RIDGE");  // round to the last open one
    menu.Next();
    menu.Next();
    EXPECT_EQ(w.get<Text>("RecordsCanvas/FreeHunt/World").text, "LEVEL 2  BIRCH HILLS");
    EXPECT_EQ(w.get<Text>("RecordsCanvas/FreeHunt/Best").text, "BEST 0");
    w.get<Button>("RecordsCanvas/FreeHunt/Start").click();
    w.frames(3);
    EXPECT_EQ(w.sceneName(), "2Level");
    EXPECT_EQ(w.engine().prefs().getInt(kFreeHuntKey, 0), catalogueIndexOf("2") + 1);
}

}  // namespace
}  // namespace ws
