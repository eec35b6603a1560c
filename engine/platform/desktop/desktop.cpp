// The desktop platform: the SDL2 window (sdl_window.cpp) and xdg-open for links.
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "engine/platform/desktop/sdl_window.h"
#include "engine/platform/platform.h"

extern char** environ;

namespace ws {

namespace {

class DesktopPlatform : public Platform {
public:
    std::string_view name() const override { return "desktop"; }

    bool openUrl(std::string_view url, std::string& error) override {
        // posix_spawnp wants a writable, null-terminated argument, which a string_view does not
        // promise, hence the copy. No shell runs, so characters such as & in the address reach
        // xdg-open untouched.
        std::string address(url);
        char program[] = "xdg-open";
        char* argv[] = {program, address.data(), nullptr};
        pid_t pid = 0;
        // The error number is the return value, not errno. Success means only that xdg-open was
        // started, not that it opened the address.
        int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
        if (err != 0) {
            error = std::string("xdg-open did not start (") + std::strerror(err) + ")";
            return false;
        }
        // Reap the opener without holding up the frame.
        std::thread([pid] {
            // A child that has ended stays a zombie until it is waited for; the exit status itself
            // is not used.
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
        return true;
    }

    std::unique_ptr<PlatformWindow> openWindow(const WindowOptions& options, InputSink& input, std::string& error) override {
        return openSdlWindow(options, input, error);
    }
};

}  // namespace

std::unique_ptr<Platform> makeNativePlatform() { return std::make_unique<DesktopPlatform>(); }

}  // namespace ws
