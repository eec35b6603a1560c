// Inside the renderer: the render subsystem the engine runs each frame, and the backend it
// draws with (headless, recording only, or the GPU renderer that a window installs).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace ws {

class RenderSystem;

// The look of a scene from its settings "light", "fog" and "sky"; bad values fall back to
// defaults with one logged line each.
struct SceneLook : SceneData {
    bool parsed = false;
    vec3 sunDirection = glm::normalize(vec3(-0.4f, -0.8f, 0.45f));  // the way the light travels
    Color sunColor{1.0f, 0.95f, 0.86f, 1};
    Color ambient{0.42f, 0.46f, 0.52f, 1};
    bool fog = true;
    Color fogColor{0.72f, 0.8f, 0.86f, 1};
    float fogStart = 60, fogEnd = 320;
    Color skyTop{0.24f, 0.46f, 0.78f, 1};
    Color skyHorizon{0.75f, 0.85f, 0.93f, 1};
    std::unique_ptr<Material> skyMaterial;
};
SceneLook& sceneLook(Scene& scene);

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void sceneEnding(Scene& scene) { (void)scene; }
    virtual void renderFrame(RenderSystem& system, Scene& scene) = 0;
    // Draws `src` into `dst` through `m` (or copies); recording is done by the caller.
    virtual void blit(RenderImage& src, RenderImage& dst, Material* m) = 0;
};

// The pass hooks of one camera's object: the components that override onRenderImage.
void passHooksOf(const Camera& camera, std::vector<Component*>& out);
// Runs the hooks in order, chaining through `scratch` images, so the last one fills `destination`.
void runPasses(const std::vector<Component*>& hooks, RenderImage& source, RenderImage& destination,
               RenderImage& scratchA, RenderImage& scratchB);

class RenderSystem : public Subsystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;
    const char* name() const override { return "render"; }
    void prepareScene(Scene& staged) override;
    void sceneStarted(Scene& scene) override;
    void sceneEnding(Scene& scene) override;
    void render() override;
    void checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) override;

    Engine& engine() const { return engine_; }
    void setBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() const { return *backend_; }

    // Whether loads build terrain meshes on the loader's thread, for a renderer that draws them.
    void setPrepareTerrainMeshes(bool prepare) { prepareTerrainMeshes_.store(prepare); }

    Shader* findShader(std::string_view name);
    // Logs `message` the first time it is seen (content errors that repeat every frame).
    void logOnce(const std::string& message);

    // Active cameras of the running scene, by depth (stable for equal depths).
    void collectCameras(Scene& scene, std::vector<Camera*>& out) const;
    // The enabled cameras, lights and render-texture widgets of the running scene, in
    // creation order (the engine's lists: no scan).
    EnabledList<Camera> cameras() const;
    EnabledList<Light> lights() const;
    EnabledList<RawImage> rawImages() const;

private:
    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    std::atomic<bool> prepareTerrainMeshes_{false};
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders_;
    std::set<std::string, std::less<>> missingShaders_;
    std::set<std::string> logged_;
    struct Classes {
        const ClassInfo* camera = nullptr;
        const ClassInfo* light = nullptr;
        const ClassInfo* rawImage = nullptr;
    };
    const Classes& classes() const;  // looked up once: the registry is complete by the first frame
    mutable Classes classes_;
};

RenderSystem* renderSystemOf(Engine& engine);
std::unique_ptr<RenderBackend> makeHeadlessBackend();

}  // namespace ws
