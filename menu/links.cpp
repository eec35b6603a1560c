/*
 * Handlers behind the menu's link and exit buttons, plus a component that hides its object on
 * platforms it does not list. The link handlers pass their scene-set address to the engine and
 * write the outcome on their label straight away. Both share one helper, so their messages stay
 * the same.
 */
#include "menu/links.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/ui/catalogue.h"

namespace ws {

void OpenPrivacyPolicyURL::describe(Describe<OpenPrivacyPolicyURL>& d) {
    d.field("url", &OpenPrivacyPolicyURL::url).field("resultLabel", &OpenPrivacyPolicyURL::resultLabel);
    d.handler("Privacy", &OpenPrivacyPolicyURL::Privacy);
}
void OpenPrivacyPolicyURL::Privacy() { showLinkResult(resultLabel.get(), engine().openUrl(url)); }

void OpenRateUs::describe(Describe<OpenRateUs>& d) {
    d.field("url", &OpenRateUs::url).field("resultLabel", &OpenRateUs::resultLabel);
    d.handler("RateUs", &OpenRateUs::RateUs);
}
void OpenRateUs::RateUs() { showLinkResult(resultLabel.get(), engine().openUrl(url)); }

void showLinkResult(Text* label, bool opened) {
    // The label is optional: without one the page is still requested and the outcome goes unshown.
    if (label) label->text = opened ? N_("The page opened in your browser.") : N_("The page could not be opened here.");
}

void ExitApp::describe(Describe<ExitApp>& d) { d.handler("Exit", &ExitApp::Exit); }
void ExitApp::Exit() { engine().quit(); }

void ShowOnPlatforms::describe(Describe<ShowOnPlatforms>& d) { d.field("platforms", &ShowOnPlatforms::platforms); }

void ShowOnPlatforms::awake() {
    const std::string_view here = engine().platform().name();
    // Names must match exactly, and an empty list hides the object on every platform.
    if (std::find(platforms.begin(), platforms.end(), here) == platforms.end()) object().setActive(false);
}

void registerLinks(Registry& registry) {
    registry.add<OpenPrivacyPolicyURL>("OpenPrivacyPolicyURL");
    registry.add<OpenRateUs>("OpenRateUs");
    registry.add<ExitApp>("ExitApp");
    registry.add<ShowOnPlatforms>("ShowOnPlatforms");
}

}  // namespace ws
