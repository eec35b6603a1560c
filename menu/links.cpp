#include "menu/links.h"

#include "engine/core/engine.h"

namespace ws {

void OpenPrivacyPolicyURL::describe(Describe<OpenPrivacyPolicyURL>& d) {
    d.field("url", &OpenPrivacyPolicyURL::url);
    d.handler("Privacy", &OpenPrivacyPolicyURL::Privacy);
}
void OpenPrivacyPolicyURL::Privacy() { engine().openUrl(url); }

void OpenRateUs::describe(Describe<OpenRateUs>& d) {
    d.field("url", &OpenRateUs::url);
    d.handler("RateUs", &OpenRateUs::RateUs);
}
void OpenRateUs::RateUs() { engine().openUrl(url); }

void ExitApp::describe(Describe<ExitApp>& d) { d.handler("Exit", &ExitApp::Exit); }
void ExitApp::Exit() { engine().quit(); }

void registerLinks(Registry& registry) {
    registry.add<OpenPrivacyPolicyURL>("OpenPrivacyPolicyURL");
    registry.add<OpenRateUs>("OpenRateUs");
    registry.add<ExitApp>("ExitApp");
}

}  // namespace ws
