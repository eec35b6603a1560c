// The help screen: reached from the main menu and the pause panel, the controls of the device
// in use with the inputs bound now, and the animal guide with a picture of each animal.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/actions.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"
#include "hunter/help.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Two scenes are loaded one after the other in the same World, the menu and then a level, because
// the help panel sits at a different path in each. Every click is followed by a frame before its
// effect is checked.
TEST(HelpScreen, OpensFromTheMenuAndThePausePanelAndEscapeClosesItFirst) {
    World w;
    w.loadShipped("Main Menu");
    w.frames(2);
    EXPECT_FALSE(w.object("HelpCanvas/HelpPanel").activeSelf());
    w.get<Button>("Canvas/Help").click();
    w.frames(1);
    EXPECT_TRUE(w.object("HelpCanvas/HelpPanel").activeSelf());

    w.loadShipped("1Level");
    w.frames(2);
    w.get<Button>("Hunter/HUD/PauseButton").click();
    w.frames(1);
    w.get<Button>("Hunter/HUD/PausePanel/Help").click();
    w.frames(1);
    ASSERT_TRUE(w.object("Hunter/HUD/SettingsLayer/HelpPanel").activeSelf());
    // Escape is held for one frame and released for the next, so it counts as a single press. That
    // press may close only the help panel. If it also reached the pause panel beneath, the last
    // check would fail.
    w.engine().input().setKey(Key::Escape, true);
    w.frames(1);
    w.engine().input().setKey(Key::Escape, false);
    w.frames(1);
    EXPECT_FALSE(w.object("Hunter/HUD/SettingsLayer/HelpPanel").activeSelf());
    EXPECT_TRUE(w.object("Hunter/HUD/PausePanel").activeSelf()) << "one step back: still paused";
}

TEST(HelpScreen, TheControlsOfTheDeviceInUseWithWhatIsBoundNow) {
    World w;
    // A reference to the engine's own action map, so the text expected below is derived from the
    // current bindings and not written out here.
    const ActionMap& actions = w.engine().actions();
    // Each row pairs a phrase that must appear in the device's inputs with one that belongs to
    // another device, so a mix-up between devices fails in both directions.
    struct Case {
        HelpScreen::Device device;
        const char* has;
        const char* hasNot;
    } cases[] = {{HelpScreen::Device::Touch, "hold FIRE", "W A S D"},
                 {HelpScreen::Device::KeyboardAndMouse, "W A S D", "hold FIRE"},
                 {HelpScreen::Device::Pad, "left stick", "W A S D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.has);
        std::string names, inputs;
        HelpScreen::controlsFor(c.device, actions, names, inputs);
        // Names and inputs come back as two separate strings whose rows match by position. Equal
        // newline counts keep them level; one extra line in either would shift each later input
        // against the wrong name.
        EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), std::count(inputs.begin(), inputs.end(), '\n')) << "a line each";
        EXPECT_NE(inputs.find(c.has), std::string::npos) << inputs;
        EXPECT_EQ(inputs.find(c.hasNot), std::string::npos) << inputs;
        // Touch is left out because its inputs are fixed wording, which the translation test below
        // looks up whole.
        if (c.device != HelpScreen::Device::Touch)
            EXPECT_NE(inputs.find(actions.describe(actions.find("Reload"))), std::string::npos) << "the bound inputs: " << inputs;
    }
}

// NEXT walks the ten animals and comes round again; each has its words and its picture, which
// is drawn only while the guide shows.
TEST(HelpScreen, TheAnimalGuideShowsEachAnimalWithItsPicture) {
    World w;
    w.loadShipped("Main Menu");
    w.frames(2);
    w.get<Button>("Canvas/Help").click();
    w.frames(1);
    auto& help = w.get<HelpScreen>("HelpCanvas/HelpPanel");
    // Finds the portrait camera by the name of its target texture, and searches again on each call
    // so that no pointer is kept across frames. It gives null when there is none, hence the null
    // checks before it is first used.
    auto studio = [&]() -> Camera* {
        for (Camera* c : w.scene().allComponentsOf<Camera>())
            if (c->targetTexture == "portrait:help") return c;
        return nullptr;
    };
    ASSERT_NE(studio(), nullptr);
    EXPECT_FALSE(studio()->enabled()) << "the controls page shows first";
    help.ShowAnimals();
    w.frames(1);
    EXPECT_TRUE(w.object("HelpCanvas/HelpPanel/Animals").activeSelf());
    EXPECT_FALSE(w.object("HelpCanvas/HelpPanel/Controls").activeSelf());
    std::set<std::string> names;
    for (std::size_t i = 0; i < animalGuides().size(); ++i) {
        // The name is read before stepping on, so the animal shown first is counted too. With ten
        // guides the loop records ten names and takes ten steps, which ends on the first animal
        // again.
        names.insert(w.get<Text>("HelpCanvas/HelpPanel/Animals/Name").text);
        EXPECT_FALSE(w.get<Text>("HelpCanvas/HelpPanel/Animals/Aim").text.empty());
        ASSERT_NE(studio(), nullptr);
        EXPECT_TRUE(studio()->enabled());
        help.NextAnimal();
        w.frames(1);
    }
    // A set drops duplicates, so this also proves that no two animals showed the same name: one
    // repeat would leave 9.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(w.get<Text>("HelpCanvas/HelpPanel/Animals/Name").text, "BOAR") << "round again";
    // One step back from the first animal must wrap to the last.
    help.PreviousAnimal();
    w.frames(1);
    EXPECT_EQ(w.get<Text>("HelpCanvas/HelpPanel/Animals/Name").text, "FOX");
    w.object("HelpCanvas/HelpPanel").setActive(false);
    w.frames(1);
    EXPECT_FALSE(studio()->enabled()) << "closed, it costs no drawing";
}

// What the help says is in every shipped language, part by part.
TEST(HelpScreen, EveryTextIsTranslated) {
    // No scene is loaded: the World only supplies the content folder and the action map.
    World w;
    for (const char* language : {"de", "es", "fr"}) {
        SCOPED_TRACE(language);
        Catalogue catalogue;
        std::string error;
        // Stops the test at a catalogue that cannot be read, since each lookup after it would fail
        // for that reason alone.
        ASSERT_TRUE(catalogue.load(w.engine().config().contentDir / "locale" / (std::string(language) + ".po"), error)) << error;
        for (const AnimalGuide& g : animalGuides())
            for (std::string_view text : {g.role, g.warns, g.aim}) EXPECT_TRUE(catalogue.translates(text)) << text;
        for (auto device : {HelpScreen::Device::Touch, HelpScreen::Device::KeyboardAndMouse, HelpScreen::Device::Pad}) {
            std::string names, inputs;
            HelpScreen::controlsFor(device, w.engine().actions(), names, inputs);
            EXPECT_TRUE(catalogue.translates(names)) << names;
            // Only the touch inputs are looked up whole, as the text for the other devices
            // contains bound inputs.
            if (device == HelpScreen::Device::Touch) EXPECT_TRUE(catalogue.translates(inputs)) << inputs;
        }
    }
}

}  // namespace
}  // namespace ws
