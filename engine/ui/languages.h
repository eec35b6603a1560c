// The language the game is shown in: the "interface.language" setting ("auto" follows the
// system's locale: LC_ALL, LC_MESSAGES, LANG; in a browser, its language), read from
// <content>/locale/<language>.po. English, the game's own, needs no file; a language without
// one, or a file that cannot be read, shows English with one log line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/catalogue.h"

namespace ws {

class Languages : public Subsystem {
public:
    explicit Languages(Engine& engine);
    const char* name() const override { return "languages"; }
    void beginFrame() override { follow(); }

    // "en", "de", ...: the language shown now.
    const std::string& language() const { return language_; }
    // The shipped languages: English and every .po file under <content>/locale, sorted.
    std::vector<std::string> available() const;
    // What to draw for an English text.
    std::string_view translate(std::string_view english) { return catalogue_.translate(english); }
    Catalogue& catalogue() { return catalogue_; }

    // Applies the setting now (the subsystem does so at the start of each frame it changed).
    void follow();

private:
    Engine& engine_;
    Catalogue catalogue_;
    std::string language_ = "en";
    std::string wanted_;
    std::uint32_t revision_ = ~0u;
};

// The language "auto" stands for on this system ("" when the locale names none).
std::string systemLanguage();

}  // namespace ws
