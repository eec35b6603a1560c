// The achievement notice on the shipped scenes: it names what was just earned with its
// picture, one at a time, for a few real seconds, with a chime whose caption shows for a player
// who cannot hear it; in play after a shot, over a free hunt's result, and on the screen of the
// win that completes the campaign.
#include <gtest/gtest.h>

#include "engine/save/prefs.h"
#include "engine/save/settings.h"
#include "engine/ui/ui.h"
#include "flow/achievement_notice.h"
#include "flow/free_hunt.h"
#include "hunter/buttons.h"
#include "hunter/shot.h"
#include "progress/arsenal.h"
#include "progress/hunt_record.h"
#include "progress/progress.h"
#include "progress/levels.h"
#include "progress/records.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

int indexOf(std::string_view id) {
    const auto all = achievements();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id) return int(i);
    return -1;
}

// The banner's words and the one picture shown under it.
struct Shown {
    std::string name, what;
    int picture = -1;
    int pictures = 0;
};
Shown shownOn(World& w, std::string_view root) {
    const std::string at = std::string(root) + "/AchievementNotice/Banner/Face";
    Shown s;
    s.name = w.get<Text>(at + "/Name").text;
    s.what = w.get<Text>(at + "/What").text;
    int i = 0;
    for (GameObject* p : w.object(at + "/Pictures").children()) {
        if (p->activeSelf()) s.picture = i, ++s.pictures;
        ++i;
    }
    return s;
}

std::string captionLine(World& w, std::string_view lines) {
    if (!w.object(lines).activeSelf()) return "";
    for (GameObject* row : w.object(lines).children())
        if (row->activeSelf()) return row->children().front()->getComponent<Text>()->text;
    return "";
}

TEST(AchievementNotice, AShotThatEarnsTwoShowsThemOneAfterTheOtherWithACaptionedChime) {
    World w;
    std::string error;
    ASSERT_TRUE(w.engine().settings().set("audio.captions", "on", error)) << error;
    w.loadShipped("1Level");
    w.frames(3);
    const std::string banner = "Hunter/HUD/AchievementNotice/Banner";
    EXPECT_FALSE(w.object(banner).activeSelf());
    // What the shot about to break completes: a kill and a hit from 150 m are in the records.
    countShot(w.engine().prefs(), true, 160, "boar");
    w.frames(2);
    EXPECT_FALSE(w.object(banner).activeSelf()) << "nothing looks until a shot or the screen asks";

    auto& fire = *w.object("Hunter/HUD/FireButton").getComponent<FixedButton>();
    fire.Pressed = true;
    const int before = w.scene().allComponentsOf<GunHit>().front()->lastShot().serial;
    for (int i = 0; i < 120 && w.scene().allComponentsOf<GunHit>().front()->lastShot().serial == before; ++i) w.frames(1);
    fire.Pressed = false;
    w.frames(1);
    ASSERT_TRUE(w.object(banner).activeSelf());
    auto& notice = w.get<AchievementNotice>("Hunter/HUD/AchievementNotice");
    EXPECT_EQ(notice.waiting, 1);
    Shown s = shownOn(w, "Hunter/HUD");
    EXPECT_EQ(s.name, "FIRST BLOOD");
    EXPECT_EQ(s.what, "YOUR FIRST KILL");
    EXPECT_EQ(s.picture, indexOf("first_kill"));
    EXPECT_EQ(s.pictures, 1);
    EXPECT_TRUE(earned(w.engine().prefs(), achievements()[std::size_t(indexOf("first_kill"))]));
    EXPECT_EQ(captionLine(w, "Hunter/HUD/Captions"), "achievement chime");

    w.seconds(notice.showSeconds + 0.1f);
    ASSERT_TRUE(w.object(banner).activeSelf());
    s = shownOn(w, "Hunter/HUD");
    EXPECT_EQ(s.name, "MARKSMAN");
    EXPECT_EQ(s.picture, indexOf("marksman"));
    EXPECT_EQ(notice.waiting, 0);
    w.seconds(notice.showSeconds + 0.1f);
    EXPECT_FALSE(w.object(banner).activeSelf());
    EXPECT_EQ(notice.shown, -1);

    // Earned once: the next shot shows nothing.
    fire.Pressed = true;
    w.seconds(3);
    fire.Pressed = false;
    EXPECT_FALSE(w.object(banner).activeSelf());
}

TEST(AchievementNotice, StandsOverTheStillFreeHuntResultForItsRealSeconds) {
    World w;
    w.engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf("6") + 1);
    w.loadShipped("6Level");
    w.frames(3);
    FreeHunt& hunt = w.get<FreeHunt>("Hunter/HUD");
    hunt.score = 1200;
    hunt.timeLeft = 0.01f;
    w.frames(3);
    ASSERT_TRUE(hunt.over);
    ASSERT_EQ(w.engine().timeScale(), 0);
    const std::string banner = "Hunter/HUD/AchievementNotice/Banner";
    ASSERT_TRUE(w.object(banner).activeSelf());
    EXPECT_EQ(shownOn(w, "Hunter/HUD").name, "FREE SPIRIT");
    w.seconds(5);
    EXPECT_FALSE(w.object(banner).activeSelf()) << "its seconds are real ones, though the hunt stands still";
}

TEST(AchievementNotice, TheScreenOfTheWinThatCompletesTheCampaignNamesIt) {
    World w;
    std::string error;
    ASSERT_TRUE(w.engine().settings().set("audio.master", "0", error)) << error;  // sound off: captions by default
    Prefs& prefs = w.engine().prefs();
    for (const LevelInfo& l : levels())
        if (l.id != "C1") keepBestStars(prefs, l.id, 2);
    // The hunt that wins it ends as its screen comes: what it leaves behind is the screen's to tell.
    w.loadShipped("LevelC1");
    w.frames(2);
    recordHunt(prefs, "C1", HuntFigures{6, 5, 120, 40, 200, 3});
    w.loadShipped("LevelCompleteLC1");
    w.frames(2);
    ASSERT_TRUE(w.object("UI/AchievementNotice/Banner").activeSelf());
    EXPECT_EQ(shownOn(w, "UI").name, "CAMPAIGN WON");
    EXPECT_EQ(shownOn(w, "UI").picture, indexOf("campaign"));
    EXPECT_EQ(captionLine(w, "UI/Captions"), "achievement chime");
    EXPECT_EQ(bestStars(prefs, "C1"), 0) << "the stars are still the screen's to keep";
}

TEST(AchievementNotice, TheRifleThatCompletesTheRackNamesItInTheShop) {
    World w;
    Prefs& prefs = w.engine().prefs();
    prefs.setInt(std::string(kCashKey), 2000);
    for (const WeaponInfo& weapon : weapons())
        if (weapon.id != "double") prefs.setInt(ownedKey(weapon), 1);
    w.loadShipped("Main Menu");
    w.frames(2);
    EXPECT_FALSE(w.object("NoticeCanvas/AchievementNotice/Banner").activeSelf());
    invokeBindings(w.engine(), w.get<Button>("Canvas/Guns").onClick);
    invokeBindings(w.engine(), w.get<Button>("ShopCanvas/GunShop/Tab3").onClick);
    invokeBindings(w.engine(), w.get<Button>("ShopCanvas/GunShop/Buy").onClick);
    w.frames(1);
    ASSERT_TRUE(w.object("NoticeCanvas/AchievementNotice/Banner").activeSelf());
    EXPECT_EQ(shownOn(w, "NoticeCanvas").name, "GUNSMITH");
}

}  // namespace
}  // namespace ws
