/*
 * Ties the platform window to the engine: opening it puts a GPU renderer into the render
 * subsystem, and destroying it puts the headless one back. The render subsystem owns the renderer,
 * while Impl keeps a plain pointer for presenting, resizing and reading pixels back. Each frame
 * goes from pollEvents through the engine's own rendering to present.
 */
#include "engine/render/window.h"

#include <GLES3/gl3.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/engine.h"
#include "engine/render/gl_renderer.h"

namespace ws {

struct Window::Impl {
    Engine& engine;
    std::unique_ptr<PlatformWindow> window;
    GlRenderer* renderer = nullptr;  // owned by the render subsystem
    bool closed = false;

    explicit Impl(Engine& e) : engine(e) {}

    // Runs before the members are destroyed, so the window and its context are still alive here.
    // When open fails early, renderer is null and the engine's backend is left alone.
    ~Impl() {
        if (window && renderer) {
            window->makeCurrent();
            // GPU objects go while their context still exists; the game carries on headless.
            installHeadlessRender(engine);
        }
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>(engine);
    impl->window = engine.platform().openWindow(options, engine.input(), error);
    if (!impl->window) return nullptr;
    // glGetString returns null without a current context, so a null version is refused like a
    // wrong one.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::string_view(version).find("OpenGL ES 3") == std::string_view::npos) {
        error = std::string("OpenGL ES 3 is not available (got ") + (version ? version : "nothing") + ")";
        return nullptr;
    }
    engine.log().info("window: {} on {}", version, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    installHeadlessRender(engine);  // makes sure the render subsystem exists
    auto gl = std::make_unique<GlRenderer>(engine);
    // Taken before the move below hands ownership to the render subsystem.
    GlRenderer* renderer = gl.get();
    impl->renderer = renderer;
    engine.subsystem<RenderSystem>()->setBackend(std::move(gl));
    int w = 0, h = 0;
    impl->window->drawableSize(w, h);
    // The first size is set by hand, since onResize is attached only afterwards.
    renderer->setScreenSize(w, h);
    impl->window->onResize = [renderer](int width, int height) { renderer->setScreenSize(width, height); };
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::pollEvents() {
    Impl& d = *impl_;
    // closed is never reset: after the first false, later calls keep asking the engine to quit and
    // return false.
    if (!d.window->pollEvents()) d.closed = true;
    if (d.closed) d.engine.quit();
    return !d.closed;
}

void Window::present() {
    impl_->window->makeCurrent();
    impl_->renderer->presentToDefaultFramebuffer();
    impl_->window->swapBuffers();
}

void Window::setFullscreen(bool fullscreen) { impl_->window->setFullscreen(fullscreen); }

bool Window::fullscreen() const { return impl_->window->fullscreen(); }

int Window::drawCalls() const { return impl_->renderer ? impl_->renderer->drawCalls() : 0; }

bool Window::saveScreenshot(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!impl_->renderer->readScreen(rgba, w, h)) {
        error = "no frame has been rendered yet";
        return false;
    }
    // Alpha is dropped: pixel 2 copies bytes 8 to 10 of rgba into bytes 6 to 8 of rgb. Widening w
    // first keeps the product out of int.
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    std::error_code ec;
    // ec only keeps this from throwing; a directory that could not be made shows up as a failed
    // write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), w, h, 3, rgb.data(), w * 3)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace ws
