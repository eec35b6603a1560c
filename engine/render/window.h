// The game's screen: the platform's window with its OpenGL ES 3.0 context and the GPU
// renderer drawing into it. Opening it installs the GPU renderer in place of the headless
// one; the window's events feed engine.input() (keys, mouse, touch, game pad) and closing
// it quits.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/platform.h"

namespace ws {

class Engine;

class Window {
public:
    // nullptr, with `error` saying why, when no window or GL ES 3 context can be had.
    static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds this frame's events to the engine's input; false once the window was closed.
    bool pollEvents();
    // Shows the frame the engine just rendered.
    void present();
    // Draw calls of the last rendered frame.
    int drawCalls() const;
    // PNG of the last rendered frame (stb_image_write).
    bool saveScreenshot(const std::filesystem::path& file, std::string& error);

    void setFullscreen(bool fullscreen);
    bool fullscreen() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ws
