/*
 * Works out which language to show from the settings or the environment and loads its
 * translations, with English in place whenever the file is missing or does not load.
 */
#include "engine/ui/languages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/save/settings.h"

namespace ws {

namespace fs = std::filesystem;

std::string systemLanguage() {
    // The first variable that is set and not empty decides, even if no language can be read from
    // it.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return languageOfLocale(v);
    return {};
}

Languages::Languages(Engine& engine) : engine_(engine) { follow(); }

std::vector<std::string> Languages::available() const {
    std::vector<std::string> out{"en"};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(engine_.config().contentDir / "locale", ec))
        if (e.path().extension() == ".po") out.push_back(e.path().stem().string());
    // English keeps the first place; only the rest is sorted.
    std::sort(out.begin() + 1, out.end());
    return out;
}

void Languages::follow() {
    if (engine_.settings().revision() == revision_) return;
    revision_ = engine_.settings().revision();
    std::string wanted = engine_.settings().values().language;
    if (wanted == "auto") wanted = systemLanguage();
    if (wanted.empty()) wanted = "en";
    // Compared with what was last asked for, not with what is shown, so a missing file is logged
    // once and not at each settings change.
    if (wanted == wanted_) return;
    wanted_ = wanted;
    catalogue_.clear();
    language_ = "en";
    if (wanted == "en") return;
    const fs::path file = engine_.config().contentDir / "locale" / (wanted + ".po");
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        engine_.log().line("language '" + wanted + "' has no translation (" + file.string() + "); showing English");
        return;
    }
    std::string error;
    if (!catalogue_.load(file, error)) {
        engine_.log().line(error + "; showing English");
        return;
    }
    language_ = wanted;
}

}  // namespace ws
