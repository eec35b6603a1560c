// The player's settings: volumes, look sensitivity, invert Y, field of view, graphics
// quality, full screen and the key and pad bindings. They live in settings.json in the data
// folder, apart from the progress save, written atomically at the end of a frame that
// changed them and at exit. An unknown or damaged entry falls back to its default with one
// log line; the rest of the file still counts.
//
// Keys: audio.master, audio.music, audio.effects (0..1), look.sensitivity,
// look.mouseSensitivity (0.1..5, 1 is the game's own feel), look.scopedMouseSensitivity (0.1..5,
// on top of the scope's own scaling by its magnification), look.invertY (true/false),
// video.fov (40..100 degrees), video.quality (low, medium, high), video.fullscreen,
// interface.language (auto, or a language code such as de), interface.textSize (1..1.5: every
// label of the interface drawn that much larger where it has the room).
// For players who see, hear or move differently: audio.captions (auto: shown while the
// sound is off; on, off), video.brightness (0.5..2, lifts dark levels), interface.highContrast
// (solid HUD panels), controls.scope and controls.run (hold or toggle), look.aimAssist (the
// touch look slows over an animal).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class Log;
class ActionMap;

enum class Quality { Low, Medium, High };

// What each graphics quality costs: ground shadows on or off, the share of the scene's far
// clip plane that is drawn, the share of the window's pixels the 3D view is drawn at
// (then scaled up; the interface is always drawn at full size), and the ground's close-up
// detail on or off.
struct QualityLevel {
    bool shadows;
    float drawDistance;
    float renderScale;
    bool groundDetail;
    float groundCover;  // metres of grass and flowers grown round the eye; 0: the scatter's tufts alone
    int shadowMap;      // texels a side of the sun's shadow map; 0: blob shadows (when `shadows`)
};
constexpr QualityLevel qualityLevel(Quality q) {
    constexpr QualityLevel levels[] = {{false, 0.5f, 0.6f, false, 0, 0}, {true, 0.75f, 0.8f, true, 9, 0}, {true, 1.0f, 1.0f, true, 28, 2048}};
    return levels[int(q)];
}

struct SettingValues {
    float masterVolume = 1, musicVolume = 1, effectsVolume = 1;
    float lookSensitivity = 1, mouseSensitivity = 1, scopedMouseSensitivity = 1;
    bool invertY = false;
    float fieldOfView = 60;
    Quality quality = Quality::High;
    bool fullscreen = false;
    std::string language = "auto";  // "auto" (the system's), or a language code: "en", "de" ...
    float textSize = 1;
    std::string captions = "auto";  // "auto", "on", "off"
    float brightness = 1;
    bool highContrast = false;
    std::string scopeButton = "hold", runKey = "hold";  // "hold" or "toggle"
    bool aimAssist = false;
    // Captions show when asked for, and by default whenever the player cannot hear the game.
    bool captionsShown() const {
        return captions == "on" || (captions == "auto" && (masterVolume <= 0 || effectsVolume <= 0));
    }
};

class Settings {
public:
    explicit Settings(Log& log) : log_(log) {}

    // Reads `file` (a missing file is all defaults); bindings in it go to `actions`.
    void open(const std::filesystem::path& file, ActionMap* actions);
    bool save();
    void saveIfDirty() {
        if (dirty_) save();
    }

    const SettingValues& values() const { return values_; }
    // Every key the settings know, in the order the settings screen shows them.
    static const std::vector<std::string_view>& keys();
    // The value as text ("0.8", "true", "high"); false for an unknown key.
    bool get(std::string_view key, std::string& out) const;
    // Sets from text; false with `error` naming the key and the values it takes.
    bool set(std::string_view key, std::string_view text, std::string& error);
    // The next value of a flag or a choice, as a settings row's button steps it (wrapping);
    // false for a number or an unknown key.
    bool step(std::string_view key);
    void resetToDefaults();
    // The bindings changed (rebinding, reset): they are saved with the rest.
    void bindingsChanged() {
        dirty_ = true;
        ++revision_;
    }

    // Changes whenever any setting does, so that appliers can tell cheaply.
    std::uint32_t revision() const { return revision_; }
    bool dirty() const { return dirty_; }
    // Reads but never writes or moves the file (another game holds the data folder).
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

private:
    Log& log_;
    std::filesystem::path file_;
    ActionMap* actions_ = nullptr;
    SettingValues values_;
    bool dirty_ = false;
    bool readOnly_ = false;
    bool lastSaveFailed_ = false;
    std::uint32_t revision_ = 0;
};

}  // namespace ws
