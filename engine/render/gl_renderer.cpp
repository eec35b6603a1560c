#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/gl_passes.h"

namespace ws {

namespace {
// A render texture no widget gives a size to.
constexpr int kTargetTextureSize = 512;
}  // namespace

// The frame: each camera's world into the screen's view (below full resolution at a low
// quality's render scale) or into its render texture, through its full-screen passes; then
// the view scaled up into the screen and the interface on top at full size.
struct GlRenderer::Impl {
    Engine& engine;
    gl::DrawCounter counter;
    gl::MeshCache meshes;
    gl::WorldPass world;
    gl::ImagePass images;
    gl::InterfacePass interface;
    InterfaceDrawList interfaceList;
    std::vector<InterfaceItem> interfaceItems;

    gl::Target screen, passSource, scratchA, scratchB;
    gl::Target scaledView;  // the 3D view below full resolution (render scale), scaled up into `screen`
    gl::NamedTargets targets;
    const ClassInfo *rectClass = nullptr, *refreshRateClass = nullptr;
    std::uint64_t frameNumber = 0;                            // frames rendered, from 1
    std::unordered_map<const Camera*, std::uint64_t> drawnAt;  // the frame each camera last drew
    std::vector<Camera*> cameras;
    std::vector<std::pair<const std::string*, vec2>> shownSizes;  // render texture name, widget size
    std::vector<Component*> hooks;
    int lastViewWidth = 0, lastViewHeight = 0;

    explicit Impl(Engine& e)
        : engine(e), meshes(e), world(e, meshes, counter), images(e, counter), interface(e, counter) {}

    ~Impl() {
        for (gl::Target* t : {&screen, &passSource, &scratchA, &scratchB, &scaledView}) gl::destroyTarget(*t);
        for (auto& [name, t] : targets) gl::destroyTarget(*t);
    }

    // A render-texture camera with a RefreshRate rests on the frames between its draws.
    bool resting(const Camera& cam) {
        int every = 1;
        for (RefreshRate* r : gl::enabledOf<RefreshRate>(engine, refreshRateClass))
            if (&r->object() == &cam.object()) every = std::max(every, r->frames);
        std::uint64_t& last = drawnAt[&cam];
        if (every > 1 && last != 0 && frameNumber - last < std::uint64_t(every)) return true;
        last = frameNumber;
        return false;
    }

    void gatherShownTextures(RenderSystem& system) {
        if (!rectClass) {
            rectClass = engine.registry().find(typeid(RectTransform));
            refreshRateClass = engine.registry().find(typeid(RefreshRate));
        }
        shownSizes.clear();
        for (RawImage* raw : system.rawImages())
            if (auto* rect = rectClass ? static_cast<RectTransform*>(raw->object().getComponentOfClass(*rectClass)) : nullptr)
                shownSizes.emplace_back(&raw->texture, rect->screenRect().size());
    }

    // Lets renderFrame leave out cameras whose picture nobody sees. The list has one entry for
    // each enabled RawImage with a RectTransform, so a plain search does.
    bool shown(const std::string& texture) const {
        for (auto& [name, pixels] : shownSizes)
            if (*name == texture) return true;
        return false;
    }

    // Sized like the largest widget showing it, so a wide map panel gets a wide picture.
    gl::Target& namedTarget(const std::string& name, float renderScale, RenderBackend* backend) {
        auto& slot = targets[name];
        if (!slot) slot = std::make_unique<gl::Target>();
        vec2 size(0);
        for (auto& [shownName, pixels] : shownSizes)
            if (*shownName == name) size = glm::max(size, pixels);
        if (size.x < 1 || size.y < 1) size = vec2(kTargetTextureSize);
        size = glm::clamp(glm::round(size * renderScale), vec2(16), vec2(2048));
        gl::ensureTarget(*slot, int(size.x), int(size.y), backend);
        return *slot;
    }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::sceneEnding(Scene&) {
    impl_->meshes.dropTerrainMeshes();
    impl_->cameras.clear();
    impl_->world.sceneEnding();
    impl_->drawnAt.clear();
}

void GlRenderer::setScreenSize(int width, int height) { gl::ensureTarget(impl_->screen, width, height, this); }

void GlRenderer::renderFrame(RenderSystem& system, Scene& scene) {
    Impl& d = *impl_;
    d.counter.reset();
    if (!d.screen.image.framebuffer) {
        vec2 size = system.engine().input().screenSize();
        setScreenSize(int(size.x), int(size.y));
    }
    ++d.frameNumber;
    const QualityLevel quality = qualityLevel(system.engine().settings().values().quality);
    const float renderScale = quality.renderScale;
    system.collectCameras(scene, d.cameras);
    d.world.gather(system, sceneLook(scene), quality);
    d.gatherShownTextures(system);
    // Below full scale the screen's cameras draw into a smaller picture, scaled up before the
    // interface goes on top at full size.
    gl::Target* view = &d.screen;
    if (renderScale < 1) {
        int w = std::max(1, int(std::lround(d.screen.image.width() * renderScale)));
        int h = std::max(1, int(std::lround(d.screen.image.height() * renderScale)));
        gl::ensureTarget(d.scaledView, w, h, this);
        view = &d.scaledView;
    }
    bool viewDrawn = false;
    glBindFramebuffer(GL_FRAMEBUFFER, d.screen.image.framebuffer);
    glViewport(0, 0, d.screen.image.width(), d.screen.image.height());
    glClearColor(0.02f, 0.03f, 0.02f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* cam : d.cameras) {
        // A render texture no widget shows (the scope while not aiming, a closed map) is not drawn.
        if (!cam->targetTexture.empty() && (!d.shown(cam->targetTexture) || d.resting(*cam))) continue;
        gl::Target& final = cam->targetTexture.empty() ? *view : d.namedTarget(cam->targetTexture, renderScale, this);
        viewDrawn |= &final == view;
        passHooksOf(*cam, d.hooks);
        if (d.hooks.empty()) {
            d.world.draw(*cam, final, renderScale);
            continue;
        }
        int w = final.image.width(), h = final.image.height();
        for (gl::Target* t : {&d.passSource, &d.scratchA, &d.scratchB}) gl::ensureTarget(*t, w, h, this);
        d.world.draw(*cam, d.passSource, renderScale);
        runPasses(d.hooks, d.passSource.image, final.image, d.scratchA.image, d.scratchB.image);
    }
    if (view != &d.screen && viewDrawn) {
        // A framebuffer blit, like presenting: not a draw call of the scene.
        const RenderImage &from = view->image, &to = d.screen.image;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
        glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to.width(), to.height(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
    }
    d.lastViewWidth = view->image.width(), d.lastViewHeight = view->image.height();
    d.interfaceList.build(system.engine(), d.interfaceItems);
    d.interface.draw(system, d.interfaceItems, d.screen, d.targets);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    system.engine().setRenderStats(d.counter.stats);
}

void GlRenderer::blit(RenderImage& src, RenderImage& dst, Material* m) { impl_->images.blit(src, dst, m); }

int GlRenderer::drawCalls() const { return impl_->counter.drawCalls; }

// Gives 0 by 0 before the first frame.
void GlRenderer::viewSize(int& width, int& height) const {
    width = impl_->lastViewWidth, height = impl_->lastViewHeight;
}

// Copies without scaling, so the picture fills the window only when setScreenSize was given the
// drawable size. Does nothing while there is no screen image. Swapping the buffers is left to the
// caller.
void GlRenderer::presentToDefaultFramebuffer() {
    const RenderImage& s = impl_->screen.image;
    if (!s.framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, s.width(), s.height(), 0, 0, s.width(), s.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns false and leaves the arguments untouched while there is no screen image. Otherwise
// `rgba` is resized to width * height * 4 bytes, whatever it held before.
bool GlRenderer::readScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    const RenderImage& s = impl_->screen.image;
    if (!s.framebuffer) return false;
    width = s.width(), height = s.height();
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(rows.size());
    std::size_t stride = std::size_t(width) * 4;
    // GL delivers the bottom row first, while the result starts with the top row: at a height of
    // 720, output row 0 is GL's row 719.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + std::size_t(height - 1 - y) * stride, stride, rgba.data() + std::size_t(y) * stride);
    return true;
}

}  // namespace ws
