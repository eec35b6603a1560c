/*
 * Exposes the panel's three methods as named handlers, so that scene buttons can open, close or
 * flip it.
 */
#include "menu/menu_panel.h"

#include "engine/core/reflect.h"

namespace ws {

void MenuPanel::describe(Describe<MenuPanel>& d) {
    d.handler("Show", &MenuPanel::Show).handler("Hide", &MenuPanel::Hide).handler("Toggle", &MenuPanel::Toggle);
}

void registerMenuPanel(Registry& registry) { registry.add<MenuPanel>("MenuPanel"); }

}  // namespace ws
