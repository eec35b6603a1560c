#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <GLES3/gl3.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/engine.h"
#include "engine/render/device_input.h"
#include "engine/render/gl_renderer.h"

namespace ws {

struct Window::Impl {
    Engine& engine;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlRenderer* renderer = nullptr;  // owned by the render subsystem
    DeviceInput input;
    bool closed = false;
    bool fullscreen = false;
    std::uint32_t subsystems = 0;

    explicit Impl(Engine& e) : engine(e), input(e) {}

    void updateSize() {
        int pw = 0, ph = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &pw, &ph);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        input.setWindowSize(pw, ph, dw, dh);
        if (renderer) renderer->setScreenSize(dw, dh);
    }

    ~Impl() {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            // GPU objects go while their context still exists; the game carries on headless.
            if (renderer) installHeadlessRender(engine);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        if (subsystems) SDL_QuitSubSystem(subsystems);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>(engine);
    std::uint32_t wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
    if (SDL_InitSubSystem(wanted) != 0) {
        // A machine without game-pad support still gets a window.
        wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
        if (SDL_InitSubSystem(wanted) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return nullptr;
        }
    }
    impl->subsystems = wanted;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own images
    std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    impl->fullscreen = options.fullscreen;
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::string_view(version).find("OpenGL ES 3") == std::string_view::npos) {
        error = std::string("OpenGL ES 3 is not available (got ") + (version ? version : "nothing") + ")";
        return nullptr;
    }
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    engine.log().info("window: {} on {}", version, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    installHeadlessRender(engine);  // makes sure the render subsystem exists
    auto gl = std::make_unique<GlRenderer>(engine);
    impl->renderer = gl.get();
    engine.subsystem<RenderSystem>()->setBackend(std::move(gl));
    impl->updateSize();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::pollEvents() {
    Impl& d = *impl_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
            d.updateSize();
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) setFullscreen(!d.fullscreen);
        if (!d.input.handle(e)) d.closed = true;
    }
    if (d.closed) d.engine.quit();
    return !d.closed;
}

void Window::present() {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    impl_->renderer->presentToDefaultFramebuffer();
    SDL_GL_SwapWindow(impl_->window);
}

void Window::setFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullscreen = fullscreen;
    impl_->updateSize();
}

bool Window::fullscreen() const { return impl_->fullscreen; }

int Window::drawCalls() const { return impl_->renderer ? impl_->renderer->drawCalls() : 0; }

bool Window::saveScreenshot(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!impl_->renderer->readScreen(rgba, w, h)) {
        error = "no frame has been rendered yet";
        return false;
    }
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), w, h, 3, rgb.data(), w * 3)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace ws
