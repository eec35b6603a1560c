/*
 * Connects the settings screen's rows to the engine's settings and key bindings. The slider,
 * toggle and binding rows each remember the last settings revision they drew and redraw when it
 * differs, so a change made elsewhere reaches them without direct calls between rows. Input goes
 * the other way, through handlers that write to the settings. A binding row also has a listening
 * state, during which its update reads keys and pad buttons and leaves the prompt on screen.
 */
#include "menu/settings_screen.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/reflect.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void SettingSlider::describe(Describe<SettingSlider>& d) {
    d.field("key", &SettingSlider::key).field("valueLabel", &SettingSlider::valueLabel).field("format", &SettingSlider::format);
    d.handler("Changed", &SettingSlider::Changed);
}

void SettingSlider::start() { slider_ = object().getComponent<Slider>(); }

void SettingSlider::update() {
    const Settings& settings = engine().settings();
    // seen_ starts at the largest 32-bit value, so the first update draws the row unless the
    // revision happens to equal it.
    if (settings.revision() == seen_) return;
    seen_ = settings.revision();
    std::string text;
    if (slider_ && settings.get(key, text)) slider_->value = std::strtof(text.c_str(), nullptr);
    show();
}

void SettingSlider::Changed(float value) {
    std::string error;
    // A refused value is logged, and show() then reads the setting back, so the label gives the
    // stored value and not the requested one.
    if (!engine().settings().set(key, formatFloat(value), error)) engine().log().line("settings screen: " + error);
    show();
}

void SettingSlider::show() {
    std::string text;
    if (!valueLabel || !engine().settings().get(key, text)) return;
    float v = std::strtof(text.c_str(), nullptr);
    // A stored 0.456 shows as 46% in the percent format. In the last branch 1.26 becomes 12.6,
    // rounds to 13 and shows as 1.3.
    if (format == "percent") valueLabel->text = fmt::format("{}%", int(std::lround(v * 100)));
    else if (format == "degrees") valueLabel->text = fmt::format("{}\u00b0", int(std::lround(v)));
    else valueLabel->text = fmt::format("{}\u00d7", formatFloat(std::round(v * 10) / 10));
}

void SettingToggle::describe(Describe<SettingToggle>& d) {
    d.field("key", &SettingToggle::key).field("valueLabel", &SettingToggle::valueLabel);
    d.handler("Next", &SettingToggle::Next);
}

void SettingToggle::update() {
    const Settings& settings = engine().settings();
    if (settings.revision() == seen_) return;
    seen_ = settings.revision();
    std::string text;
    // Known values get a caption from the catalogue; others show as their own text in capitals.
    if (valueLabel && settings.get(key, text)) valueLabel->text = text == "true"     ? N_("ON")
                                                      : text == "false"  ? N_("OFF")
                                                      : text == "low"    ? N_("LOW")
                                                      : text == "medium" ? N_("MEDIUM")
                                                      : text == "high"   ? N_("HIGH")
                                                      : text == "auto"   ? N_("AUTO")
                                                      : text == "hold"   ? N_("HOLD")
                                                      : text == "toggle" ? N_("TOGGLE")
                                                                         : upper(text);
}

void SettingToggle::Next() {
    // The label is left alone here; update() rewrites it once the revision has moved.
    engine().settings().step(key);
}

void BindingButton::describe(Describe<BindingButton>& d) {
    d.field("action", &BindingButton::action)
        .field("valueLabel", &BindingButton::valueLabel)
        .field("note", &BindingButton::note)
        .field("noteSeconds", &BindingButton::noteSeconds);
    d.handler("Rebind", &BindingButton::Rebind);
}

void BindingButton::Rebind() {
    // From the next frame: the key or click that pressed this button is not the new binding.
    listenFrom_ = engine().frameCount() + 1;
    if (valueLabel) valueLabel->text = N_("press a key or pad button...");
}

void BindingButton::tell(const std::string& said) {
    // An empty message means there is nothing to report, so a note already showing keeps its text
    // and time.
    if (said.empty()) return;
    log(said);
    if (!note) return;
    // The original text is saved only when no message is pending. Otherwise a second message
    // within noteSeconds would save the first one, and that would be restored as the original.
    if (noteUntil_ < 0) noteText_ = note->text;
    note->text = said;
    noteUntil_ = engine().unscaledTime() + noteSeconds;
}

void BindingButton::update() {
    ActionMap& actions = engine().actions();
    // The name is looked up here and tried again each frame until it is found.
    if (action_ == kNoAction) action_ = actions.find(action);
    if (noteUntil_ >= 0 && engine().unscaledTime() >= noteUntil_) {
        noteUntil_ = -1;
        if (note) note->text = noteText_;
    }
    if (listening() && engine().frameCount() >= listenFrom_) {
        const Input& input = engine().input();
        bool done = false;
        // Takes the first key down in enum order, leaving out value 0. One press ends the search.
        for (int k = 1; k < int(Key::Count) && !done; ++k) {
            if (!input.keyDown(Key(k))) continue;
            // Escape still counts as done, so it ends the listening without changing the binding.
            if (Key(k) != Key::Escape) tell(actions.rebindKey(action_, Key(k)));
            done = true;
        }
        // Skipped when a key was found, so a key wins over a pad button pressed in the same frame.
        for (int p = 0; p < int(PadButton::Count) && !done; ++p) {
            if (!input.padButtonDown(PadButton(p))) continue;
            tell(actions.rebindPad(action_, PadButton(p)));
            done = true;
        }
        if (done) {
            // A refused binding ends the listening too; the player must press the row again to
            // retry.
            listenFrom_ = -1;
            engine().settings().bindingsChanged();
        }
        // Returns before the redraw below, which would otherwise replace the prompt while the row
        // is waiting.
        return;
    }
    if (engine().settings().revision() == seen_) return;
    seen_ = engine().settings().revision();
    show();
}

void BindingButton::show() {
    if (valueLabel) valueLabel->text = action_ == kNoAction ? N_("none") : engine().actions().describe(action_);
}

void SettingsReset::describe(Describe<SettingsReset>& d) { d.handler("ResetAll", &SettingsReset::ResetAll); }

void SettingsReset::ResetAll() { engine().settings().resetToDefaults(); }

void registerSettingsScreen(Registry& registry) {
    registry.add<SettingSlider>("SettingSlider");
    registry.add<SettingToggle>("SettingToggle");
    registry.add<BindingButton>("BindingButton");
    registry.add<SettingsReset>("SettingsReset");
}

}  // namespace ws
