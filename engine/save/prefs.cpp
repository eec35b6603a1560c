#include "engine/save/prefs.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/core/log.h"

namespace ws {

namespace fs = std::filesystem;

namespace {

constexpr int kFileVersion = 1;
constexpr std::size_t kShownValueLength = 40;

// Keys and values as a log line can show them: bytes that are not printable UTF-8 as \xNN,
// long texts cut short.
std::string printable(std::string_view text) {
    std::string out;
    bool utf8 = isValidUtf8(text);
    for (unsigned char c : text) {
        if (out.size() >= kShownValueLength) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8))
            out += fmt::format("\\x{:02x}", c);
        else
            out += char(c);
    }
    return out;
}

// The preferences file is read by hand rather than through a JSON library so that one bad
// value costs only its own key: a number beyond double range or a value nested a hundred
// thousand arrays deep is one dropped key, not a lost store or a crash. Nothing here
// recurses.
class PrefsFileReader {
public:
    explicit PrefsFileReader(std::string_view text) : s_(text) {}

    struct BadKey {
        std::string key;
        std::string problem;
    };
    std::map<std::string, std::int32_t, std::less<>> good;
    std::vector<BadKey> bad;

    // What makes the whole file unusable, or nothing.
    std::optional<std::string> read() {
        skipSpace();
        if (at('{')) return readDocument();
        std::size_t start = i_;
        if (i_ < s_.size() && skipValue() && (skipSpace(), i_ == s_.size()))
            return std::string("expected an object {\"version\": 1, \"ints\": {...}}");
        if (start == s_.size()) return std::string("is not valid JSON: the file is empty");
        return syntax();
    }

private:
    std::optional<std::string> readDocument() {
        ++i_;
        bool sawVersion = false, sawInts = false;
        std::string version;
        skipSpace();
        if (at('}')) {
            ++i_;
        } else {
            for (;;) {
                skipSpace();
                std::string key;
                if (!readString(key)) return syntax();
                if (!expect(':')) return syntax();
                skipSpace();
                if (key == "version") {
                    sawVersion = true;
                    std::size_t start = i_;
                    if (!skipValue()) return syntax();
                    version.assign(s_.substr(start, i_ - start));
                } else if (key == "ints") {
                    sawInts = true;
                    if (at('{')) {
                        if (!readInts()) return syntax();
                    } else {
                        if (!skipValue()) return syntax();
                        return std::string("\"ints\" is not an object");
                    }
                } else if (!skipValue()) {
                    return syntax();
                }
                skipSpace();
                if (at(',')) {
                    ++i_;
                    continue;
                }
                if (at('}')) {
                    ++i_;
                    break;
                }
                return syntax();
            }
        }
        skipSpace();
        if (i_ != s_.size()) return syntax();
        if (!sawVersion) return std::string("no \"version\"");
        if (version != std::to_string(kFileVersion)) return "unsupported version " + printable(version);
        if (!sawInts) return std::string("no \"ints\"");
        return std::nullopt;
    }

    bool readInts() {
        ++i_;
        skipSpace();
        if (at('}')) {
            ++i_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (!readString(key)) return false;
            if (!expect(':')) return false;
            skipSpace();
            std::size_t start = i_;
            bool number = i_ < s_.size() && (s_[i_] == '-' || (s_[i_] >= '0' && s_[i_] <= '9'));
            if (!skipValue()) return false;
            std::string_view token = s_.substr(start, i_ - start);
            if (!isValidUtf8(key)) {
                bad.push_back({key, "is not valid UTF-8"});
            } else if (auto problem = number ? integerProblem(token) : std::optional<std::string>("is not an integer")) {
                bad.push_back({key, *problem + ": " + printable(token)});
                good.erase(key);
            } else {
                good[key] = parsed_;
            }
            skipSpace();
            if (at(',')) {
                ++i_;
                continue;
            }
            if (at('}')) {
                ++i_;
                return true;
            }
            return false;
        }
    }

    // Whether a number token holds a 32-bit integer; leaves it in parsed_.
    std::optional<std::string> integerProblem(std::string_view token) {
        const char* first = token.data();
        const char* last = first + token.size();
        if (token.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t v = 0;
            auto [end, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || end != last || v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max())
                return std::string("is out of range");
            parsed_ = std::int32_t(v);
            return std::nullopt;
        }
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(d)))
            return std::string("is out of range");
        if (ec != std::errc() || end != last || d != std::floor(d)) return std::string("is not an integer");
        if (d < double(std::numeric_limits<std::int32_t>::min()) || d > double(std::numeric_limits<std::int32_t>::max()))
            return std::string("is out of range");
        parsed_ = std::int32_t(d);
        return std::nullopt;
    }

    // Any JSON value, however deeply nested, with a stack of open brackets on the heap.
    bool skipValue() {
        std::vector<char> open;
        for (;;) {
            skipSpace();
            if (i_ >= s_.size()) return false;
            char c = s_[i_];
            if (c == '{' || c == '[') {
                open.push_back(c == '{' ? '}' : ']');
                ++i_;
                skipSpace();
                if (at(open.back())) {
                    ++i_;
                    open.pop_back();
                } else {
                    if (c == '{' && !readMember()) return false;
                    continue;
                }
            } else if (c == '"') {
                std::string ignored;
                if (!readString(ignored)) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!skipNumber()) return false;
            } else if (!skipWord("true") && !skipWord("false") && !skipWord("null")) {
                return false;
            }
            // After a value: close what it ends, or go on to the next element.
            for (;;) {
                if (open.empty()) return true;
                skipSpace();
                if (at(',')) {
                    ++i_;
                    if (open.back() == '}' && (skipSpace(), !readMember())) return false;
                    break;
                }
                if (!at(open.back())) return false;
                ++i_;
                open.pop_back();
            }
        }
    }

    // `"key":` of an object member.
    bool readMember() {
        std::string ignored;
        return readString(ignored) && expect(':');
    }

    bool skipNumber() {
        auto digits = [&] {
            std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ > from;
        };
        if (at('-')) ++i_;
        if (at('0')) {
            ++i_;
        } else if (!digits()) {
            return false;
        }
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

    bool skipWord(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    // A JSON string as bytes; escapes decoded. Lone surrogates become bytes that fail the
    // UTF-8 check, so such a key is refused like any other malformed one.
    bool readString(std::string& out) {
        if (!at('"')) return false;
        ++i_;
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (i_ >= s_.size()) return false;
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
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                    std::size_t save = i_;
                    i_ += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        i_ = save;
                }
                appendUtf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool hex4(std::uint32_t& cp) {
        if (i_ + 4 > s_.size()) return false;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= std::uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= std::uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= std::uint32_t(h - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t cp) {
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

    void skipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool expect(char c) {
        skipSpace();
        if (!at(c)) return false;
        ++i_;
        return true;
    }

    std::string syntax() const {
        std::size_t line = 1, column = 1;
        for (std::size_t k = 0; k < i_ && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        if (i_ >= s_.size()) return fmt::format("is not valid JSON: it ends early at line {}, column {}", line, column);
        return fmt::format("is not valid JSON at line {}, column {}", line, column);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::int32_t parsed_ = 0;
};

// `prefs.json.damaged-20261224-045600`, with a counter when that name is taken.
fs::path asideName(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path aside = file;
        aside += std::string(".damaged-") + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        if (!fs::exists(aside, ec)) return aside;
    }
}

}  // namespace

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

void Prefs::open(const fs::path& file) {
    file_ = file;
    values_.clear();
    dirty_ = false;

    std::error_code ec;
    auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return;

    std::string problem;
    PrefsFileReader reader("");
    std::string text;
    if (ec) {
        problem = "cannot be read: " + ec.message();
    } else if (status.type() != fs::file_type::regular) {
        problem = "is not a regular file";
    } else {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        if (in) buffer << in.rdbuf();
        if (!in || in.bad()) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
        } else {
            text = buffer.str();
            reader = PrefsFileReader(text);
            if (auto wrong = reader.read()) problem = *wrong;
        }
    }
    if (problem.empty() && reader.bad.empty()) {
        values_ = std::move(reader.good);
        return;
    }

    fs::path aside = asideName(file);
    fs::rename(file, aside, ec);
    if (!problem.empty()) {
        if (ec)
            log_.info("prefs: {} {}; could not move it aside ({}); starting from defaults", file.string(), problem, ec.message());
        else
            log_.info("prefs: {} {}; moved aside to {}; starting from defaults", file.string(), problem, aside.string());
        return;
    }

    // Only some keys are bad: the others keep their values, and a sound file replaces the
    // damaged one at once so that the next start reads it cleanly.
    for (const auto& b : reader.bad)
        log_.info("prefs: {}: \"{}\" {}; that key is dropped, the others are kept", file.string(),
                  printable(b.key), b.problem);
    values_ = std::move(reader.good);
    if (ec) {
        log_.info("prefs: could not keep the damaged {} aside ({}); it is replaced at the next save", file.string(),
                  ec.message());
        dirty_ = true;
        return;
    }
    log_.info("prefs: the damaged original of {} is kept as {}", file.string(), aside.string());
    dirty_ = true;
    save();
}

std::int32_t Prefs::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Prefs::setInt(std::string_view key, std::int32_t value) {
    // A key that is not UTF-8 cannot be written as JSON; storing it would fail every later save.
    if (!isValidUtf8(key)) {
        if (refusedKeys_.insert(std::string(key)).second)
            log_.info("prefs: key \"{}\" is not valid UTF-8; it is not stored", printable(key));
        return;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
        dirty_ = true;
    } else if (it->second != value) {
        it->second = value;
        dirty_ = true;
    }
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Prefs::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Prefs::save() {
    // A store that was never given a file lives in memory only (tests, tools).
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    nlohmann::json ints = nlohmann::json::object();
    for (auto& [key, value] : values_) ints[key] = value;
    nlohmann::json doc = {{"version", kFileVersion}, {"ints", std::move(ints)}};
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string error;
    if (!writeFileAtomically(file_, text, error)) {
        if (!lastSaveFailed_) log_.info("prefs: cannot save {}: {}", file_.string(), error);
        lastSaveFailed_ = true;
        return false;
    }
    dirty_ = false;
    lastSaveFailed_ = false;
    return true;
}

}  // namespace ws
