/*
 * Turns English texts into another language from a gettext .po file. Loading splits the file into
 * entries, parses the header's plural rule into an expression tree, and sorts translated messages
 * into exact texts, upper-case copies and patterns cut at their placeholders. A lookup tries exact
 * texts and copies, then earlier results, then the text line by line, then the patterns, and
 * remembers what it built or missed. Loading and clearing drop those memories, so translated views
 * handed out before become stale. Two helpers upper-case UTF-8 text and cut a locale name to its
 * language.
 */
#include "engine/ui/catalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace ws {

// --- plural rules ---

struct PluralRule::Node {
    enum class Op { N, Number, Not, Neg, Mul, Div, Mod, Add, Sub, Lt, Gt, Le, Ge, Eq, Ne, And, Or, If } op = Op::Number;
    long value = 0;
    // One operand sits in a, two in a and b; If has its test in a, the true branch in b and the
    // false one in c. eval() follows those its op needs without a null check.
    std::shared_ptr<const Node> a, b, c;
};

namespace {

using NodePtr = std::shared_ptr<const PluralRule::Node>;
using Op = PluralRule::Node::Op;

// Recursive descent in C's precedence: ?: || && == != < > <= >= + - * / % ! unary -.
class RuleParser {
public:
    explicit RuleParser(std::string_view text) : s_(text) {}
    // One expression must use up the whole text: "n != 1 x" fails at column 8, where reading
    // stopped, although its start reads well.
    NodePtr parse(std::string& error) {
        NodePtr n = conditional();
        skip();
        if (!n || i_ != s_.size()) {
            error = fmt::format("cannot read the plural rule '{}' at column {}", s_, i_ + 1);
            return nullptr;
        }
        return n;
    }

private:
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool eat(std::string_view token) {
        skip();
        if (s_.substr(i_, token.size()) != token) return false;
        // "<" must not take the "<" of "<=".
        if (token.size() == 1 && i_ + 1 < s_.size() && s_[i_ + 1] == '=' && (token == "<" || token == ">" || token == "!"))
            return false;
        i_ += token.size();
        return true;
    }
    static NodePtr make(Op op, NodePtr a = nullptr, NodePtr b = nullptr, NodePtr c = nullptr, long value = 0) {
        auto n = std::make_shared<PluralRule::Node>();
        n->op = op, n->a = std::move(a), n->b = std::move(b), n->c = std::move(c), n->value = value;
        return n;
    }
    // Null means a syntax error and is passed up through the callers. The branches are
    // conditionals again, so "n==1 ? 0 : n==2 ? 1 : 2" groups to the right, as in C.
    NodePtr conditional() {
        NodePtr test = binary(0);
        if (!test || !eat("?")) return test;
        NodePtr yes = conditional();
        if (!yes || !eat(":")) return nullptr;
        NodePtr no = conditional();
        return no ? make(Op::If, test, yes, no) : nullptr;
    }
    // Levels from the loosest: ||, &&, equality, order, sums, products.
    NodePtr binary(int level) {
        static const std::vector<std::vector<std::pair<std::string_view, Op>>> levels = {
            {{"||", Op::Or}},
            {{"&&", Op::And}},
            {{"==", Op::Eq}, {"!=", Op::Ne}},
            {{"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}},
            {{"+", Op::Add}, {"-", Op::Sub}},
            {{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}},
        };
        if (level == int(levels.size())) return unary();
        NodePtr left = binary(level + 1);
        while (left) {
            bool found = false;
            for (auto& [token, op] : levels[std::size_t(level)])
                if (eat(token)) {
                    // The right side is read one level tighter and folded into left, which groups
                    // from the left: "9 - 3 - 2" is (9 - 3) - 2 = 4, not 8.
                    NodePtr right = binary(level + 1);
                    if (!right) return nullptr;
                    left = make(op, left, right);
                    found = true;
                    break;
                }
            if (!found) break;
        }
        return left;
    }
    // Prefix operators bind tighter than binary ones, so "!n == 1" means (!n) == 1. A parenthesis
    // starts over at the loosest level.
    NodePtr unary() {
        if (eat("!")) {
            NodePtr a = unary();
            return a ? make(Op::Not, a) : nullptr;
        }
        if (eat("-")) {
            NodePtr a = unary();
            return a ? make(Op::Neg, a) : nullptr;
        }
        if (eat("(")) {
            NodePtr a = conditional();
            return a && eat(")") ? a : nullptr;
        }
        skip();
        if (i_ < s_.size() && s_[i_] == 'n') {
            ++i_;
            return make(Op::N);
        }
        long value = 0;
        // A minus was already taken above. A number too large for long is reported through ec and
        // makes the rule unreadable.
        auto [end, ec] = std::from_chars(s_.data() + i_, s_.data() + s_.size(), value);
        if (ec != std::errc()) return nullptr;
        i_ = std::size_t(end - s_.data());
        return make(Op::Number, nullptr, nullptr, nullptr, value);
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// The children are evaluated through lambdas, so &&, || and ?: leave out the side they do not
// need. With "n%10==1 && n%100!=11 ? 0 : 1", 21 gives 0, while 11 fails the second test and gives
// 1.
long eval(const PluralRule::Node& n, long x) {
    auto a = [&] { return eval(*n.a, x); };
    auto b = [&] { return eval(*n.b, x); };
    switch (n.op) {
        case Op::N: return x;
        case Op::Number: return n.value;
        case Op::Not: return !a();
        case Op::Neg: return -a();
        case Op::Mul: return a() * b();
        // The divisor comes first: zero makes the result 0, because dividing by zero is undefined
        // in C++.
        case Op::Div: {
            long d = b();
            return d == 0 ? 0 : a() / d;
        }
        case Op::Mod: {
            long d = b();
            return d == 0 ? 0 : a() % d;
        }
        case Op::Add: return a() + b();
        case Op::Sub: return a() - b();
        case Op::Lt: return a() < b();
        case Op::Gt: return a() > b();
        case Op::Le: return a() <= b();
        case Op::Ge: return a() >= b();
        case Op::Eq: return a() == b();
        case Op::Ne: return a() != b();
        case Op::And: return a() && b();
        case Op::Or: return a() || b();
        case Op::If: return a() ? b() : eval(*n.c, x);
    }
    return 0;
}

}  // namespace

// root_ is replaced after a full success, so a failed parse keeps the earlier rule. The tree holds
// no views into expression.
bool PluralRule::parse(std::string_view expression, std::string& error) {
    RuleParser parser(expression);
    NodePtr root = parser.parse(error);
    if (!root) return false;
    root_ = root;
    return true;
}

// Without a parsed rule this is English's: 1 gives form 0, other numbers form 1.
long PluralRule::evaluate(long n) const { return root_ ? eval(*root_, n) : (n != 1); }

// --- .po files ---

namespace {

struct PoEntry {
    std::string context, id, idPlural;
    std::vector<std::string> forms;
    // Set by a "#, fuzzy" comment; load() then leaves the message untranslated, though it still
    // reads a fuzzy header.
    bool fuzzy = false;
    int line = 0;
};

// A quoted C string ("a \"b\"\n") at the start of `text`; false when it is not one.
bool unquote(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != '"') return false;
    for (++i; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '"') {
            for (++i; i < text.size(); ++i)
                if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
            return true;
        }
        if (ch == '\\' && i + 1 < text.size()) {
            char e = text[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += ch;
        }
    }
    return false;
}

// An entry ends at a blank line, at the end of the file or, once it has a msgstr, at the next
// msgid, msgctxt or comment. The first malformed line stops the reading; entries finished before
// it stay in the vector.
bool readPo(const std::filesystem::path& file, std::vector<PoEntry>& entries, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read", file.string());
        return false;
    }
    PoEntry entry;
    std::string* target = nullptr;  // what a continuation line adds to
    bool started = false;
    auto finish = [&] {
        if (started) entries.push_back(std::move(entry));
        entry = {};
        started = false;
        target = nullptr;
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary, so lines ending in CR LF still carry their CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view l = line;
        auto fail = [&](std::string_view what) {
            error = fmt::format("{}:{}: {}", file.string(), number, what);
            return false;
        };
        if (l.find_first_not_of(" \t") == std::string_view::npos) {
            finish();
            continue;
        }
        if (l.front() == '#') {
            // A comment after a msgstr belongs to the next message. Closing the entry first keeps
            // a fuzzy flag from landing on the one just read.
            if (started && entry.forms.size()) finish();
            if (l.rfind("#,", 0) == 0 && l.find("fuzzy") != std::string_view::npos) entry.fuzzy = true;
            continue;
        }
        // The keyword ends at a blank or a quote, so a line that begins with a quote has an empty
        // keyword and continues the string before it.
        std::string_view keyword = l.substr(0, l.find_first_of(" \t\""));
        std::string value;
        if (keyword.empty()) {
            if (!target) return fail("a quoted line follows no keyword");
            if (!unquote(l, value)) return fail("expected a quoted string");
            *target += value;
            continue;
        }
        if (!unquote(l.substr(keyword.size()), value)) return fail(fmt::format("expected a quoted string after {}", keyword));
        if (keyword == "msgctxt" || (keyword == "msgid" && started && !entry.forms.empty())) {
            if (started && !entry.forms.empty()) finish();
        }
        if (keyword == "msgctxt") {
            started = true, entry.line = number;
            entry.context = value, target = &entry.context;
        } else if (keyword == "msgid") {
            if (!entry.id.empty()) return fail("a second msgid in one entry");
            started = true;
            if (!entry.line) entry.line = number;
            entry.id = value, target = &entry.id;
        } else if (keyword == "msgid_plural") {
            if (!started) return fail("msgid_plural without msgid");
            entry.idPlural = value, target = &entry.idPlural;
        } else if (keyword == "msgstr" || keyword.rfind("msgstr[", 0) == 0) {
            if (!started) return fail("msgstr without msgid");
            std::size_t index = 0;
            if (keyword != "msgstr") {
                // The digits follow the seven characters of "msgstr[" and must run up to the
                // bracket: "msgstr[1]" gives 1, "msgstr[1x]" fails. The limit of 8 also bounds the
                // resize below.
                auto [end, ec] = std::from_chars(keyword.data() + 7, keyword.data() + keyword.size(), index);
                if (ec != std::errc() || end != keyword.data() + keyword.size() - 1 || keyword.back() != ']' || index > 8)
                    return fail(fmt::format("cannot read {}", keyword));
            }
            // Forms may come in any order. A gap left open stays an empty string, which makes
            // load() treat the message as untranslated.
            if (entry.forms.size() <= index) entry.forms.resize(index + 1);
            entry.forms[index] = value, target = &entry.forms[index];
        } else {
            return fail(fmt::format("unknown keyword '{}'", keyword));
        }
    }
    finish();
    return true;
}

// There is one piece more than placeholders, and pieces may be empty: "{} DOWN {} m" gives "", "
// DOWN " and " m". Other braces, as in "{x}", stay in the text.
std::vector<std::string> piecesOf(std::string_view id) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < id.size(); ++i) {
        // "{}" or a formatted "{:.0f}" stands for a part the code fills in.
        const std::size_t close = id[i] == '{' ? id.find('}', i) : std::string_view::npos;
        if (close != std::string_view::npos && (close == i + 1 || id[i + 1] == ':')) {
            pieces.emplace_back();
            i = close;
        } else {
            pieces.back() += id[i];
        }
    }
    return pieces;
}

}  // namespace

// An empty rule_ and a count of 2 belong together as the English default. Dropping built_ frees
// strings that earlier translate() results point to.
void Catalogue::clear() {
    exact_.clear();
    capitals_.clear();
    patterns_.clear();
    built_.clear();
    misses_.clear();
    rule_ = {};
    pluralCount_ = 2;
}

bool Catalogue::load(const std::filesystem::path& file, std::string& error) {
    clear();
    std::vector<PoEntry> entries;
    if (!readPo(file, entries, error)) return false;
    for (PoEntry& e : entries) {
        if (e.id.empty()) {
            // The header: "Plural-Forms: nplurals=2; plural=(n != 1);".
            std::size_t at = e.forms.empty() ? std::string::npos : e.forms[0].find("Plural-Forms:");
            if (at == std::string::npos) continue;
            std::string_view header = std::string_view(e.forms[0]).substr(at);
            header = header.substr(0, header.find('\n'));
            std::size_t count = header.find("nplurals="), rule = header.find("plural=", count + 9);
            if (count == std::string_view::npos || rule == std::string_view::npos) {
                error = fmt::format("{}:{}: Plural-Forms needs nplurals= and plural=", file.string(), e.line);
                // Messages placed before the header may already be in the tables, so a failure has
                // to empty them again.
                clear();
                return false;
            }
            pluralCount_ = std::atoi(std::string(header.substr(count + 9)).c_str());
            std::string_view expression = header.substr(rule + 7);
            expression = expression.substr(0, expression.find(';'));
            std::string why;
            if (pluralCount_ < 1 || !rule_.parse(expression, why)) {
                error = fmt::format("{}:{}: {}", file.string(), e.line, pluralCount_ < 1 ? "nplurals must be at least 1" : why);
                clear();
                return false;
            }
            continue;
        }
        bool translated = !e.fuzzy && !e.forms.empty();
        // One empty form leaves the whole message in English, so that no number shows a blank
        // text.
        for (const std::string& f : e.forms) translated = translated && !f.empty();
        if (!translated) continue;
        if (e.id.find("{}") != std::string::npos || e.id.find("{:") != std::string::npos) {
            Pattern p;
            p.pieces = piecesOf(e.id);
            p.forms = e.forms;
            p.hasPlural = !e.idPlural.empty();
            patterns_.push_back(p);
            // msgid_plural becomes a pattern of its own with the same forms, so text built from
            // either wording matches; the number in it picks the form, not the wording.
            if (p.hasPlural && e.idPlural != e.id) {
                p.pieces = piecesOf(e.idPlural);
                patterns_.push_back(std::move(p));
            }
        } else {
            exact_[e.id] = {e.forms, 0};
            if (!e.idPlural.empty() && e.idPlural != e.id) exact_[e.idPlural] = {e.forms, 0};
        }
    }
    // A plural msgid shown on its own ("STAGS" over the kill counter) is the form for many.
    for (auto& [id, entry] : exact_)
        if (entry.forms.size() > 1) {
            // The rule is asked for 2 as a sample of many; "n != 1" gives form 1. The cap keeps
            // shown inside forms when the message has fewer than the rule expects.
            for (const PoEntry& e : entries)
                if (e.idPlural == id && e.id != id) entry.shown = std::min(entry.forms.size() - 1, std::size_t(pluralIndex(2)));
        }
    for (const auto& [id, entry] : exact_) {
        const std::string caps = upperText(id);
        // A text already in capitals needs no copy, and a message the file itself has in capitals
        // wins over a derived one.
        if (caps == id || exact_.count(caps)) continue;
        Exact shouted = entry;
        for (std::string& f : shouted.forms) f = upperText(f);
        capitals_.emplace(caps, std::move(shouted));
    }
    // The longest literal text first, so that "{}  {}" never takes what "LEVEL {}  {}" should.
    std::stable_sort(patterns_.begin(), patterns_.end(), [](const Pattern& a, const Pattern& b) {
        // "LEVEL {}  {}" counts 8 characters and "{}  {}" counts 2. Equal lengths keep the order
        // of the file, since the sort is stable.
        auto literal = [](const Pattern& p) {
            std::size_t n = 0;
            for (const std::string& piece : p.pieces) n += piece.size();
            return n;
        };
        return literal(a) > literal(b);
    });
    return true;
}

const Catalogue::Exact* Catalogue::exact(std::string_view english) const {
    if (auto hit = exact_.find(english); hit != exact_.end()) return &hit->second;
    if (auto hit = capitals_.find(english); hit != capitals_.end()) return &hit->second;
    return nullptr;
}

// Translates what a placeholder stood for. A count from 0 up picks the plural form; -1 gives the
// form the text shows alone. Text that is neither known nor a list comes back in English.
std::string Catalogue::part(std::string_view english, long count) const {
    if (const Exact* e = exact(english)) {
        std::size_t form = count >= 0 ? std::size_t(pluralIndex(count)) : e->shown;
        return e->forms[std::min(form, e->forms.size() - 1)];
    }
    if (english.find(", ") == std::string_view::npos) return std::string(english);
    std::string out;
    // After the final item, from lies beyond size() and the loop ends. An item holds no ", " of
    // its own, so the recursion goes one level deep.
    for (std::size_t from = 0; from <= english.size();) {
        std::size_t comma = std::min(english.find(", ", from), english.size());
        if (!out.empty()) out += ", ";
        out += part(english.substr(from, comma - from), count);
        from = comma + 2;
    }
    return out;
}

// A result outside 0 to pluralCount_ - 1 becomes 0. A message may still have fewer forms than
// that, so callers cap the index by its number of forms.
long Catalogue::pluralIndex(long n) const {
    long i = rule_.evaluate(n);
    return i < 0 || i >= pluralCount_ ? 0 : i;
}

// A part takes at least one character and ends at the first place the next piece occurs, with no
// second try further on. In "STAG DOWN 84 m", " DOWN " is found at 4, giving "STAG", and the
// ending " m" at 12, giving "84". The parts are views into text.
bool Catalogue::matchPattern(const Pattern& p, std::string_view text, std::vector<std::string_view>& parts) const {
    parts.clear();
    const auto& pieces = p.pieces;
    if (text.substr(0, pieces.front().size()) != pieces.front()) return false;
    std::size_t at = pieces.front().size();
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const std::string& piece = pieces[k];
        std::size_t found;
        if (k + 1 == pieces.size()) {
            // The last piece ends the text.
            if (text.size() < at + 1 + piece.size() || text.substr(text.size() - piece.size()) != piece) return false;
            found = text.size() - piece.size();
        } else {
            found = piece.empty() ? std::string_view::npos : text.find(piece, at + 1);
            if (found == std::string_view::npos) return false;
        }
        parts.push_back(text.substr(at, found - at));
        at = found + piece.size();
    }
    return true;
}

// Plain "{}" takes the next part in order, while "{2}" takes the second without moving that order
// on. With parts "STAG" and "84", "{2} m: {1}" starts with "84 m: ".
std::string Catalogue::fill(const std::string& form, const std::vector<std::string_view>& parts, long count) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '{') {
            std::size_t close = form.find('}', i);
            if (close != std::string::npos) {
                std::string_view inside = std::string_view(form).substr(i + 1, close - i - 1);
                std::size_t index = next;
                bool ok = inside.empty();
                if (!ok) {
                    auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index);
                    ok = ec == std::errc() && end == inside.data() + inside.size() && index >= 1;
                    // Numbers in a form start at 1, parts at 0. For "{0}" ok is already false, so
                    // the wrapped index goes unused and the braces are copied as text.
                    --index;
                } else {
                    ++next;
                }
                if (ok) {
                    if (index < parts.size()) out += part(parts[index], count);
                    i = close;
                    continue;
                }
            }
        }
        out += form[i];
    }
    return out;
}

// The matching is done once per text, as its outcome goes to built_ or misses_. A miss returns the
// caller's own view, which lives as long as the caller's text and which translates() recognises by
// its address.
std::string_view Catalogue::translate(std::string_view english) {
    if (empty() || english.empty()) return english;
    if (const Exact* e = exact(english)) return e->forms[e->shown];
    if (auto hit = built_.find(english); hit != built_.end()) return *hit->second;
    if (misses_.find(english) != misses_.end()) return english;
    const std::string key(english);
    if (english.find('\n') != std::string_view::npos) {
        std::string lines;
        bool any = false;
        for (std::size_t from = 0; from <= english.size();) {
            std::size_t end = std::min(english.find('\n', from), english.size());
            std::string_view line = english.substr(from, end - from);
            std::string_view shown = translate(line);
            // An unchanged address means the line had no translation. If none had one, the whole
            // text goes on to the patterns.
            any = any || shown.data() != line.data();
            lines += std::string(shown) + (end < english.size() ? "\n" : "");
            from = end + 1;
        }
        if (any) return *built_.emplace(key, std::make_unique<std::string>(std::move(lines))).first->second;
    }
    std::vector<std::string_view> parts;
    for (const Pattern& p : patterns_) {
        if (!matchPattern(p, english, parts)) continue;
        long count = -1;
        for (std::string_view piece : parts) {
            long n = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
            if (ec == std::errc() && end == piece.data() + piece.size()) {
                count = n;
                break;
            }
        }
        std::size_t form = p.hasPlural && count >= 0 ? std::size_t(pluralIndex(count)) : 0;
        const std::string& chosen = p.forms[std::min(form, p.forms.size() - 1)];
        auto made = std::make_unique<std::string>(fill(chosen, parts, p.hasPlural ? count : -1));
        return *built_.emplace(key, std::move(made)).first->second;
    }
    misses_[key] = true;
    return english;
}

// Compares addresses, not characters, so a translation that reads the same as the English still
// counts.
bool Catalogue::translates(std::string_view english) {
    if (empty()) return false;
    std::string_view shown = translate(english);
    return shown.data() != english.data();
}

// Patterns are not tried here. A singular without an entry falls back to the two English texts
// given.
std::string_view Catalogue::plural(std::string_view singular, std::string_view pluralForm, long n) const {
    if (const Exact* e = exact(singular)) return e->forms[std::min(std::size_t(pluralIndex(n)), e->forms.size() - 1)];
    return n == 1 ? singular : pluralForm;
}

// Decodes a character, maps it and encodes it again. Characters of three bytes have no mapping and
// come out as they went in; longer ones are copied before they reach put(), which writes three
// bytes at most.
std::string upperText(std::string_view utf8) {
    std::string out;
    auto put = [&](std::uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        }
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b;
        std::size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (length > 3 || i + length > utf8.size()) {  // beyond what needs capitals: as it is
            out += utf8.substr(i, std::min(length, utf8.size() - i));
            i += length;
            continue;
        }
        if (length == 2) cp = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        if (length == 3) cp = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        i += length;
        // Small ASCII letters, and the accented ones up to 0xFE below, lie 32 above their
        // capitals: 0xE4 becomes 0xC4. 0xF7 is the division sign and is left alone.
        if (cp >= 'a' && cp <= 'z') cp -= 32;
        else if (cp == 0xDF) {
            out += "SS";
            continue;
        } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 32;
        else if (cp == 0xFF) cp = 0x178;
        else if (cp >= 0x100 && cp <= 0x17F && cp != 0x131 && cp != 0x138 && cp != 0x149) {
            // Latin Extended-A pairs its capitals and small letters, the capital first, in two runs.
            const bool oddRun = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
            // Where capitals are even, 0x101 becomes 0x100; in the odd runs 0x13A becomes 0x139. A
            // capital fails the test and stays.
            if (oddRun ? (cp % 2 == 0) : (cp % 2 == 1)) cp -= 1;
        }
        put(cp);
    }
    return out;
}

// Keeps what stands before the first separator, in small letters: "pt-BR" gives "pt". "C.UTF-8" is
// cut to "c", which names no language and gives an empty string.
std::string languageOfLocale(std::string_view locale) {
    std::string out;
    for (char ch : locale) {
        if (ch == '_' || ch == '.' || ch == '@' || ch == '-') break;
        out += char(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (out == "c" || out == "posix") return {};
    return out;
}

}  // namespace ws
