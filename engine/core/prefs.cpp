/*
 * Keeps named 32-bit integers in memory and stores them as one JSON document. Opening a file
 * replaces everything held; a file that fails any check is moved aside as a whole and the store
 * starts empty. Changes stay in memory and mark the store dirty until a save succeeds, and each
 * save writes the full set, not just what changed.
 */
#include "engine/core/prefs.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace ws {

namespace fs = std::filesystem;

namespace {

// Files must carry exactly this number, so raising it makes open reject and move aside files saved
// before.
constexpr int kFileVersion = 1;

// What is wrong with a prefs document, or nothing when it is sound; fills `out` as it goes.
std::optional<std::string> readDocument(const nlohmann::json& doc, std::map<std::string, std::int32_t, std::less<>>& out) {
    if (!doc.is_object()) return "expected an object {\"version\": 1, \"ints\": {...}}";
    auto version = doc.find("version");
    if (version == doc.end()) return "no \"version\"";
    if (!version->is_number_integer() || version->get<std::int64_t>() != kFileVersion)
        return "unsupported version " + version->dump();
    auto ints = doc.find("ints");
    if (ints == doc.end()) return "no \"ints\"";
    if (!ints->is_object()) return "\"ints\" is not an object";
    // Entries ahead of a bad one are already in `out` when this returns a problem, so the caller
    // has to clear it.
    for (auto it = ints->begin(); it != ints->end(); ++it) {
        const auto& v = it.value();
        // A double holds every 32-bit integer exactly, so one range check below serves all number
        // kinds.
        double d;
        if (v.is_number_integer()) {
            if (v.is_number_unsigned()) {
                // 2147483647 passes and 2147483648 is refused here.
                if (v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
                    return "value of \"" + it.key() + "\" is out of range: " + v.dump();
                d = double(v.get<std::uint64_t>());
            } else {
                d = double(v.get<std::int64_t>());
            }
        } else if (v.is_number_float()) {
            d = v.get<double>();
            // A float with no fraction counts as an integer: 3.0 is stored as 3, while 3.5 is
            // refused.
            if (!std::isfinite(d) || d != std::floor(d)) return "value of \"" + it.key() + "\" is not an integer: " + v.dump();
        } else {
            return "value of \"" + it.key() + "\" is not an integer: " + v.dump();
        }
        // Must come before the cast, since converting an out-of-range double to an integer is
        // undefined.
        if (d < double(std::numeric_limits<std::int32_t>::min()) || d > double(std::numeric_limits<std::int32_t>::max()))
            return "value of \"" + it.key() + "\" is out of range: " + v.dump();
        out[it.key()] = std::int32_t(d);
    }
    return std::nullopt;
}

}  // namespace

void Prefs::open(const fs::path& file) {
    // Set before any check, so that save has a target even when the file is missing or damaged.
    file_ = file;
    values_.clear();
    dirty_ = false;

    std::error_code ec;
    auto status = fs::status(file, ec);
    // A missing file is a normal first start and is not logged. Tested ahead of `ec`, which can be
    // set for a missing path too.
    if (status.type() == fs::file_type::not_found) return;

    std::string problem;
    if (ec) {
        problem = "cannot be read: " + ec.message();
    } else if (status.type() != fs::file_type::regular) {
        problem = "is not a regular file";
    } else {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        if (in) text << in.rdbuf();
        // Looks at `in`, not `text`: copying an empty file sets the fail bit on `text` only. Such
        // a file gets past this check and is then reported as invalid JSON.
        if (!in || in.bad()) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
        } else {
            try {
                auto doc = nlohmann::json::parse(text.str());
                if (auto wrong = readDocument(doc, values_)) problem = *wrong;
            } catch (const nlohmann::json::parse_error& e) {
                problem = std::string("is not valid JSON: ") + e.what();
            }
        }
    }
    if (problem.empty()) return;

    // Drops whatever was read before the problem turned up, so a damaged file never loads in part.
    values_.clear();
    fs::path aside;
    // Takes the first free number, so a second damaged file becomes ".damaged-2" and the earlier
    // one is kept.
    for (int n = 1;; ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
        if (!fs::exists(aside, ec)) break;
    }
    fs::rename(file, aside, ec);
    if (ec)
        log_.info("prefs: {} {}; could not move it aside ({}); starting from defaults", file.string(), problem, ec.message());
    else
        log_.info("prefs: {} {}; moved aside to {}; starting from defaults", file.string(), problem, aside.string());
}

// The fallback is only returned, never stored, so hasKey stays false for that key.
std::int32_t Prefs::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Prefs::setInt(std::string_view key, std::int32_t value) {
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
    std::string text = doc.dump(2) + "\n";

    std::string error;
    if (!writeFileAtomically(file_, text, error)) {
        // Logged once per run of failures; the next successful save clears the flag and so allows
        // a new message. dirty_ is left as it was, so pending changes still count as unsaved.
        if (!lastSaveFailed_) log_.info("prefs: cannot save {}: {}", file_.string(), error);
        lastSaveFailed_ = true;
        return false;
    }
    dirty_ = false;
    lastSaveFailed_ = false;
    return true;
}

}  // namespace ws
