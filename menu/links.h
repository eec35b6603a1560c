// Menu buttons that leave the game: the privacy-policy page, the rating page, and exit.
// The addresses are scene settings; the engine opens only http and https addresses.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Registry;

class OpenPrivacyPolicyURL : public Component {
public:
    std::string url;
    Ref<Text> resultLabel;  // says on screen whether the page opened
    static void describe(Describe<OpenPrivacyPolicyURL>& d);
    void Privacy();
};

class OpenRateUs : public Component {
public:
    std::string url;
    Ref<Text> resultLabel;  // says on screen whether the page opened
    static void describe(Describe<OpenRateUs>& d);
    void RateUs();
};

class ExitApp : public Component {
public:
    static void describe(Describe<ExitApp>& d);
    void Exit();
};

// Keeps its object only where the platform offers what it is for: EXIT where a program can
// close itself (a browser tab cannot be closed by its page), the game-services status where
// there is such an account. `platforms` lists the platform names ("desktop", "web",
// "headless", and "web-headless" for a driver script run in a page) it stays on.
class ShowOnPlatforms : public Component {
public:
    std::vector<std::string> platforms;
    static void describe(Describe<ShowOnPlatforms>& d);
    void awake() override;
};

// What a link button shows after asking the platform: the page opened, or it could not.
void showLinkResult(Text* label, bool opened);

void registerLinks(Registry& registry);

}  // namespace ws
