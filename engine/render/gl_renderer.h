// The GPU renderer (OpenGL ES 3.0 API only, so it runs on phones and WebGL2 as well): the
// scene from each camera, the sky, blob shadows, particles, full-screen passes and the
// interface on top, into an off-screen screen image that the window presents and can save.
// Needs a current GL ES 3 context (Window::open makes one).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/backend.h"

namespace ws {

class GlRenderer : public RenderBackend {
public:
    explicit GlRenderer(Engine& engine);
    ~GlRenderer() override;

    void sceneEnding(Scene& scene) override;
    void renderFrame(RenderSystem& system, Scene& scene) override;
    void blit(RenderImage& src, RenderImage& dst, Material* m) override;

    // The screen image follows the window's drawable size.
    void setScreenSize(int width, int height);
    // Copies the screen image to the window's framebuffer (before the swap).
    void presentToDefaultFramebuffer();
    // Draw calls of the last frame, full-screen passes included.
    int drawCalls() const;
    // The size the screen's 3D view was last drawn at: the screen's, times the render scale.
    void viewSize(int& width, int& height) const;
    // The last finished frame, RGBA rows top first.
    bool readScreen(std::vector<std::uint8_t>& rgba, int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ws
