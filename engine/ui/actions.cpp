/*
 * Loads named actions with their key, pad and mouse bindings, tells whether one is held or just
 * pressed, and rebinds, describes and saves them. names_, bindings_ and defaults_ run in parallel,
 * and an ActionId is an index into all three. load() fills them and has to come before
 * applyChangedBindings(), which lays saved differences over the defaults; changedBindings()
 * produces those differences. Rebinding touches bindings_ alone, so the defaults stay available
 * for comparison and reset.
 */
#include "engine/ui/actions.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace ws {

namespace {

// One binding from {"keys": [...], "pad": [...], "mouse": [...]}; faults go to `errors`.
ActionBinding readBinding(const nlohmann::json& v, const std::string& place, std::vector<std::string>& errors) {
    // A faulty name is reported and skipped while the good ones stay, so load() can receive a
    // partial binding. applyChangedBindings() watches the error count and drops such a binding
    // whole.
    ActionBinding b;
    if (!v.is_object()) {
        errors.push_back(fmt::format("{}: expected {{\"keys\": [...], \"pad\": [...], \"mouse\": [...]}}", place));
        return b;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& kind = it.key();
        if (kind != "keys" && kind != "pad" && kind != "mouse") {
            errors.push_back(fmt::format("{}: unknown entry '{}' (expected keys, pad, mouse)", place, kind));
            continue;
        }
        if (!it->is_array()) {
            errors.push_back(fmt::format("{}.{}: expected a list of names", place, kind));
            continue;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& n = (*it)[i];
            // An entry that is not a string is dumped as text for the error message only: the
            // number 7 is reported as unknown key '7', even if a key has that name.
            std::string name = n.is_string() ? n.get<std::string>() : n.dump();
            std::string at = fmt::format("{}.{}[{}]", place, kind, i);
            if (kind == "keys") {
                Key k = n.is_string() ? keyFromName(name) : Key::Unknown;
                if (k == Key::Unknown) errors.push_back(fmt::format("{}: unknown key '{}'", at, name));
                else b.keys.push_back(k);
            } else if (kind == "pad") {
                PadButton p = n.is_string() ? padButtonFromName(name) : PadButton::Count;
                if (p == PadButton::Count) errors.push_back(fmt::format("{}: unknown pad button '{}'", at, name));
                else b.pads.push_back(p);
            } else {
                MouseButton m = n.is_string() ? mouseButtonFromName(name) : MouseButton::Count;
                if (m == MouseButton::Count) errors.push_back(fmt::format("{}: unknown mouse button '{}'", at, name));
                else b.mouse.push_back(m);
            }
        }
    }
    return b;
}

nlohmann::json writeBinding(const ActionBinding& b) {
    // Reading an entry back replaces the whole binding, so unchanged lists are written too. With
    // only the key changed, leaving out "pad" would clear the pad buttons.
    nlohmann::json keys = nlohmann::json::array(), pads = nlohmann::json::array(), mouse = nlohmann::json::array();
    for (Key k : b.keys) keys.push_back(std::string(keyName(k)));
    for (PadButton p : b.pads) pads.push_back(std::string(padButtonName(p)));
    for (MouseButton m : b.mouse) mouse.push_back(std::string(mouseButtonName(m)));
    return {{"keys", keys}, {"pad", pads}, {"mouse", mouse}};
}

}  // namespace

void ActionMap::load(const nlohmann::json& doc, std::string_view where, std::vector<std::string>& errors) {
    // The old map goes before the document is checked, so a bad document leaves no actions at all.
    // Ids found before a load may mean other actions after it.
    names_.clear();
    bindings_.clear();
    defaults_.clear();
    auto actions = doc.is_object() ? doc.find("actions") : doc.end();
    if (!doc.is_object() || actions == doc.end() || !actions->is_object()) {
        errors.push_back(fmt::format("{}: expected {{\"actions\": {{NAME: {{\"keys\": [...]}}}}}}", where));
        return;
    }
    // nlohmann::json keeps object keys sorted, so ids follow that order and not the document's:
    // with Fire listed before Aim, Aim still gets id 0.
    for (auto it = actions->begin(); it != actions->end(); ++it) {
        names_.push_back(it.key());
        defaults_.push_back(readBinding(*it, fmt::format("{}: actions.{}", where, it.key()), errors));
    }
    bindings_ = defaults_;
}

ActionId ActionMap::find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return ActionId(i);
    return kNoAction;
}

bool ActionMap::held(const Input& input, ActionId id) const {
    // kNoAction fails this test, so the result of a failed find() can be passed in and is simply
    // never held.
    if (id < 0 || id >= size()) return false;
    if (input.button(names_[std::size_t(id)])) return true;
    const ActionBinding& b = bindings_[std::size_t(id)];
    for (Key k : b.keys)
        if (input.key(k)) return true;
    for (PadButton p : b.pads)
        if (input.padButton(p)) return true;
    if (input.pointerCaptured())
        for (MouseButton m : b.mouse)
            if (input.mouseButton(m)) return true;
    return false;
}

bool ActionMap::pressed(const Input& input, ActionId id) const {
    if (!held(input, id)) return false;
    // Held now; pressed only when none of its inputs was held the frame before.
    const std::string& name = names_[std::size_t(id)];
    if (input.button(name) && !input.buttonDown(name)) return false;
    const ActionBinding& b = bindings_[std::size_t(id)];
    // With F held since an earlier frame, a second input of the same action gives no new press: F
    // is held but did not go down in this frame.
    for (Key k : b.keys)
        if (input.key(k) && !input.keyDown(k)) return false;
    for (PadButton p : b.pads)
        if (input.padButton(p) && !input.padButtonDown(p)) return false;
    if (input.pointerCaptured())
        for (MouseButton m : b.mouse)
            if (input.mouseButton(m) && !input.mouseButtonDown(m)) return false;
    // held() found at least one input, and each one held now went down in this frame.
    return true;
}

// The start of the name alone decides the context, and with it which actions can swap inputs and
// whether the walking keys are refused.
bool ActionMap::isMenuAction(ActionId id) const { return id >= 0 && id < size() && names_[std::size_t(id)].starts_with("Menu"); }

namespace {

// The keys of the joystick and the look stick in play: not actions, so nothing can take them.
constexpr Key kWalkAndLookKeys[] = {Key::W, Key::A, Key::S, Key::D, Key::Up, Key::Down, Key::Left, Key::Right};

// Short, as pads print them, so a binding fits its button in a small window.
constexpr std::string_view kPadShort[] = {"pad A", "pad B", "pad X", "pad Y", "LB", "RB", "LT", "RT", "Start", "Back",
                                          "D-pad up", "D-pad down", "D-pad left", "D-pad right"};
// The table is indexed by the button's value, so its order must follow PadButton. This checks only
// the count; a changed order would compile and show wrong names.
static_assert(std::size(kPadShort) == std::size_t(PadButton::Count));

std::string shownName(Key k) { return std::string(keyName(k)); }
std::string shownName(PadButton p) { return std::string(kPadShort[int(p)]); }

// One rebind for keys or pad buttons alike: `slots` picks the list of a binding.
template <class T, class Slots>
std::string rebind(std::vector<ActionBinding>& bindings, const std::vector<std::string>& names, ActionId id, T input, Slots slots,
                   const std::function<bool(ActionId)>& menu) {
    // Only the front input is replaced; others behind it stay bound. When the input is already in
    // front, nothing changes and there is nothing to tell.
    auto& mine = slots(bindings[std::size_t(id)]);
    if (!mine.empty() && mine.front() == input) return {};
    // With no old input to hand over, old equals input, which turns giveBack off below.
    const T old = mine.empty() ? input : mine.front();
    for (std::size_t other = 0; other < bindings.size(); ++other) {
        if (ActionId(other) == id || menu(ActionId(other)) != menu(id)) continue;
        auto& theirs = slots(bindings[other]);
        auto at = std::find(theirs.begin(), theirs.end(), input);
        if (at == theirs.end()) continue;
        // The other action receives the old input unless there is none or it has it already, which
        // avoids duplicates. Fire [F] taking E from Scope [E] leaves Fire [E] and Scope [F]; Scope
        // [E, F] would just drop E.
        const bool giveBack = old != input && std::find(theirs.begin(), theirs.end(), old) == theirs.end();
        // A menu action may not lose its last input without a replacement. Nothing has been
        // changed yet, so the refusal leaves both bindings as they were.
        if (!giveBack && theirs.size() == 1 && menu(ActionId(other)))
            return fmt::format("{} stays with {}: the menus need it", shownName(input), names[other]);
        // The input may already sit further back in this list, so it is removed before it goes in
        // front: [F, E] rebound to E becomes [E], not [E, E].
        std::erase(mine, input);
        if (mine.empty()) mine.push_back(input);
        else mine.front() = input;
        if (giveBack) {
            *at = old;
            return fmt::format("{} moved from {} to {}; {} now has {}", shownName(input), names[other], names[std::size_t(id)], names[other],
                               shownName(old));
        }
        // A play action can be left with an empty list here; the test above protects only menu
        // actions.
        theirs.erase(at);
        return fmt::format("{} moved from {} to {}", shownName(input), names[other], names[std::size_t(id)]);
    }
    std::erase(mine, input);
    if (mine.empty()) mine.push_back(input);
    else mine.front() = input;
    return {};
}

}  // namespace

std::string_view ActionMap::padShortName(PadButton button) { return button < PadButton::Count ? kPadShort[int(button)] : "?"; }

std::string ActionMap::rebindKey(ActionId id, Key key) {
    if (id < 0 || id >= size() || key == Key::Unknown) return {};
    // Menu actions skip this test, so the arrows can still move through the menus.
    if (!isMenuAction(id) && std::find(std::begin(kWalkAndLookKeys), std::end(kWalkAndLookKeys), key) != std::end(kWalkAndLookKeys))
        return fmt::format("{} walks or looks; choose another key", keyName(key));
    return rebind(bindings_, names_, id, key, [](ActionBinding& b) -> std::vector<Key>& { return b.keys; },
                  [this](ActionId a) { return isMenuAction(a); });
}

std::string ActionMap::rebindPad(ActionId id, PadButton button) {
    if (id < 0 || id >= size() || button == PadButton::Count) return {};
    // There is no refusal as for walking keys, because the reserved list holds keys only.
    return rebind(bindings_, names_, id, button, [](ActionBinding& b) -> std::vector<PadButton>& { return b.pads; },
                  [this](ActionId a) { return isMenuAction(a); });
}

std::string ActionMap::describe(ActionId id) const {
    if (id < 0 || id >= size()) return "none";
    const ActionBinding& b = bindings_[std::size_t(id)];
    std::string out;
    auto add = [&](std::string_view part) {
        if (!out.empty()) out += ", ";
        out += part;
    };
    for (Key k : b.keys) add(keyName(k));
    // Indexed by the button's value, so the order must follow MouseButton.
    constexpr std::string_view kMouseShort[] = {"L-click", "R-click", "M-click"};
    static_assert(std::size(kMouseShort) == std::size_t(MouseButton::Count));
    for (PadButton p : b.pads) add(kPadShort[int(p)]);
    for (MouseButton m : b.mouse) add(kMouseShort[int(m)]);
    return out.empty() ? "none" : out;
}

nlohmann::json ActionMap::changedBindings() const {
    nlohmann::json out = nlohmann::json::object();
    // The comparison counts order too: [E, F] against a default of [F, E] is a change and is
    // saved, since the front input is the one a rebind replaces.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!(bindings_[i] == defaults_[i])) out[names_[i]] = writeBinding(bindings_[i]);
    return out;
}

// Actions the document does not name keep the binding they have now, so earlier rebinds survive
// unless load() or resetToDefaults() ran first.
void ActionMap::applyChangedBindings(const nlohmann::json& doc, std::string_view where, std::vector<std::string>& errors) {
    if (!doc.is_object()) {
        errors.push_back(fmt::format("{}: expected an object of actions", where));
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        ActionId id = find(it.key());
        std::string place = fmt::format("{}.{}", where, it.key());
        if (id == kNoAction) {
            errors.push_back(fmt::format("{}: no action '{}'; left out", place, it.key()));
            continue;
        }
        std::size_t before = errors.size();
        ActionBinding b = readBinding(*it, place, errors);
        // A damaged entry keeps the default binding whole rather than half of it.
        if (errors.size() == before) bindings_[std::size_t(id)] = std::move(b);
    }
    // Saves of older versions could leave the menus without a key or a pad button (a pad
    // player locked out on every launch) or give an action a walking key: put them right.
    for (ActionId id = 0; id < size(); ++id) {
        // This pass covers every action, named in the document or not, so a walking key in a play
        // action's defaults is removed as well.
        ActionBinding& b = bindings_[std::size_t(id)];
        const ActionBinding& d = defaults_[std::size_t(id)];
        // A list that is empty in the defaults too is not demanded, as there would be nothing to
        // restore.
        if (isMenuAction(id) && ((b.keys.empty() && !d.keys.empty()) || (b.pads.empty() && !d.pads.empty()))) {
            errors.push_back(fmt::format("{}.{}: the menus need a key and a pad button; back to the default", where, name(id)));
            // Only the empty list is restored: a menu action saved with a new key but no pad
            // button keeps that key.
            if (b.keys.empty()) b.keys = d.keys;
            if (b.pads.empty()) b.pads = d.pads;
        }
        // std::erase removes all copies and returns their number, so a key listed twice is
        // reported once. The action may end up with no key.
        if (!isMenuAction(id))
            for (Key k : kWalkAndLookKeys)
                if (std::erase(b.keys, k) > 0)
                    errors.push_back(fmt::format("{}.{}: {} walks or looks; left out", where, name(id), keyName(k)));
    }
}

}  // namespace ws
