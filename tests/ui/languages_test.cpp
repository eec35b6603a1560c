// The shipped languages on the real game: every text any scene shows has its translation in
// German, Spanish and French, in letters the interface font has; the language follows the
// setting and the system's locale; the labels are drawn translated.
#include <cstdlib>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/platform.h"
#include "engine/render/text.h"
#include "engine/save/settings.h"
#include "engine/ui/interface_draw.h"
#include "engine/ui/languages.h"
#include "engine/ui/ui.h"
#include "engine/save/prefs.h"
#include "hunter/stalk.h"
#include "tests/support/world.h"

namespace ws {
namespace {

constexpr const char* kShipped[] = {"de", "es", "fr"};

bool hasLetter(std::string_view text) {
    for (unsigned char ch : text)
        if (std::isalpha(ch) || ch >= 0x80) return true;
    return false;
}

// The texts of every label in the running scene, shown or not.
void collectTexts(Scene& scene, std::set<std::string>& out) {
    for (auto& o : scene.objects())
        if (auto* text = o->getComponent<Text>(); text && hasLetter(text->text)) out.insert(text->text);
}

// Every text has its translation in each shipped language, in letters the interface font has.
void expectTranslated(test::World& world, const std::set<std::string>& texts) {
    FontAtlas fonts[2];
    for (bool bold : {false, true}) {
        std::string error;
        ASSERT_TRUE(fonts[bold].load(findFontFile(bold), error)) << error;
    }
    for (const char* language : kShipped) {
        SCOPED_TRACE(language);
        Catalogue catalogue;
        std::string error;
        ASSERT_TRUE(catalogue.load(world.engine().config().contentDir / "locale" / (std::string(language) + ".po"), error)) << error;
        for (const std::string& text : texts) {
            EXPECT_TRUE(catalogue.translates(text)) << "\"" << text << "\" has no translation";
            std::string_view shown = catalogue.translate(text);
            for (std::size_t i = 0; i < shown.size();) {
                const std::uint32_t cp = nextCodepoint(shown, i);
                EXPECT_TRUE(cp == '\n' || (fonts[0].covers(cp) && fonts[1].covers(cp)))
                    << "\"" << shown << "\" has U+" << std::hex << cp << ", which the font lacks";
            }
        }
    }
}

TEST(Languages, EveryShownTextIsTranslatedInLettersTheFontHas) {
    test::World world;
    std::set<std::string> texts;
    for (const std::string& name : world.engine().catalogue()) {
        if (!world.engine().sceneExists(name)) continue;
        world.loadShipped(name);
        collectTexts(world.scene(), texts);
        // What the code writes once the scene runs: the briefing, the counter, the lessons.
        world.seconds(1);
        collectTexts(world.scene(), texts);
    }
    ASSERT_GT(texts.size(), 100u);
    expectTranslated(world, texts);
}

// What the code writes as the player goes on: the gun shop through every rifle, purchase and
// refusal, the rifle carried on the briefing card, the stalk button stalking.
TEST(Languages, TheShopAndTheHuntsChangingTextsAreTranslated) {
    test::World world;
    std::set<std::string> texts;
    auto press = [&](std::string_view path) {
        invokeBindings(world.engine(), world.get<Button>(path).onClick);
        world.frames(1);
        collectTexts(world.scene(), texts);
    };
    world.engine().prefs().setInt("prefcash", 1350);
    world.loadShipped("Main Menu");
    world.frames(2);
    press("Canvas/Guns");
    for (const char* tab : {"Tab0", "Tab1", "Tab2", "Tab3"}) press(std::string("ShopCanvas/GunShop/") + tab);
    press("ShopCanvas/GunShop/Upgrade0");  // the double rifle is not owned yet
    press("ShopCanvas/GunShop/Buy");       // nor can it be bought with 1350
    press("ShopCanvas/GunShop/Tab1");
    press("ShopCanvas/GunShop/Buy");  // the lever action: bought, carried
    press("ShopCanvas/GunShop/Upgrade2");
    press("ShopCanvas/GunShop/Tab0");  // owned, not carried
    world.loadShipped("1Level");
    world.frames(2);
    collectTexts(world.scene(), texts);
    world.get<Stalk>("Hunter").Toggle();
    world.frames(1);
    collectTexts(world.scene(), texts);
    for (const char* shown : {"BUY THE RIFLE FIRST", "NOT ENOUGH CASH", "BOUGHT", "CARRY", "QUICK RELOAD  OWNED", "RIFLE: LEVER ACTION", "STAND"})
        EXPECT_TRUE(texts.count(shown)) << shown << " was not seen";
    expectTranslated(world, texts);
}

TEST(Languages, FollowTheSettingAndTheSystemAndFallBackToEnglish) {
    test::World world;
    auto* languages = world.engine().subsystem<Languages>();
    ASSERT_NE(languages, nullptr);
    Settings& settings = world.engine().settings();
    std::string error;
    ::setenv("LC_ALL", "fr_CA.UTF-8", 1);
    struct Case {
        const char* setting;
        const char* shown;
        const char* back;  // "BACK" as drawn
    };
    const Case cases[] = {
        {"de", "de", "ZURÜCK"}, {"auto", "fr", "RETOUR"}, {"es", "es", "VOLVER"}, {"en", "en", "BACK"},
        {"pt", "en", "BACK"},  // nothing shipped for Portuguese: English, and a line in the log
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(settings.set("interface.language", c.setting, error)) << error;
        languages->follow();
        EXPECT_EQ(languages->language(), c.shown) << c.setting;
        EXPECT_EQ(languages->translate("BACK"), c.back) << c.setting;
    }
    ::unsetenv("LC_ALL");
    EXPECT_TRUE(world.logged("language 'pt' has no translation"));
    EXPECT_FALSE(settings.set("interface.language", "Deutsch", error));
    EXPECT_THAT(error, ::testing::HasSubstr("interface.language takes auto or a language code"));
    EXPECT_THAT(languages->available(), ::testing::ElementsAre("en", "de", "es", "fr"));
}

TEST(Languages, LabelsAreDrawnTranslatedWhileTheirTextStaysEnglish) {
    test::World world;
    world.load(R"({"objects": [{"name": "HUD", "components": [{"class": "Canvas"}], "children": [
      {"name": "Back", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "BACK"}]},
      {"name": "Kill", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "LION DOWN  52 m"}]}]}]})");
    std::string error;
    ASSERT_TRUE(world.engine().settings().set("interface.language", "de", error)) << error;
    world.frames(1);
    InterfaceDrawList list;
    std::vector<InterfaceItem> items;
    list.build(world.engine(), items);
    std::vector<std::string> drawn;
    for (const InterfaceItem& item : items)
        if (item.kind == InterfaceItem::Kind::Text) drawn.emplace_back(item.text);
    EXPECT_THAT(drawn, ::testing::ElementsAre("ZURÜCK", "LÖWE ERLEGT  52 m"));
    EXPECT_EQ(world.get<Text>("HUD/Back").text, "BACK");
}

}  // namespace
}  // namespace ws
