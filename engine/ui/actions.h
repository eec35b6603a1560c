// Named actions ("Fire", "Scope", "Pause", "MenuUp" ...) and the keys, game-pad buttons and
// mouse buttons that hold them, read from content/input/actions.json; the settings screen
// rebinds them. Names become ids when the map loads, so asking whether an action is held
// reads a few arrays and allocates nothing.
//
//   {"actions": {"Fire": {"keys": ["F"], "pad": ["RightTrigger"], "mouse": ["Left"]}, ...}}
//
// Mouse buttons count only while the pointer is captured; otherwise the mouse is a finger
// on the on-screen controls. A named input button of the action's own name holds it too (the
// driver's `button down Jump`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/input.h"

namespace ws {

using ActionId = int;
inline constexpr ActionId kNoAction = -1;

struct ActionBinding {
    std::vector<Key> keys;
    std::vector<PadButton> pads;
    std::vector<MouseButton> mouse;
    bool operator==(const ActionBinding&) const = default;
};

class ActionMap {
public:
    // Replaces the map with the document's; every fault is one error naming `where` and the
    // entry ("actions.json: actions.Fire.keys[1]: unknown key 'Fx'"), and the entry is left out.
    void load(const nlohmann::json& doc, std::string_view where, std::vector<std::string>& errors);

    ActionId find(std::string_view name) const;
    int size() const { return int(names_.size()); }
    const std::string& name(ActionId id) const { return names_[std::size_t(id)]; }

    bool held(const Input& input, ActionId id) const;
    // Held this frame and not the frame before.
    bool pressed(const Input& input, ActionId id) const;

    const ActionBinding& binding(ActionId id) const { return bindings_[std::size_t(id)]; }
    const ActionBinding& defaultBinding(ActionId id) const { return defaults_[std::size_t(id)]; }
    void setBinding(ActionId id, ActionBinding binding) { bindings_[std::size_t(id)] = std::move(binding); }
    // Makes `key` the action's first key. Actions come in two contexts, play and the menus
    // ("Menu..."); a key another action of the same context holds is swapped: that action
    // takes this one's old key. Actions of the other context keep theirs (pad A can fire in
    // play and still press in the menus). The keys that walk and look in play (W A S D, the
    // arrows) are not taken. Returns what the player should be told: empty when nothing but
    // this action changed, else the swap or the refusal.
    std::string rebindKey(ActionId id, Key key);
    std::string rebindPad(ActionId id, PadButton button);
    bool isMenuAction(ActionId id) const;
    // "pad A", "RT": a pad button as the settings screen and the lessons name it.
    static std::string_view padShortName(PadButton button);
    void resetToDefaults() { bindings_ = defaults_; }

    // "F, RightTrigger, mouse Left": how the settings screen and the driver show a binding.
    std::string describe(ActionId id) const;

    // The bindings that differ from the defaults, as saved in settings.json, and back.
    nlohmann::json changedBindings() const;
    void applyChangedBindings(const nlohmann::json& doc, std::string_view where, std::vector<std::string>& errors);

private:
    std::vector<std::string> names_;
    std::vector<ActionBinding> bindings_, defaults_;
};

}  // namespace ws
