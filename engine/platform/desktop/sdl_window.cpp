// The SDL2 window shared by the desktop and the browser platforms: an OpenGL ES 3 context
// (WebGL 2 in a browser) and every input device SDL reports.
#include "engine/platform/desktop/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/platform/desktop/sdl_input.h"

namespace ws {

namespace {

// Owns the SDL window, its context and the subsystems behind them. The other methods work on
// window_ and context_, so open has to succeed before they are called.
class SdlWindow : public PlatformWindow {
public:
    SdlWindow(InputSink& input) : input_(input), devices_(input) {}

    // Undoes open in reverse: the context goes before its window, and the subsystems last. Each
    // step is guarded, so this also cleans up after an open that stopped halfway.
    ~SdlWindow() override {
        if (window_) SDL_SetRelativeMouseMode(SDL_FALSE);
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (subsystems_) SDL_QuitSubSystem(subsystems_);
    }

    bool open(const WindowOptions& options, std::string& error) {
        std::uint32_t wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
        if (SDL_InitSubSystem(wanted) != 0) {
            // A machine without game-pad support still gets a window.
            wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
            if (SDL_InitSubSystem(wanted) != 0) {
                error = std::string("cannot start SDL video: ") + SDL_GetError();
                return false;
            }
        }
        // SDL counts subsystem starts, so the destructor must quit exactly the set that was
        // started here.
        subsystems_ = wanted;
        // These attributes affect only windows and contexts created afterwards, so they must come
        // before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own images
        std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(options.width, 1), std::max(options.height, 1), flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        fullscreen_ = options.fullscreen;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Interval 1 makes swaps wait for the display's refresh; if the driver refuses, they
        // happen at once.
        if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
        updateSize();
        return true;
    }

    bool pollEvents() override {
        // Applies what the game asked for since the last poll, before motion events are read. The
        // second call after the loop picks up changes made by the events themselves, such as lost
        // focus.
        applyCapture();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
                updateSize();
            // A window in the background keeps no hold on the mouse.
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.setPointerCaptured(false);
            // Key repeats are skipped, or holding F11 would flip the mode again and again. The
            // event still goes on to devices_, so the game sees the key too.
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) setFullscreen(!fullscreen_);
            // The loop goes on after a close request, so the queue is still emptied. closed_ is
            // not reset, and later polls return false as well.
            if (!devices_.handle(e)) closed_ = true;
        }
        applyCapture();
        return !closed_;
    }

    void makeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }
    void swapBuffers() override { SDL_GL_SwapWindow(window_); }

    void drawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }

    void setFullscreen(bool fullscreen) override {
        if (fullscreen == fullscreen_) return;
        // The flag changes only when SDL accepts the switch, so after a failure fullscreen() still
        // tells the mode in use.
        if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = fullscreen;
        updateSize();
    }
    bool fullscreen() const override { return fullscreen_; }

private:
    void updateSize() {
        int pw = 0, ph = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window_, &pw, &ph);
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        // The input is given the new sizes before onResize runs, so a listener that reads them
        // finds them current.
        devices_.setWindowSize(pw, ph, dw, dh);
        if (onResize) onResize(dw, dh);
    }

    // The game asks for the capture through its input; SDL's relative mode gives it.
    void applyCapture() {
        bool wanted = input_.pointerCaptured();
        if (wanted == captured_) return;
        if (SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE) != 0) {
            // When SDL refuses, the request is withdrawn, so the input does not go on treating the
            // mouse as captured and the call is not retried each poll.
            input_.setPointerCaptured(false);
            wanted = false;
        }
        captured_ = wanted;
    }

    InputSink& input_;
    DeviceInput devices_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::uint32_t subsystems_ = 0;
    bool fullscreen_ = false;
    bool closed_ = false;
    bool captured_ = false;
};

}  // namespace

std::unique_ptr<PlatformWindow> openSdlWindow(const WindowOptions& options, InputSink& input, std::string& error) {
    auto window = std::make_unique<SdlWindow>(input);
    // On failure the half-opened window is destroyed on return, which releases whatever open had
    // acquired.
    if (!window->open(options, error)) return nullptr;
    return window;
}

}  // namespace ws
