// The message catalogue on small .po files written here: reading (and refusing) them, plural
// rules, patterns, capitals, and English wherever a translation is missing.
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/catalogue.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test a catalogue and a .po file to load it from. load() writes the whole file anew
// each time, so one test can load many bodies in turn into the same catalogue_.
class CatalogueTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(file_); }
    // Loads `body` under a header with `plural` as its Plural-Forms rule.
    bool load(const std::string& body, std::string& error, const std::string& plural = "nplurals=2; plural=(n != 1);") {
        std::ofstream(file_) << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: " << plural
                             << "\\n\"\n\n" << body;
        return catalogue_.load(file_, error);
    }
    std::string shown(std::string_view english) { return std::string(catalogue_.translate(english)); }

    // The process id keeps test processes running at once from writing over each other's file.
    fs::path file_ = fs::temp_directory_path() / ("ws_catalogue_" + std::to_string(::getpid()) + ".po");
    Catalogue catalogue_;
};

TEST_F(CatalogueTest, BrokenFilesAreRefusedWithTheirLineAndLeaveEnglish) {
    struct Case {
        std::string body, plural, message;
    };
    // An empty `plural` stands for the valid default rule, so those cases fail in the body alone.
    // The last two have an empty body and fail in the header. ":7:" is the second line of a body,
    // ":6:" its first.
    const Case cases[] = {
        {"msgid \"BACK\"\nmsgstr ZURÜCK\n", "", ":7: expected a quoted string after msgstr"},
        {"msgstr \"ZURÜCK\"\n", "", ":6: msgstr without msgid"},
        {"msgid \"BACK\"\nmsgtext \"ZURÜCK\"\n", "", ":7: unknown keyword 'msgtext'"},
        {"msgid \"BACK\"\n\"more\" x\n", "", ":7: expected a quoted string"},
        {"", "nplurals=2; plural=(n !=);", "cannot read the plural rule"},
        {"", "plural=n;", "Plural-Forms needs nplurals= and plural="},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string plural = c.plural.empty() ? "nplurals=2; plural=(n != 1);" : c.plural;
        // A sound entry for EXIT follows each broken body. If a refused file left anything behind,
        // EXIT would come out as BEENDEN below.
        EXPECT_FALSE(load(c.body + "\nmsgid \"EXIT\"\nmsgstr \"BEENDEN\"\n", error, plural)) << c.body;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.body;
        EXPECT_TRUE(catalogue_.empty());
        EXPECT_EQ(shown("EXIT"), "EXIT");
    }
    std::string error;
    EXPECT_FALSE(catalogue_.load(file_.string() + ".missing", error));
    EXPECT_THAT(error, HasSubstr("cannot be read"));
}

TEST(PluralRuleTest, RulesOfSeveralLanguages) {
    struct Case {
        const char* rule;
        std::vector<std::pair<long, long>> forms;  // n, form
    };
    // The Russian rule at work: 111 ends in 1, but 111 % 100 is 11, so the first test fails, the
    // second needs a last digit of 2 to 4, and the form is 2. For 122 the last digit is 2 and 122
    // % 100 is 22, which is at least 20, so the form is 1.
    const Case cases[] = {
        {"(n != 1)", {{0, 1}, {1, 0}, {2, 1}}},  // German, Spanish, English
        {"(n > 1)", {{0, 0}, {1, 0}, {2, 1}}},   // French: zero is singular
        {"(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",  // Russian
         {{1, 0}, {21, 0}, {11, 2}, {2, 1}, {24, 1}, {12, 2}, {5, 2}, {111, 2}, {122, 1}}},
        {"n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : 2", {{1, 0}, {3, 1}, {13, 2}, {22, 1}, {25, 2}}},  // Polish
        {"0", {{0, 0}, {7, 0}}},                 // Japanese: one form
        {"n % 0", {{5, 0}}},                     // a division by zero is 0, not a crash
    };
    for (const Case& c : cases) {
        PluralRule rule;
        std::string error;
        ASSERT_TRUE(rule.parse(c.rule, error)) << c.rule << ": " << error;
        for (auto [n, form] : c.forms) EXPECT_EQ(rule.evaluate(n), form) << c.rule << " for " << n;
    }
    // In order: no rule at all, a missing operand, an open bracket, a "?" without its ":", a
    // variable other than n, and a bracket left over after a complete rule.
    for (const char* bad : {"", "n >", "(n", "n ? 1", "m != 1", "n != 1)"}) {
        PluralRule rule;
        std::string error;
        EXPECT_FALSE(rule.parse(bad, error)) << bad;
    }
}

TEST_F(CatalogueTest, TextsPatternsAndTheirFallbacks) {
    std::string error;
    // In this raw string \n stays a backslash and an n, as in a real .po file, so the last entry
    // also tests that escapes are decoded and neighbouring quoted strings joined. The rule n > 1
    // gives form 0 for both 0 and 1.
    ASSERT_TRUE(load(R"(msgid "BACK"
msgstr "RETOUR"

#, fuzzy
msgid "EXIT"
msgstr "QUITTER"

msgid "PAUSED"
msgstr ""

msgid "First Hunt"
msgstr "Première chasse"

msgid "stag"
msgid_plural "stags"
msgstr[0] "cerf"
msgstr[1] "cerfs"

msgid "boar"
msgid_plural "boar"
msgstr[0] "sanglier"
msgstr[1] "sangliers"

msgid "HUNT {}  {}"
msgid_plural "HUNT {}  {}"
msgstr[0] "CHASSE {}  {}"
msgstr[1] "CHASSE {}  {}"

msgid "{} DOWN  {} m"
msgstr "{1} ABATTU À {2} m"

msgid "{}  {}"
msgstr "{}  {}"

msgid "LEVEL {}  {}"
msgstr "NIVEAU {}  {}"

msgid ""
"two\n"
"lines"
msgstr "deux\n"
"lignes"
)",
                     error, "nplurals=2; plural=(n > 1);"))
        << error;
    struct Case {
        const char* english;
        const char* shown;
    };
    // In "HUNT 3  stag, boar" the 3 picks form 1 of the pattern, and the names filling its second
    // gap take form 1 too: "cerfs, sangliers". "STAGS" is found through the entry "stags" and put
    // back in capitals. The last case has no entry as a whole, so its lines are translated one by
    // one, and PAUSED stays English among them.
    const Case cases[] = {
        {"BACK", "RETOUR"},
        {"EXIT", "EXIT"},      // fuzzy: not yet a translation
        {"PAUSED", "PAUSED"},  // untranslated
        {"NOT IN IT", "NOT IN IT"},
        {"STAGS", "CERFS"},  // a plural shown alone is the form for many
        {"STAG DOWN  84 m", "CERF ABATTU À 84 m"},
        {"HUNT 0  stag", "CHASSE 0  cerf"},  // French counts zero as one
        {"HUNT 3  stag, boar", "CHASSE 3  cerfs, sangliers"},
        {"LEVEL 1  FIRST HUNT", "NIVEAU 1  PREMIÈRE CHASSE"},  // not "{}  {}", which also matches
        {"STAG  3", "CERF  3"},
        {"two\nlines", "deux\nlignes"},
        {"BACK\nPAUSED\nSTAGS", "RETOUR\nPAUSED\nCERFS"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.english), c.shown) << c.english;
    // translate() returns "PAUSED" whether or not it has a translation; translates() tells the two
    // apart, and an empty msgstr counts as none.
    EXPECT_TRUE(catalogue_.translates("BACK"));
    EXPECT_FALSE(catalogue_.translates("PAUSED"));
    EXPECT_EQ(catalogue_.plural("stag", "stags", 0), "cerf");
    EXPECT_EQ(catalogue_.plural("stag", "stags", 2), "cerfs");
    // There is no entry for "hind", so the English forms passed in are used, and 2 picks the
    // second.
    EXPECT_EQ(catalogue_.plural("hind", "hinds", 2), "hinds");
    // A text asked for again comes from what was made the first time.
    EXPECT_EQ(catalogue_.translate("STAG  3").data(), catalogue_.translate("STAG  3").data());
}

TEST(CatalogueWordsTest, CapitalsAndLocales) {
    // ß becomes SS, so the capitals can have more letters than the text given.
    EXPECT_EQ(upperText("Bär straße œuvre Łódź ça"), "BÄR STRASSE ŒUVRE ŁÓDŹ ÇA");
    // ÿ and its capital do not lie the usual 32 code points apart as other Latin-1 letters do, and
    // the dotless ı is left as it is.
    EXPECT_EQ(upperText("ÿ ı 3 m"), "Ÿ ı 3 M");
    // The language is what stands before the first "_", "-", "." or "@". "C", "POSIX" and an empty
    // locale name no language and give an empty string.
    const std::pair<const char*, const char*> locales[] = {
        {"de_DE.UTF-8", "de"}, {"fr_CA", "fr"}, {"es", "es"}, {"pt-BR", "pt"}, {"C", ""}, {"POSIX", ""}, {"", ""}, {"sr@latin", "sr"}};
    for (auto [locale, language] : locales) EXPECT_EQ(languageOfLocale(locale), language) << locale;
}

}  // namespace
}  // namespace ws
