#include "engine/platform/platform.h"

namespace ws {

namespace {

class HeadlessPlatform : public Platform {
public:
    // In a page (a driver script run through ?script=) the program still lives in a browser tab:
    // what it may do there (close itself) follows the browser, not the desktop.
#ifdef __EMSCRIPTEN__
    std::string_view name() const override { return "web-headless"; }
#else
    std::string_view name() const override { return "headless"; }
#endif
    // A test or a bot must never start a browser on the machine it runs on.
    bool openUrl(std::string_view, std::string& error) override {
        error = "a headless run opens no browser";
        return false;
    }
    std::unique_ptr<PlatformWindow> openWindow(const WindowOptions&, InputSink&, std::string& error) override {
        error = "a headless run has no window";
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace ws
