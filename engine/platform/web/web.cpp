// The browser platform: the SDL2 window on the page's canvas (WebGL 2), the browser's clock,
// links in a new tab, and the browser's own frame loop. There are no threads (so the page needs
// no cross-origin isolation): a background job waits for the next frame boundary and runs
// there on the game thread, after the frame that started it was drawn, so a loading screen
// shows before the load and its bar holds at 0.9 as on the desktop.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "engine/platform/desktop/sdl_window.h"
#include "engine/platform/platform.h"

namespace ws {

namespace {

struct PendingWork {
    std::function<void()> work;
    bool done = false;
    void run() {
        if (done) return;
        done = true;
        work();
        work = nullptr;
    }
};

class BetweenFramesJob : public Job {
public:
    explicit BetweenFramesJob(std::shared_ptr<PendingWork> pending) : pending_(std::move(pending)) {}
    ~BetweenFramesJob() override { wait(); }
    // Waiting cannot block the only thread: the work runs now.
    void wait() override { pending_->run(); }

private:
    std::shared_ptr<PendingWork> pending_;
};

class WebPlatform : public Platform {
public:
    std::string_view name() const override { return "web"; }

    double seconds() const override { return emscripten_get_now() / 1000.0; }

    std::unique_ptr<Job> startJob(std::function<void()> work) override {
        auto pending = std::make_shared<PendingWork>();
        pending->work = std::move(work);
        pending_.push_back(pending);
        return std::make_unique<BetweenFramesJob>(std::move(pending));
    }

    // A new tab; with "noopener" the browser tells nothing back, so there is no failure to report.
    bool openUrl(std::string_view url, std::string&) override {
        std::string address(url);
        EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, address.c_str());
        return true;
    }

    std::unique_ptr<PlatformWindow> openWindow(const WindowOptions& options, InputSink& input, std::string& error) override {
        return openSdlWindow(options, input, error);
    }

    // Returns at once: the browser calls `frame` once per display refresh from now on, until it
    // returns false. What `frame` refers to must outlive the caller's stack.
    void runLoop(const std::function<bool()>& frame) override {
        frame_ = frame;
        emscripten_set_main_loop_arg(&WebPlatform::tick, this, 0, false);
    }

private:
    static void tick(void* self) {
        auto& p = *static_cast<WebPlatform*>(self);
        p.runPendingJobs();
        if (!p.frame_()) emscripten_cancel_main_loop();
    }

    void runPendingJobs() {
        // A job may start another; that one waits for the next boundary.
        std::vector<std::shared_ptr<PendingWork>> now;
        now.swap(pending_);
        for (auto& w : now) w->run();
    }

    std::vector<std::shared_ptr<PendingWork>> pending_;
    std::function<bool()> frame_;
};

}  // namespace

std::unique_ptr<Platform> makeNativePlatform() { return std::make_unique<WebPlatform>(); }

}  // namespace ws
