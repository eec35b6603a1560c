// A menu panel that buttons open and close (level select, loading screen, unlock notice).
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;

// Switches its own object on or off; buttons bind to these handlers, so the panel's
// component is reachable even while the panel is hidden.
class MenuPanel : public Component {
public:
    static void describe(Describe<MenuPanel>& d);
    void Show() { object().setActive(true); }
    void Hide() { object().setActive(false); }
    void Toggle() { object().setActive(!object().activeSelf()); }
};

void registerMenuPanel(Registry& registry);

}  // namespace ws
