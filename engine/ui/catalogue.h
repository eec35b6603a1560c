// The game's texts in the player's language, the gettext way: one .po file per language under
// content/locale/ (what translators' tools read and write), read when the language is chosen.
// Scenes and code keep their English texts; what is drawn goes through translate(), so a text
// without a translation stays English.
//
// A msgid with "{}" is a pattern for texts the game builds ("{} DOWN {} m" matches "STAG DOWN
// 84 m"): its msgstr takes the parts in order ("{}") or by number ("{2}", from 1), each part
// translated on its own when the catalogue has it ("STAG" -> "HIRSCH"). A pattern with
// msgid_plural picks its form by the first part that is a whole number, through the file's
// Plural-Forms rule; a part that is a message with a plural takes the form for that number too
// ("HUNT 3  stag" -> "JAGD 3  Hirsche"). A text of several lines is translated line by line.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Marks a text of the code for the catalogue (scripts/extract-texts gives it to xgettext); the
// text itself is unchanged, and what draws it translates it.
#define N_(english) english
// The same for a pattern whose translation takes a plural form by its number.
#define NP_(english, englishPlural) english

namespace ws {

// The C-like expression of a Plural-Forms header ("n != 1", "n > 1", "n%10==1 && n%100!=11 ? 0 : 1").
class PluralRule {
public:
    // False with `error` when the text is not such an expression.
    bool parse(std::string_view expression, std::string& error);
    long evaluate(long n) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};

class Catalogue {
public:
    // Reads a .po file in place of what was loaded; false with `error` ("FILE:LINE: what")
    // when it cannot be read or understood, leaving the catalogue empty (English).
    bool load(const std::filesystem::path& file, std::string& error);
    void clear();
    bool empty() const { return exact_.empty() && patterns_.empty(); }

    // What to show for `english`: its translation, else a pattern's, else `english` itself.
    // The view stays valid until the next load or clear.
    std::string_view translate(std::string_view english);
    // Whether translate() finds a translation (exact or by a pattern).
    bool translates(std::string_view english);
    // The form for `n` of a message with a plural (English's own rule when missing).
    std::string_view plural(std::string_view singular, std::string_view pluralForm, long n) const;

    int pluralCount() const { return pluralCount_; }
    long pluralIndex(long n) const;

private:
    struct Pattern {
        std::vector<std::string> pieces;  // the literal text around each "{}"
        std::vector<std::string> forms;   // msgstr, or msgstr[0..] of a plural
        bool hasPlural = false;
    };
    bool matchPattern(const Pattern& p, std::string_view text, std::vector<std::string_view>& parts) const;
    std::string fill(const std::string& form, const std::vector<std::string_view>& parts, long count);
    // The translation of a part of a pattern: a whole text, else each item of a list ("boar, stag").
    std::string part(std::string_view english, long count) const;

    struct Exact {
        std::vector<std::string> forms;
        std::size_t shown = 0;  // the form a text of its own shows: 0, or a plural's for "many"
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    template <class V>
    using Map = std::unordered_map<std::string, V, Hash, std::equal_to<>>;
    const Exact* exact(std::string_view english) const;

    Map<Exact> exact_;  // msgid (and msgid_plural) -> forms
    Map<Exact> capitals_;  // the same in capitals ("FIRST HUNT" for "First Hunt"), where the HUD shouts
    std::vector<Pattern> patterns_;
    Map<std::unique_ptr<std::string>> built_;  // what patterns and lines made, by English text
    Map<bool> misses_;
    PluralRule rule_;
    int pluralCount_ = 2;
};

// The text in capitals, Latin letters with their accents included ("Bär" -> "BÄR", "ß" -> "SS").
std::string upperText(std::string_view utf8);

// "de_DE.UTF-8" -> "de", "C" or "" -> "".
std::string languageOfLocale(std::string_view locale);

}  // namespace ws
