#include "engine/save/prefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/file_writer.h"
#include "engine/platform/platform.h"
#include "engine/content/json_reader.h"
#include "engine/core/log.h"
#include "engine/save/user_file.h"

namespace ws {

namespace fs = std::filesystem;

namespace {

constexpr int kFileVersion = 1;

struct BadKey {
    std::size_t offset;
    std::string key;
    std::string problem;
};

// Whether a number holds a 32-bit integer ("2e3" and "-0.0" do); the problem when not.
std::optional<std::string> integerProblem(const nlohmann::json& v, std::int32_t& out) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(kMax)) return std::string("is out of range");
        out = std::int32_t(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < kMin || i > kMax) return std::string("is out of range");
        out = std::int32_t(i);
        return std::nullopt;
    }
    if (!v.is_number_float()) return "is not an integer: " + printable(v.dump());
    double d = v.get<double>();
    if (d != std::floor(d)) return "is not an integer: " + printable(v.dump());
    if (d < double(kMin) || d > double(kMax)) return std::string("is out of range");
    out = std::int32_t(d);
    return std::nullopt;
}

// One bad value costs only its own key: a number beyond double range, NaN or a value nested a
// hundred thousand arrays deep is one dropped key, not a lost store or a crash. Returns what
// makes the whole file unusable, or nothing.
std::optional<std::string> readPrefsText(std::string_view text, std::map<std::string, std::int32_t, std::less<>>& good,
                                         std::vector<BadKey>& bad) {
    JsonPositions at;
    JsonRead read = readJson(text, {.positions = &at});
    if (!read.ok) {
        if (text.empty()) return std::string("is not valid JSON: the file is empty");
        if (read.endsEarly) return "is not valid JSON: it ends early at " + describe(read.errorPlace);
        return "is not valid JSON at " + describe(read.errorPlace);
    }
    const nlohmann::json& doc = read.value;
    if (!doc.is_object()) return std::string("expected an object {\"version\": 1, \"ints\": {...}}");
    auto version = doc.find("version");
    if (version == doc.end()) {
        for (const JsonFault& f : read.faults)
            if (f.under({"version"})) return "unsupported version " + printable(f.excerpt);
        return std::string("no \"version\"");
    }
    if (!version->is_number_integer() || *version != kFileVersion) return "unsupported version " + printable(version->dump());
    auto ints = doc.find("ints");
    if (ints == doc.end()) return std::string("no \"ints\"");
    if (!ints->is_object()) return std::string("\"ints\" is not an object");

    for (const JsonFault& f : read.faults) {
        if (f.path.size() < 2 || f.path[0] != "ints") continue;
        std::string problem;
        switch (f.kind) {
            case JsonFaultKind::NumberOverflow:
            case JsonFaultKind::NotANumber: problem = "is out of range: " + printable(f.excerpt); break;
            case JsonFaultKind::BadKey: problem = f.problem.substr(std::string_view("a member name ").size()); break;
            default: problem = "is not an integer: " + printable(f.excerpt); break;
        }
        bad.push_back({f.offset, f.path[1], std::move(problem)});
    }
    const void* intsObject = ints->get_ptr<const nlohmann::json::object_t*>();
    for (auto it = ints->begin(); it != ints->end(); ++it) {
        std::int32_t value = 0;
        if (auto problem = integerProblem(*it, value)) {
            auto offset = at.keyAt.find({intsObject, it.key()});
            bad.push_back({offset == at.keyAt.end() ? 0 : offset->second, it.key(), *problem});
        } else {
            good[it.key()] = value;
        }
    }
    // A key that is bad anywhere in the file is dropped, whatever a later copy of it says.
    for (const BadKey& b : bad) good.erase(b.key);
    std::stable_sort(bad.begin(), bad.end(), [](const BadKey& x, const BadKey& y) { return x.offset < y.offset; });
    std::set<std::string, std::less<>> seen;
    std::erase_if(bad, [&](const BadKey& b) { return !seen.insert(b.key).second; });
    return std::nullopt;
}

// A key as JSON writes it, in the letters it has (it is valid UTF-8): quotes, backslashes and
// control characters escaped.
void appendQuoted(std::string& out, std::string_view key) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

Prefs::Prefs(Log& log) : log_(log) {}

Prefs::~Prefs() = default;

void Prefs::open(const fs::path& file) {
    finishWrites();
    file_ = file;
    values_.clear();
    dirty_ = false;

    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return;

    std::string problem, text;
    std::map<std::string, std::int32_t, std::less<>> good;
    std::vector<BadKey> bad;
    if (!readTextFile(file, text, problem, kMaxUserFileBytes)) {
    } else if (auto wrong = readPrefsText(text, good, bad)) {
        problem = *wrong;
    }
    if (problem.empty() && bad.empty()) {
        values_ = std::move(good);
        return;
    }
    // A game that may not save leaves the file as it found it, for the one that may.
    if (readOnly_) {
        if (!problem.empty()) log_.warning("prefs: {} {}; starting from defaults", file.string(), problem);
        for (const auto& b : bad) log_.warning("prefs: {}: \"{}\" {}; that key is dropped", file.string(), printable(b.key), b.problem);
        values_ = std::move(good);
        return;
    }

    std::string why;
    const fs::path aside = moveAside(file, why);
    if (!problem.empty()) {
        if (aside.empty())
            log_.warning("prefs: {} {}; could not move it aside ({}); starting from defaults", file.string(), problem, why);
        else
            log_.warning("prefs: {} {}; moved aside to {}; starting from defaults", file.string(), problem, aside.string());
        return;
    }

    // Only some keys are bad: the others keep their values, and a sound file replaces the
    // damaged one at once so that the next start reads it cleanly.
    for (const auto& b : bad)
        log_.warning("prefs: {}: \"{}\" {}; that key is dropped, the others are kept", file.string(),
                  printable(b.key), b.problem);
    values_ = std::move(good);
    dirty_ = true;
    if (aside.empty()) {
        log_.warning("prefs: could not keep the damaged {} aside ({}); it is replaced at the next save", file.string(), why);
        return;
    }
    log_.warning("prefs: the damaged original of {} is kept as {}", file.string(), aside.string());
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

// The file as nlohmann's dump(2) lays it out, written by hand into a kept buffer so that a
// save in the middle of play allocates nothing once the buffer has grown.
void Prefs::serialize(std::string& out) const {
    // Room for the whole file at once: the buffers the background writer passes round grow
    // once each, not a doubling at a time.
    std::size_t size = 64;
    for (const auto& entry : values_) size += entry.first.size() * 6 + 24;
    out.clear();
    if (out.capacity() < size) out.reserve(size + size / 2);  // and for the keys play adds
    out += "{\n  \"ints\": {";
    bool first = true;
    char number[16];
    for (const auto& [key, value] : values_) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendQuoted(out, key);
        out += ": ";
        out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    }
    out += first ? "}" : "\n  }";
    out += ",\n  \"version\": ";
    out.append(number, std::to_chars(number, number + sizeof number, kFileVersion).ptr);
    out += "\n}\n";
}

void Prefs::writeInBackground(bool on) {
    finishWrites();
    if (!on) {
        writer_.reset();
        return;
    }
    if (!writer_ || writer_->file() != file_) writer_ = std::make_unique<BackgroundFileWriter>(file_);
}

void Prefs::finishWrites() {
    if (!writer_) return;
    writer_->finish();
    noteBackgroundOutcome();
}

// A failed background write is said once, and the store stays dirty so that the next frame's
// end writes again.
void Prefs::noteBackgroundOutcome() {
    bool ok = true;
    std::string error;
    if (!writer_->takeOutcome(ok, error)) return;
    if (ok) {
        lastSaveFailed_ = false;
        return;
    }
    if (!lastSaveFailed_) log_.error("prefs: cannot save {}: {}", file_.string(), error);
    lastSaveFailed_ = true;
    dirty_ = true;
}

void Prefs::saveIfDirty() {
    if (!writer_) {
        if (dirty_) save();
        return;
    }
    noteBackgroundOutcome();
    if (!dirty_) return;
    if (file_.empty() || readOnly_) {
        dirty_ = false;
        return;
    }
    serialize(text_);
    writer_->write(text_);
    dirty_ = false;
}

bool Prefs::save() {
    // A store that was never given a file lives in memory only (tests, tools), as does one of a
    // game that may not save.
    if (file_.empty() || readOnly_) {
        dirty_ = false;
        return true;
    }
    // An older text still on its way to the disk must not land after this one.
    finishWrites();
    std::string text;
    serialize(text);

    std::string error;
    if (!writeFileAtomically(file_, text, error)) {
        if (!lastSaveFailed_) log_.error("prefs: cannot save {}: {}", file_.string(), error);
        lastSaveFailed_ = true;
        return false;
    }
    dirty_ = false;
    lastSaveFailed_ = false;
    return true;
}

}  // namespace ws
