/*
 * Reads, checks, changes and writes the settings, with one table giving each key its kind, its
 * range and the place its value lives. Values from the file and typed text both pass through
 * parseEntry(), which checks a JSON value before storing it; jsonOf() goes the other way for
 * saving, querying and comparing. open() comes first: it starts from the defaults and remembers
 * the file and the action map that save() and resetToDefaults() use later. A change marks the
 * store dirty and raises the revision; the file is written by save(), which open() itself calls
 * when it could read only part of a damaged file.
 */
#include "engine/save/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/ui/actions.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/save/user_file.h"

namespace ws {

namespace {

constexpr int kFileVersion = 1;

// Choice and Language are tied to the `quality` and `language` members by name in parseEntry() and
// jsonOf(), so a second entry of either kind would share the first one's value.
enum class Kind { Number, Flag, Choice, Language, Word };

// One setting: its key, kind, range and where its value lives.
struct Entry {
    std::string_view key;
    Kind kind;
    float min = 0, max = 0;
    // The member pointer that matches `kind` must be set, since parseEntry() and jsonOf() follow
    // it unchecked; Choice and Language leave all three null.
    float SettingValues::*number = nullptr;
    bool SettingValues::*flag = nullptr;
    std::string SettingValues::*word = nullptr;  // a Word: one of `words`
    std::span<const std::string_view> words{};
};

// The order is the one step() cycles through: auto, on, off, then auto again.
constexpr std::string_view kCaptionWords[] = {"auto", "on", "off"};
constexpr std::string_view kHoldWords[] = {"hold", "toggle"};

// The order here is the order of keys() and of the list in set()'s error. Flag rows fill the range
// and `number` only to reach `flag` by position.
const Entry kEntries[] = {
    {"audio.master", Kind::Number, 0, 1, &SettingValues::masterVolume},
    {"audio.music", Kind::Number, 0, 1, &SettingValues::musicVolume},
    {"audio.effects", Kind::Number, 0, 1, &SettingValues::effectsVolume},
    {"look.sensitivity", Kind::Number, 0.1f, 5, &SettingValues::lookSensitivity},
    {"look.mouseSensitivity", Kind::Number, 0.1f, 5, &SettingValues::mouseSensitivity},
    {"look.scopedMouseSensitivity", Kind::Number, 0.1f, 5, &SettingValues::scopedMouseSensitivity},
    {"look.invertY", Kind::Flag, 0, 0, nullptr, &SettingValues::invertY},
    {"video.fov", Kind::Number, 40, 100, &SettingValues::fieldOfView},
    {"video.quality", Kind::Choice},
    {"video.fullscreen", Kind::Flag, 0, 0, nullptr, &SettingValues::fullscreen},
    {"interface.language", Kind::Language},
    {"interface.textSize", Kind::Number, 1, 1.5f, &SettingValues::textSize},
    {.key = "audio.captions", .kind = Kind::Word, .word = &SettingValues::captions, .words = kCaptionWords},
    {"video.brightness", Kind::Number, 0.5f, 2, &SettingValues::brightness},
    {"interface.highContrast", Kind::Flag, 0, 0, nullptr, &SettingValues::highContrast},
    {.key = "controls.scope", .kind = Kind::Word, .word = &SettingValues::scopeButton, .words = kHoldWords},
    {.key = "controls.run", .kind = Kind::Word, .word = &SettingValues::runKey, .words = kHoldWords},
    {"look.aimAssist", Kind::Flag, 0, 0, nullptr, &SettingValues::aimAssist},
};

// A name's position is its Quality value, cast both ways, so the order must follow the
// enumerators. The file holds the name, not the number.
constexpr std::string_view kQualityNames[] = {"low", "medium", "high"};

const Entry* entryOf(std::string_view key) {
    for (const Entry& e : kEntries)
        if (e.key == key) return &e;
    return nullptr;
}

std::string accepted(const Entry& e) {
    switch (e.kind) {
        case Kind::Number: return fmt::format("a number from {} to {}", formatFloat(e.min), formatFloat(e.max));
        case Kind::Flag: return "true or false";
        case Kind::Choice: return "low, medium or high";
        case Kind::Language: return "auto or a language code of two or three letters (en, de, es, fr)";
        case Kind::Word: {
            std::string list;
            // Joins the words as a sentence would: "auto, on or off" for three, "hold or toggle"
            // for two.
            for (std::size_t i = 0; i < e.words.size(); ++i)
                list += (i == 0 ? "" : i + 1 == e.words.size() ? " or " : ", ") + std::string(e.words[i]);
            return list;
        }
    }
    return {};
}

// The value a JSON entry gives, or an error; the file and the driver share it.
bool parseEntry(const Entry& e, const nlohmann::json& v, SettingValues& into, std::string& error) {
    // A `break` is the way to refuse: it leads to the shared error below with `into` untouched.
    // Accepted values are stored and return at once.
    switch (e.kind) {
        case Kind::Number: {
            if (!v.is_number()) break;
            double d = v.get<double>();
            // NaN needs its own test because both range comparisons are false for it; set() can
            // produce one, as strtod reads "nan". A number outside the range is refused, not
            // clamped: 120 for video.fov does not become 100.
            if (!std::isfinite(d) || d < e.min || d > e.max) break;
            into.*e.number = float(d);
            return true;
        }
        case Kind::Flag:
            if (!v.is_boolean()) break;
            into.*e.flag = v.get<bool>();
            return true;
        case Kind::Choice:
            if (!v.is_string()) break;
            for (std::size_t i = 0; i < std::size(kQualityNames); ++i)
                if (v.get<std::string>() == kQualityNames[i]) {
                    into.quality = Quality(i);
                    return true;
                }
            break;
        case Kind::Language: {
            if (!v.is_string()) break;
            const std::string code = v.get<std::string>();
            // Only the form is checked, not whether such a language is shipped: "xx" passes, "EN"
            // and "en-US" do not.
            const bool letters = code.size() >= 2 && code.size() <= 3 &&
                                 std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            if (code != "auto" && !letters) break;
            into.language = code;
            return true;
        }
        case Kind::Word:
            if (!v.is_string()) break;
            for (std::string_view w : e.words)
                if (v.get<std::string>() == w) {
                    into.*e.word = w;
                    return true;
                }
            break;
    }
    // The refused value may be a whole nested array or object, so the message shows no more than
    // its first 40 bytes.
    std::string shown = v.dump();
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    error = fmt::format("{} takes {}, not {}", e.key, accepted(e), shown);
    return false;
}

// The inverse of parseEntry(). A float is widened to double, so 0.7 is written as
// 0.699999988079071, which narrows back to the same float when read.
nlohmann::json jsonOf(const Entry& e, const SettingValues& v) {
    switch (e.kind) {
        case Kind::Number: return v.*e.number;
        case Kind::Flag: return v.*e.flag;
        case Kind::Choice: return std::string(kQualityNames[int(v.quality)]);
        case Kind::Language: return v.language;
        case Kind::Word: return v.*e.word;
    }
    return nullptr;
}

}  // namespace

// Built on the first call and kept; the views point at string literals, so they stay valid for the
// whole run.
const std::vector<std::string_view>& Settings::keys() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> out;
        for (const Entry& e : kEntries) out.push_back(e.key);
        return out;
    }();
    return all;
}

void Settings::open(const std::filesystem::path& file, ActionMap* actions) {
    namespace fs = std::filesystem;
    file_ = file;
    actions_ = actions;
    // Reset before the first early return, so that a missing or unusable file leaves the defaults
    // and not the values of a file opened earlier.
    values_ = {};
    dirty_ = false;
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and goes on to the read instead of passing for a missing file.
    if (!fs::exists(fs::symlink_status(file, ec))) return;
    const std::string where = file.filename().string();
    std::string text, error, unusable;
    JsonRead read;
    if (!readTextFile(file, text, error, kMaxUserFileBytes)) {
        unusable = error;
    } else if (read = readJson(text); !read.ok) {
        unusable = "is not valid JSON (" + read.error + ")";
    } else if (read.value.is_null() && !read.faults.empty()) {
        // A null document with a fault noted gets the fault's own message, which says more than
        // "is not an object" would.
        unusable = "is not valid JSON (" + read.faults.front().message() + ")";
    } else if (!read.value.is_object()) {
        unusable = "is not an object";
    }
    // A damaged file is kept aside, as a damaged progress file is, unless this game may not
    // touch it; the defaults replace it at the next save.
    auto keepAside = [&]() -> std::string {
        // An empty note leaves the warning without a word about a kept copy, and the file stays
        // where it is.
        if (readOnly_) return {};
        std::string why;
        fs::path aside = moveAside(file, why);
        return aside.empty() ? fmt::format(" (it could not be kept aside: {})", why) : "; the damaged original is kept as " + aside.string();
    };
    if (!unusable.empty()) {
        log_.warning("settings: {} {}; using the defaults{}", file.string(), unusable, keepAside());
        return;
    }

    // A value the reader could not hold costs only the entry, or the action's binding, it is under.
    std::set<std::string, std::less<>> badEntries, badBindings;
    // Moves the file once, before the loop; std::exchange then hands the note to the first warning
    // and empties it, so later warnings do not repeat it.
    std::string aside = read.faults.empty() ? std::string() : keepAside();
    for (const JsonFault& f : read.faults) {
        if (f.path.size() >= 2 && f.path[0] == "bindings") {
            // Several faults inside one action's binding give a single warning.
            if (!badBindings.insert(f.path[1]).second) continue;
            log_.warning("settings: {}: bindings.{}: {}; the default binding stays{}", where, printable(f.path[1]), f.message(),
                         std::exchange(aside, {}));
        } else if (!f.path.empty()) {
            if (!badEntries.insert(f.path[0]).second) continue;
            log_.warning("settings: {}: {}: {}; using the default{}", where, printable(f.path[0]), f.message(), std::exchange(aside, {}));
        }
    }
    const nlohmann::json& doc = read.value;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        // An entry in badEntries has had its warning above; skipping it keeps the default without
        // a second one.
        if (key == "version" || badEntries.count(key)) continue;
        if (key == "bindings") {
            if (!actions_) continue;
            // A copy, since the document is const here and the faulty bindings have to go before
            // the action map sees the rest. erase() by name throws on anything but an object,
            // hence the test.
            nlohmann::json bindings = *it;
            if (bindings.is_object())
                for (const std::string& name : badBindings) bindings.erase(name);
            std::vector<std::string> errors;
            actions_->applyChangedBindings(bindings, where + ": bindings", errors);
            for (auto& e : errors) log_.warning("settings: {}; the default binding stays", e);
            continue;
        }
        const Entry* e = entryOf(key);
        if (!e) {
            log_.warning("settings: {}: unknown setting '{}'; ignored", where, printable(key));
            continue;
        }
        // parseEntry() stores nothing on failure, so the default stays. A value of the wrong type
        // or range is not among read.faults, and so does not by itself get the file moved aside or
        // rewritten.
        if (!parseEntry(*e, *it, values_, error)) log_.warning("settings: {}: {}; using the default", where, error);
    }
    ++revision_;
    // What could be read is written back at once, so the next start reads a sound file.
    if (!read.faults.empty() && !readOnly_) {
        // Set first so that a failed write leaves the store dirty; save() clears it only once it
        // succeeds.
        dirty_ = true;
        save();
    }
}

bool Settings::save() {
    // With no file, or when writing is not allowed, the values live in memory only, and that
    // counts as saved.
    if (file_.empty() || readOnly_) {
        dirty_ = false;
        return true;
    }
    // Built afresh from the table, so a key that open() ignored as unknown is gone from the file
    // after a save.
    nlohmann::json doc = {{"version", kFileVersion}};
    for (const Entry& e : kEntries) doc[std::string(e.key)] = jsonOf(e, values_);
    if (actions_) doc["bindings"] = actions_->changedBindings();
    std::string error;
    if (!writeFileAtomically(file_, doc.dump(2) + "\n", error)) {
        // Logged on the first failure only, until a save succeeds again.
        if (!lastSaveFailed_) log_.error("settings: cannot save {}: {}", file_.string(), error);
        lastSaveFailed_ = true;
        return false;
    }
    dirty_ = false;
    lastSaveFailed_ = false;
    return true;
}

bool Settings::get(std::string_view key, std::string& out) const {
    const Entry* e = entryOf(key);
    if (!e) return false;
    nlohmann::json v = jsonOf(*e, values_);
    // jsonOf() yields a number, a boolean or a string for the table's kinds, so what is left at
    // the end is a string. Reading as float undoes the widening before the number is formatted.
    out = v.is_number() ? formatFloat(v.get<float>()) : v.is_boolean() ? (v.get<bool>() ? "true" : "false") : v.get<std::string>();
    return true;
}

bool Settings::set(std::string_view key, std::string_view text, std::string& error) {
    const Entry* e = entryOf(key);
    if (!e) {
        std::string known;
        for (const Entry& k : kEntries) known += (known.empty() ? "" : ", ") + std::string(k.key);
        error = fmt::format("no setting '{}' (settings: {})", key, known);
        return false;
    }
    nlohmann::json v;
    std::string s(text);
    if (s == "true" || s == "false") {
        v = s == "true";
    } else {
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // The whole text must be a number: "12abc" stops strtod early and stays a string. Empty
        // text needs the first test, because strtod stops at its end too and would make it 0.
        if (!s.empty() && end == s.c_str() + s.size()) v = d;
        else v = s;
    }
    SettingValues next = values_;
    if (!parseEntry(*e, v, next, error)) return false;
    // Setting the value already held succeeds but leaves the dirty flag and the revision alone.
    // Comparing as JSON serves every kind.
    if (jsonOf(*e, next) != jsonOf(*e, values_)) {
        values_ = next;
        dirty_ = true;
        ++revision_;
    }
    return true;
}

bool Settings::step(std::string_view key) {
    const Entry* e = entryOf(key);
    // A number has no next value, and a language is chosen from the list of those shipped.
    if (!e || e->kind == Kind::Number || e->kind == Kind::Language) return false;
    SettingValues next = values_;
    switch (e->kind) {
        case Kind::Flag: next.*e->flag = !(next.*e->flag); break;
        // Wraps round: from high, (2 + 1) % 3 is 0, which is low.
        case Kind::Choice: next.quality = Quality((int(next.quality) + 1) % int(std::size(kQualityNames))); break;
        case Kind::Word: {
            std::size_t at = 0;
            while (at < e->words.size() && e->words[at] != next.*e->word) ++at;
            // From "off", at index 2 of three, (2 + 1) % 3 leads back to "auto". A Word entry must
            // have words, or this divides by zero.
            next.*e->word = e->words[(at + 1) % e->words.size()];
            break;
        }
        case Kind::Number:
        case Kind::Language: break;
    }
    values_ = next;
    dirty_ = true;
    ++revision_;
    return true;
}

// Restores the key bindings too when there is an action map. The file keeps its old contents until
// the next save().
void Settings::resetToDefaults() {
    values_ = {};
    if (actions_) actions_->resetToDefaults();
    dirty_ = true;
    ++revision_;
}

}  // namespace ws
