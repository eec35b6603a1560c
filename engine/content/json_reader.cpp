/*
 * Reads JSON text into an nlohmann tree and tells two kinds of trouble apart. A syntax error ends
 * the read without a value, while a fault (a bad string or name, NaN, overflow, excess depth)
 * drops just the value concerned and reading goes on. One cursor moves through the text: parse
 * starts each value, and complete attaches it and closes containers until another value is due.
 * Faults are gathered by offset and get their line and column in one pass at the end.
 * parseContentJson is the strict way in and fails on the first fault.
 */
#include "engine/content/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace ws {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxFaults = 100;  // a file of a million NaNs is not a million log lines
constexpr std::size_t kExcerpt = 40;

// Picks the UTF-8 length by the size of the code point: U+20AC takes the three-byte branch and
// becomes E2 82 AC. Surrogates are not rejected here, so the caller must sort them out first.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Reads the text front to back with its own stack of open arrays and objects on the heap.
class Reader {
public:
    // Views the text and holds the options by reference, so both must outlive the reader.
    Reader(std::string_view text, const JsonReadOptions& options) : s_(text), options_(options) {}

    // Good for one call, since the tree and the result are moved out. Faults are placed even after
    // a syntax error, so those found before it still carry a line and column.
    JsonRead run() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
        if (parse()) out_.value = std::move(root_);
        else out_.value = nullptr;
        placeFaults();
        return std::move(out_);
    }

private:
    // One open array or object. The key stays set while the member's value is being read, so a
    // child container finds its name in the parent when it closes, and fault paths can be built
    // from the stack.
    struct Frame {
        json value;
        bool object = false;
        std::string key;       // the member being read
        bool dropKey = false;  // its name is broken: the member is left out
        std::size_t count = 0; // values so far
    };

    // False on a syntax error.
    bool parse() {
        // Each pass starts where a value must stand. That is why a trailing comma as in [1,]
        // fails: the pass after the comma meets the bracket, and scalar rejects it.
        for (;;) {
            if (!skipSpace()) return false;
            if (i_ >= s_.size()) return syntax(s_.empty() || i_ == bomEnd() ? "the text is empty" : "unexpected end of text");
            const std::size_t start = i_;
            const char c = s_[i_];
            // A member whose name is broken, or a value past the depth limit, is skipped whole.
            const bool dropMember = !stack_.empty() && stack_.back().object && stack_.back().dropKey;
            // The stack holds the containers already open, so one that brings it to kMaxJsonDepth
            // is still kept and the next one inside that is skipped.
            const bool tooDeep = (c == '{' || c == '[') && stack_.size() >= kMaxJsonDepth;
            if (dropMember || tooDeep) {
                if (!skipValue()) return false;
                // Reported after the skip, so that the excerpt covers the skipped text, and before
                // complete, which would advance the index used in the path. A member already
                // dropped for its name gets no second fault.
                if (tooDeep && !dropMember)
                    fault(JsonFaultKind::TooDeep, start, fmt::format("nested deeper than {} levels", kMaxJsonDepth));
                int r = complete(std::nullopt);
                if (r <= 0) return r == 0;
                continue;
            }
            if (c == '{' || c == '[') {
                ++i_;
                Frame f;
                f.object = c == '{';
                f.value = f.object ? json::object() : json::array();
                // Keyed by the address of the heap-held object, which stays the same when the json
                // around it is moved into a frame, a parent or the result.
                if (f.object && options_.positions) options_.positions->objectAt[objectPtr(f.value)] = start;
                stack_.push_back(std::move(f));
                if (!skipSpace()) return false;
                if (at(c == '{' ? '}' : ']')) {
                    ++i_;
                    json v = std::move(stack_.back().value);
                    stack_.pop_back();
                    int r = complete(std::move(v));
                    if (r <= 0) return r == 0;
                    continue;
                }
                if (c == '{' && !readKey()) return false;
                continue;
            }
            std::optional<json> value;
            if (!scalar(value)) return false;
            int r = complete(std::move(value));
            if (r <= 0) return r == 0;
        }
    }

    // Attaches a finished value (nothing when it was left out) to the array or object it is in
    // and reads on to where the next value starts: 1 when one follows, 0 when the document is
    // complete, -1 on a syntax error.
    int complete(std::optional<json> value) {
        for (;;) {
            if (stack_.empty()) {
                if (value) root_ = std::move(*value);
                if (!skipSpace()) return -1;
                if (i_ < s_.size()) {
                    syntax(fmt::format("unexpected '{}' after the document", printable(s_.substr(i_, 1))), false);
                    return -1;
                }
                return 0;
            }
            Frame& top = stack_.back();
            // An omitted array element leaves no gap: [1,NaN,3] becomes [1,3]. A repeated member
            // name overwrites the earlier value.
            if (value) {
                if (!top.object) top.value.push_back(std::move(*value));
                else if (!top.dropKey) top.value[top.key] = std::move(*value);
            }
            value.reset();
            // Omitted values count too, so an index in a fault path is the position in the text,
            // not in the shortened array.
            ++top.count;
            if (!skipSpace()) return -1;
            if (at(',')) {
                ++i_;
                if (top.object && !readKey()) return -1;
                return 1;
            }
            if (at(top.object ? '}' : ']')) {
                ++i_;
                value = std::move(top.value);
                stack_.pop_back();
                continue;
            }
            syntax(i_ >= s_.size() ? "unexpected end of text"
                                   : fmt::format("expected ',' or '{}', not '{}'", top.object ? '}' : ']', printable(s_.substr(i_, 1))));
            return -1;
        }
    }

    // `"name":` of the next member of the innermost object.
    bool readKey() {
        if (!skipSpace()) return false;
        if (!at('"'))
            return syntax(i_ >= s_.size() ? "unexpected end of text"
                                          : fmt::format("expected a member name in double quotes, not '{}'", printable(s_.substr(i_, 1))));
        const std::size_t start = i_;
        std::string key, problem;
        if (!readString(key, problem)) return false;
        if (!skipSpace()) return false;
        if (!at(':'))
            return syntax(i_ >= s_.size() ? "unexpected end of text" : fmt::format("expected ':' after the member name, not '{}'", printable(s_.substr(i_, 1))));
        ++i_;
        Frame& top = stack_.back();
        // Set before the fault is raised, because the fault takes the last part of its path from
        // this frame.
        top.key = std::move(key);
        top.dropKey = !problem.empty();
        if (top.dropKey) fault(JsonFaultKind::BadKey, start, "a member name " + problem);
        else if (options_.positions) options_.positions->keyAt[{objectPtr(top.value), top.key}] = start;
        return true;
    }

    // A string, number or word at i_; `value` stays empty when it is left out.
    bool scalar(std::optional<json>& value) {
        const std::size_t start = i_;
        const char c = s_[i_];
        if (c == '"') {
            std::string text, problem;
            if (!readString(text, problem)) return false;
            if (problem.empty()) value = std::move(text);
            else fault(JsonFaultKind::BadString, start, "a string " + problem);
            return true;
        }
        // Tested before number, which would take the minus sign and then stop with a syntax error
        // at the I.
        if (c == '-' && s_.substr(i_, 9) == "-Infinity") {
            i_ += 9;
            fault(JsonFaultKind::NotANumber, start, "-Infinity is not a number JSON can hold");
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(value);
        for (std::string_view word : {"NaN", "Infinity"})
            if (s_.substr(i_, word.size()) == word) {
                i_ += word.size();
                fault(JsonFaultKind::NotANumber, start, std::string(word) + " is not a number JSON can hold");
                return true;
            }
        // A null fills value with a JSON null, which differs from leaving it empty: the first is
        // stored, the second is omitted.
        if (skipWord("true")) value = true;
        else if (skipWord("false")) value = false;
        else if (skipWord("null")) value = nullptr;
        else return syntax(fmt::format("unexpected '{}'", printable(s_.substr(i_, 1))));
        return true;
    }

    // skipNumber checks the grammar and finds the end, then from_chars converts the token. A token
    // without a point or exponent is tried as a 64-bit integer first; one too large for that, such
    // as 18446744073709551616, goes on to be read as a double.
    bool number(std::optional<json>& value) {
        const std::size_t start = i_;
        // A failed skipNumber leaves the cursor on the character it could not accept, so the
        // message quotes the token up to and including it: [1.x] reports 1.x.
        if (!skipNumber()) return syntax(fmt::format("invalid number '{}'", printable(s_.substr(start, i_ + 1 - start))));
        const std::string_view token = s_.substr(start, i_ - start);
        const char* first = token.data();
        const char* last = first + token.size();
        if (token.find_first_of(".eE") == std::string_view::npos) {
            // Integers as nlohmann keeps them: unsigned when not negative; past 64 bits, a double.
            if (token.front() == '-') {
                std::int64_t v = 0;
                if (auto [end, ec] = std::from_chars(first, last, v); ec == std::errc() && end == last) {
                    value = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                if (auto [end, ec] = std::from_chars(first, last, v); ec == std::errc() && end == last) {
                    value = v;
                    return true;
                }
            }
        }
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        if (ec == std::errc::result_out_of_range) {
            // Too small to tell from zero reads as zero, as strtod gives it; too large is a fault.
            std::size_t e = token.find_first_of("eE");
            bool tiny = (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') ||
                        token.substr(token.front() == '-' ? 1 : 0, 2) == "0.";
            if (!tiny) {
                fault(JsonFaultKind::NumberOverflow, start, fmt::format("number overflow parsing '{}'", printable(token)));
                return true;
            }
            d = token.front() == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != last || !std::isfinite(d)) {
            fault(JsonFaultKind::NumberOverflow, start, fmt::format("number overflow parsing '{}'", printable(token)));
            return true;
        }
        value = d;
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool skipNumber() {
        auto digits = [&] {
            std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ > from;
        };
        if (at('-')) ++i_;
        if (at('0')) ++i_;
        else if (!digits()) return false;
        if (at('.')) {
            ++i_;
            if (!digits()) return false;
        }
        if (at('e') || at('E')) {
            ++i_;
            if (at('+') || at('-')) ++i_;
            if (!digits()) return false;
        }
        return true;
    }

    // A string at i_ (on its opening quote), escapes decoded. False on a syntax error (it never
    // ends); `problem` says why a string that does end cannot be kept.
    bool readString(std::string& out, std::string& problem) {
        const std::size_t open = i_++;
        for (;;) {
            std::size_t run = i_;
            while (run < s_.size()) {
                // Unsigned, because bytes from 0x80 up would be negative where char is signed and
                // would pass for control characters in the test below.
                unsigned char c = static_cast<unsigned char>(s_[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            out.append(s_.substr(i_, run - i_));
            i_ = run;
            if (i_ >= s_.size()) {
                i_ = open;
                return syntax("a string that never ends", true, s_.size());
            }
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') break;
            if (c < 0x20) {
                // The first problem found is the one kept. Reading continues to the closing quote,
                // so that only this string is lost and the cursor ends up behind it.
                if (problem.empty()) problem = fmt::format("holds the control character U+{:04X} unescaped", unsigned(c));
                continue;
            }
            if (i_ >= s_.size()) continue;  // the loop reports the missing end
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) {
                        if (problem.empty()) problem = "holds a broken \\u escape";
                        out += "\\u";
                        break;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                        std::size_t save = i_;
                        i_ += 2;
                        std::uint32_t low = 0;
                        if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            appendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                            break;
                        }
                        i_ = save;
                    }
                    if (cp >= 0xD800 && cp <= 0xDFFF) {
                        // Kept as written, so that a message can show the name.
                        if (problem.empty()) problem = fmt::format("is not valid UTF-8 (a lone surrogate \\u{:04x})", cp);
                        out += fmt::format("\\u{:04x}", cp);
                        break;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    if (problem.empty()) problem = fmt::format("holds an unknown escape '\\{}'", printable(std::string_view(&e, 1)));
                    break;
            }
        }
        if (problem.empty() && !isValidUtf8(out)) problem = "is not valid UTF-8";
        return true;
    }

    // Takes exactly four hex digits, highest first. cp must come in as zero, and its value means
    // nothing after a failure; the cursor moves only on success.
    bool hex4(std::uint32_t& cp) {
        if (i_ + 4 > s_.size()) return false;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_ + std::size_t(k)];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= std::uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= std::uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= std::uint32_t(h - 'A' + 10);
            else return false;
        }
        i_ += 4;
        return true;
    }

    // Any value at i_, however deeply nested, checked for syntax but not kept.
    bool skipValue() {
        // The closers still expected, innermost last, kept on the heap so that depth costs memory
        // and not call stack. No faults are raised in here: a NaN or a bad escape inside skipped
        // text goes unreported.
        std::vector<char> open;
        for (;;) {
            if (!skipSpace()) return false;
            if (i_ >= s_.size()) return syntax("unexpected end of text");
            char c = s_[i_];
            if (c == '{' || c == '[') {
                open.push_back(c == '{' ? '}' : ']');
                ++i_;
                if (!skipSpace()) return false;
                if (at(open.back())) {
                    ++i_;
                    open.pop_back();
                } else {
                    if (c == '{' && !skipMember()) return false;
                    continue;
                }
            } else if (c == '"') {
                if (!skipString()) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                // The test itself moves the cursor past the word, so this branch has nothing left
                // to do.
                if (skipWord("-Infinity")) {
                } else if (!skipNumber()) {
                    return syntax("invalid number");
                }
            } else if (!skipWord("true") && !skipWord("false") && !skipWord("null") && !skipWord("NaN") && !skipWord("Infinity")) {
                return syntax(fmt::format("unexpected '{}'", printable(s_.substr(i_, 1))));
            }
            // After a value: close what it ends, or go on to the next element.
            for (;;) {
                if (open.empty()) return true;
                if (!skipSpace()) return false;
                if (at(',')) {
                    ++i_;
                    if (open.back() == '}' && !skipMember()) return false;
                    break;
                }
                if (!at(open.back()))
                    return syntax(i_ >= s_.size() ? std::string("unexpected end of text")
                                                  : fmt::format("expected ',' or '{}', not '{}'", open.back(), printable(s_.substr(i_, 1))));
                ++i_;
                open.pop_back();
            }
        }
    }

    bool skipMember() {
        if (!skipSpace()) return false;
        if (!at('"')) return syntax(i_ >= s_.size() ? "unexpected end of text" : "expected a member name in double quotes");
        if (!skipString() || !skipSpace()) return false;
        if (!at(':')) return syntax(i_ >= s_.size() ? "unexpected end of text" : "expected ':' after the member name");
        ++i_;
        return true;
    }

    // Finds the end without decoding. Stepping over the character after a backslash keeps an
    // escaped quote from ending the string; it may carry the cursor past the end of the text,
    // which the loop test catches.
    bool skipString() {
        const std::size_t open = i_++;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            if (c == '\\') ++i_;
        }
        i_ = open;
        return syntax("a string that never ends", true, s_.size());
    }

    // Moves only on a match and does not look at what follows: for truex it takes true, and the
    // caller then rejects the x.
    bool skipWord(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    // Blanks, and comments where they are allowed; false on a comment that never ends.
    bool skipSpace() {
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
            // With comments off, a slash is left where it is, and the caller rejects it as an
            // unexpected character.
            if (!options_.comments || !at('/') || i_ + 1 >= s_.size()) return true;
            if (s_[i_ + 1] == '/') {
                std::size_t end = s_.find('\n', i_);
                i_ = end == std::string_view::npos ? s_.size() : end;
            } else if (s_[i_ + 1] == '*') {
                std::size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) return syntax("a comment that never ends", true, s_.size());
                i_ = end + 2;
            } else {
                return true;
            }
        }
    }

    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
    std::size_t bomEnd() const { return s_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

    static const void* objectPtr(const json& j) { return j.get_ptr<const json::object_t*>(); }

    // The three forms return false, so that a caller can report and leave in one statement. This
    // one marks the text as ending early when the cursor has reached its end.
    bool syntax(std::string what) { return syntax(std::move(what), i_ >= s_.size(), i_); }
    bool syntax(std::string what, bool endsEarly) { return syntax(std::move(what), endsEarly, i_); }
    bool syntax(std::string what, bool endsEarly, std::size_t offset) {
        out_.ok = false;
        out_.endsEarly = endsEarly;
        out_.errorPlace = placeOf(s_, offset);
        out_.error = fmt::format("parse error at {}: {}", describe(out_.errorPlace), what);
        return false;
    }

    // The cursor must already be past the value that begins at start, since the excerpt is cut
    // from the text between them. Once kMaxFaults are held, further ones are dropped without a
    // trace.
    void fault(JsonFaultKind kind, std::size_t start, std::string problem) {
        if (out_.faults.size() >= kMaxFaults) return;
        JsonFault f{kind, {}, start, {}, std::move(problem), std::string(s_.substr(start, std::min(kExcerpt, i_ - start)))};
        for (const Frame& frame : stack_) {
            if (f.path.size() >= JsonFault::kMaxPath) break;
            // For {"a":[1,NaN]} this gives "a" and "[1]", as count has not yet moved past the bad
            // value. The outer parts are the ones kept when the path reaches kMaxPath.
            f.path.push_back(frame.object ? frame.key : fmt::format("[{}]", frame.count));
        }
        out_.faults.push_back(std::move(f));
    }

    // Lines and columns of every fault in one pass over the text.
    void placeFaults() {
        // A single sweep is enough because faults are recorded in order of offset: a skipped value
        // raises at most one, at its own start.
        std::size_t line = 1, lineStart = 0, at = 0;
        for (JsonFault& f : out_.faults) {
            for (; at < f.offset && at < s_.size(); ++at)
                if (s_[at] == '\n') {
                    ++line;
                    lineStart = at + 1;
                }
            f.place = {line, f.offset - lineStart + 1};
        }
    }

    std::string_view s_;
    const JsonReadOptions& options_;
    std::size_t i_ = 0;
    std::vector<Frame> stack_;
    json root_;
    JsonRead out_;
};

}  // namespace

TextPlace placeOf(std::string_view text, std::size_t offset) {
    // An offset past the end is taken as the end itself, which keeps the iterator arithmetic below
    // in range.
    offset = std::min(offset, text.size());
    std::size_t line = 1 + std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
    std::size_t lineStart = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return {line, column};
}

std::string describe(TextPlace place) { return fmt::format("line {}, column {}", place.line, place.column); }

// Takes the length of each sequence from its lead byte, then rebuilds the code point to test its
// range. C0, C1 and F5 upwards are refused as lead bytes, so two-byte forms need no overlong test
// later.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + extra. A text that is just E2 82 has i = 0, extra = 2 and
        // size 2, and is refused here before the loop could read past its end.
        if (i + std::size_t(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Control bytes are escaped, and bytes from 0x80 up only when the text as a whole is not valid
// UTF-8. A caller passing one byte of a multi-byte character thus gets \xe2, not half a character.
// The limit is tested before each byte is added, so an escape and the dots can run past it.
std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    const bool utf8 = isValidUtf8(text);
    for (unsigned char c : text) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) out += fmt::format("\\x{:02x}", c);
        else out += char(c);
    }
    return out;
}

// Index parts join without a dot, so the parts a, [1], b read a[1].b. An empty path means the root
// value.
std::string JsonFault::where() const {
    std::string out;
    for (const std::string& part : path) {
        if (!out.empty() && !part.starts_with('[')) out += '.';
        out += part.starts_with('[') ? part : printable(part);
    }
    return out.empty() ? "the document" : out;
}

std::string JsonFault::message() const { return problem + " at " + describe(place); }

// Compares whole parts from the outermost inwards, with array steps written as "[0]". An empty
// prefix matches every fault, and the size test keeps path[k] in range.
bool JsonFault::under(std::initializer_list<std::string_view> prefix) const {
    if (prefix.size() > path.size()) return false;
    std::size_t k = 0;
    for (std::string_view part : prefix)
        if (path[k++] != part) return false;
    return true;
}

JsonRead readJson(std::string_view text, const JsonReadOptions& options) { return Reader(text, options).run(); }

// Stricter than readJson: text that parses but holds a fault is refused too, with the earliest
// fault as the message. On failure out is left alone, though positions may already hold entries
// for what was read.
bool parseContentJson(std::string_view text, nlohmann::json& out, std::string& error, JsonPositions* positions) {
    JsonRead read = readJson(text, {.comments = true, .positions = positions});
    if (!read.ok) {
        error = read.error;
        return false;
    }
    if (!read.faults.empty()) {
        error = read.faults.front().message();
        return false;
    }
    // The move keeps the object addresses recorded in positions valid; a copy of the tree has its
    // objects at other addresses.
    out = std::move(read.value);
    return true;
}

}  // namespace ws
