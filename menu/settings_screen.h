// The settings screen's controls: each row edits one setting (engine/save/settings.h) and
// shows its value, so every change applies at once and the screen always shows what is in
// force. Bindings rows listen for the next key or pad button.
#pragma once

#include <string>

#include "engine/ui/actions.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Registry;

// A Slider on the same object sets the number setting `key`; the slider follows the
// setting when it changes elsewhere (the driver, a reset).
class SettingSlider : public Component {
public:
    std::string key;
    Ref<Text> valueLabel;  // shows the value, "" suffix
    std::string format = "percent";  // "percent" (0..1 as 0..100%), "degrees", "times"
    static void describe(Describe<SettingSlider>& d);
    void start() override;
    void update() override;
    void Changed(float value);

private:
    void show();
    Ref<Slider> slider_;
    std::uint32_t seen_ = ~0u;
};

// A button that flips a true/false setting, or steps a choice (video.quality) to the next.
class SettingToggle : public Component {
public:
    std::string key;
    Ref<Text> valueLabel;
    static void describe(Describe<SettingToggle>& d);
    void update() override;
    void Next();

private:
    std::uint32_t seen_ = ~0u;
};

// One action's binding; pressing it waits for the next key (or pad button), Escape cancels.
// What else the change moved (a swap) or why it was refused shows on `note` for a while.
class BindingButton : public Component {
public:
    std::string action;
    Ref<Text> valueLabel;
    Ref<Text> note;
    float noteSeconds = 5;
    static void describe(Describe<BindingButton>& d);
    void update() override;
    void Rebind();
    bool listening() const { return listenFrom_ >= 0; }

private:
    void show();
    void tell(const std::string& said);
    ActionId action_ = kNoAction;
    long listenFrom_ = -1;
    std::string noteText_;  // what the note said before
    double noteUntil_ = -1;
    std::uint32_t seen_ = ~0u;
};

// Every setting and binding back to its default.
class SettingsReset : public Component {
public:
    static void describe(Describe<SettingsReset>& d);
    void ResetAll();
};

void registerSettingsScreen(Registry& registry);

}  // namespace ws
