/*
 * Turns a scene's settings, cameras and materials into frames through a swappable backend.
 * RenderSystem starts out with the headless backend and hands it the running scene on render().
 * That backend asks back for the cameras sorted by depth, gathers each one's image hooks and runs
 * them as a chain of passes. When a pass calls Graphics::blit, the blit is recorded on the
 * destination image first and then forwarded to that image's backend, if it has one. A scene's
 * light, fog and sky values are parsed once into its SceneLook, and shaders are cached by name.
 */
#include "engine/render/render.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"
#include "engine/fx/particles.h"
#include "engine/render/backend.h"
#include "engine/render/meshes.h"
#include "engine/platform/platform.h"

namespace ws {

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth)
        .field("clearColor", &Camera::clearColor)
        .field("clearSky", &Camera::clearSky)
        .field("targetTexture", &Camera::targetTexture);
}

void RefreshRate::describe(Describe<RefreshRate>& d) { d.field("frames", &RefreshRate::frames); }

void Light::describe(Describe<Light>& d) {
    d.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

// --- Shader and Material ---

Shader::Shader(std::string name, std::string source) : name_(std::move(name)), source_(std::move(source)) {
    // Matches one scalar or vector declaration with an optional precision word. "uniform mediump
    // float _Amount;" puts _Amount in floats_, while samplers, matrices, arrays and
    // comma-separated lists do not match. Being static, the pattern is compiled once and not per
    // shader.
    static const std::regex uniform(R"(uniform\s+(?:(?:lowp|mediump|highp)\s+)?(float|vec2|vec3|vec4)\s+(\w+)\s*;)");
    for (std::sregex_iterator it(source_.begin(), source_.end(), uniform), end; it != end; ++it) {
        ((*it)[1] == "float" ? floats_ : vectors_).push_back((*it)[2]);
    }
}

Shader* Shader::find(Engine& engine, std::string_view name) {
    RenderSystem* system = renderSystemOf(engine);
    if (!system) {
        engine.log().line("shader '" + std::string(name) + "': no renderer installed");
        return nullptr;
    }
    return system->findShader(name);
}

namespace {
// Linear search by exact name. The pointer aims into the vector, so it must not be kept across an
// emplace_back, which may move the elements.
template <class V>
V* findValue(std::vector<std::pair<std::string, V>>& values, std::string_view name) {
    for (auto& [n, v] : values)
        if (n == name) return &v;
    return nullptr;
}
template <class V>
const V* findValue(const std::vector<std::pair<std::string, V>>& values, std::string_view name) {
    for (auto& [n, v] : values)
        if (n == name) return &v;
    return nullptr;
}
}  // namespace

// Atomic, so materials made on different threads still get distinct numbers. Counting starts at 1,
// so no material gets 0 as its first layout.
std::uint64_t Material::nextLayout() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

void Material::setFloat(std::string_view name, float value) {
    // Changing a known value keeps layout_, so what a renderer looked up for this material stays
    // valid. Only a new name takes a fresh number, because it lengthens the list.
    if (float* v = findValue(floats_, name)) *v = value;
    else floats_.emplace_back(std::string(name), value), layout_ = nextLayout();
}

float Material::getFloat(std::string_view name) const {
    const float* v = findValue(floats_, name);
    return v ? *v : 0.0f;
}

bool Material::hasFloat(std::string_view name) const { return findValue(floats_, name) != nullptr; }

void Material::setVector(std::string_view name, vec4 value) {
    if (vec4* v = findValue(vectors_, name)) *v = value;
    else vectors_.emplace_back(std::string(name), value), layout_ = nextLayout();
}

vec4 Material::getVector(std::string_view name) const {
    const vec4* v = findValue(vectors_, name);
    return v ? *v : vec4(0);
}

// --- RenderImage and blits ---

void RenderImage::recordBlit(const RenderImage& source, const Material* material) {
    ++blits_;
    // Both pointers are borrowed and say only which objects were used. The shader name and
    // parameters are copied, so changing the material afterwards leaves the record as it was.
    last_.source = &source;
    last_.material = material;
    last_.shaderName = material && material->shader() ? material->shader()->name() : "";
    // Assigning into the kept vectors reuses their storage frame after frame.
    if (material) {
        last_.floats = material->floats();
        last_.vectors = material->vectors();
    } else {
        last_.floats.clear();
        last_.vectors.clear();
    }
}

void Graphics::blit(RenderImage& src, RenderImage& dst, Material* m) {
    // Recording comes first and does not depend on a backend, so a headless image, whose backend
    // is null, still shows what was blitted into it.
    dst.recordBlit(src, m);
    if (dst.backend) dst.backend->blit(src, dst, m);
}

// --- the render subsystem ---

namespace {

// The look's values from settings "light", "fog" and "sky" into `look`; what is wrong with them
// into `problems`, each keeping the default. The sky material's name and rotation come back.
void readSceneLook(const nlohmann::json& settings, Engine& engine, SceneLook& look, std::vector<SettingsProblem>& problems,
                   std::string& materialName, float& rotation) {
    FieldContext ctx;
    ctx.engine = &engine;
    auto place = [&](const char* group, const char* key) { return std::string("settings.") + group + "." + key; };
    auto problem = [&](const char* group, std::string message) { problems.push_back({group, std::move(message)}); };
    // Copies one setting into `out`. A missing group or key is no problem and silently keeps the
    // default; a group that is not an object, or a value the field reader rejects, is reported and
    // keeps it too.
    auto read = [&](const char* group, const char* key, auto& out) {
        if (!settings.is_object() || !settings.contains(group)) return;
        const nlohmann::json& g = settings[group];
        if (!g.is_object()) {
            problem(group, std::string("settings.") + group + ": expected an object, got " + describeJson(g));
            return;
        }
        if (!g.contains(key)) return;
        using T = std::decay_t<decltype(out)>;
        // Read into a copy, so a reader that throws halfway cannot leave `out` partly changed.
        T value = out;
        try {
            FieldTraits<T>::read(value, g[key], ctx);
            out = value;
        } catch (const FieldError& e) {
            problem(group, place(group, key) + ": " + e.what());
        }
    };
    vec3 direction = look.sunDirection;
    read("light", "direction", direction);
    // Normalizing a zero vector would give NaNs, so a direction shorter than about 0.0001 (squared
    // length 1e-8) is refused and the earlier one stays. (0, -2, 0) becomes (0, -1, 0).
    if (glm::dot(direction, direction) > 1e-8f) look.sunDirection = glm::normalize(direction);
    else problem("light", place("light", "direction") + ": the direction must not be zero");
    read("light", "color", look.sunColor);
    read("light", "ambient", look.ambient);
    read("fog", "color", look.fogColor);
    read("fog", "start", look.fogStart);
    read("fog", "end", look.fogEnd);
    read("fog", "enabled", look.fog);
    // Checked after both ends are read, since either may come from the settings or be a default.
    // The fog range must have a positive length: start 50 with end 40 is reported and becomes 50
    // to 51.
    if (look.fogEnd <= look.fogStart) {
        problem("fog", place("fog", "end") + ": must be greater than start (" + formatFloat(look.fogStart) + ")");
        look.fogEnd = look.fogStart + 1;
    }
    read("sky", "top", look.skyTop);
    read("sky", "horizon", look.skyHorizon);
    read("sky", "material", materialName);
    read("sky", "_Rotation", rotation);
}

}  // namespace

// The look is stored with the scene and parsed on the first call only, so problems are logged once
// and later edits to scene.settings have no effect on it.
SceneLook& sceneLook(Scene& scene) {
    SceneLook& look = scene.data<SceneLook>();
    if (look.parsed) return look;
    look.parsed = true;
    std::vector<SettingsProblem> problems;
    std::string materialName = "sky";
    float rotation = 0;
    readSceneLook(scene.settings, scene.engine(), look, problems, materialName, rotation);
    for (const SettingsProblem& p : problems) scene.engine().log().line("scene '" + scene.name() + "': " + p.message);
    // The sky is the renderer's own dome shader; the material carries its parameters.
    look.skyMaterial = std::make_unique<Material>(nullptr);
    // Set even when the settings leave it out (then 0), so the parameter exists from the start and
    // turning the sky later does not change the material's layout.
    look.skyMaterial->setFloat("_Rotation", rotation);
    return look;
}

Material* skyMaterial(Scene& scene) { return sceneLook(scene).skyMaterial.get(); }

// Component order on the camera's object becomes pass order. `out` is cleared and refilled, so a
// caller can keep one vector and reuse its storage.
void passHooksOf(const Camera& camera, std::vector<Component*>& out) {
    out.clear();
    for (auto& c : camera.object().components())
        if ((c->classInfo().hooks & HookRenderImage) && c->isActiveAndEnabled()) out.push_back(c.get());
}

// Chains the hooks so that each reads what the one before wrote. The two scratch images alternate,
// so no pass reads and writes the same image. Three hooks run source to A, A to B, B to
// destination; a single hook goes straight from source to destination. With no hooks nothing is
// written, so the caller must handle that case itself.
void runPasses(const std::vector<Component*>& hooks, RenderImage& source, RenderImage& destination,
               RenderImage& scratchA, RenderImage& scratchB) {
    RenderImage* in = &source;
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        bool last = i + 1 == hooks.size();
        RenderImage* out = last ? &destination : (in == &scratchA ? &scratchB : &scratchA);
        hooks[i]->onRenderImage(*in, *out);
        in = out;
    }
}

// Runs the same reader as sceneLook on a throwaway look, so a check reports exactly the problems
// that loading would log.
void RenderSystem::checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) {
    SceneLook look;
    std::string materialName = "sky";
    float rotation = 0;
    readSceneLook(settings, engine_, look, problems, materialName, rotation);
}

RenderSystem::RenderSystem(Engine& engine) : engine_(engine), backend_(makeHeadlessBackend()) {}
RenderSystem::~RenderSystem() = default;

// The backend must not be null: render() and sceneEnding() use it unchecked.
void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }

void RenderSystem::prepareScene(Scene& staged) {
    if (prepareTerrainMeshes_.load()) prepareTerrainMeshes(staged);
}

// Parses the look now, so that bad settings are logged as the scene starts and not at some later
// first use.
void RenderSystem::sceneStarted(Scene& scene) { sceneLook(scene); }

void RenderSystem::sceneEnding(Scene& scene) { backend_->sceneEnding(scene); }

void RenderSystem::render() {
    if (Scene* scene = engine_.scene()) backend_->renderFrame(*this, *scene);
}

void RenderSystem::logOnce(const std::string& message) {
    if (logged_.insert(message).second) engine_.log().line(message);
}

// Both outcomes are cached. A name that failed goes into missingShaders_, so it is logged once and
// later calls return null without touching the disk; a file added afterwards is not noticed by
// this RenderSystem.
Shader* RenderSystem::findShader(std::string_view name) {
    if (auto it = shaders_.find(name); it != shaders_.end()) return it->second.get();
    if (missingShaders_.count(name)) return nullptr;
    std::string key(name);
    auto fail = [&](const std::string& why) -> Shader* {
        missingShaders_.insert(key);
        engine_.log().line("shader '" + key + "': " + why);
        return nullptr;
    };
    // The name becomes part of a path, so separators and ".." are refused to keep the lookup
    // directly inside content/shaders.
    if (key.empty() || key.find_first_of("/\\") != std::string::npos || key.find("..") != std::string::npos)
        return fail("not a shader name");
    std::filesystem::path file = engine_.config().contentDir / "shaders" / (key + ".frag");
    std::string text, error;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fail("no file " + file.string());
    if (!readTextFile(file, text, error)) return fail(file.string() + " " + error);
    // The map entry is made only after the text was read, so shaders_ holds no null left by a
    // failed load.
    auto& slot = shaders_[key];
    slot = std::make_unique<Shader>(key, std::move(text));
    return slot.get();
}

void RenderSystem::collectCameras(Scene& scene, std::vector<Camera*>& out) const {
    (void)scene;  // the engine's list is the running scene's
    out.clear();
    for (Camera* cam : cameras()) out.push_back(cam);
    // Insertion sort: a handful of cameras, stable for equal depths, and no scratch memory.
    for (std::size_t i = 1; i < out.size(); ++i) {
        Camera* cam = out[i];
        std::size_t j = i;
        // Shifts deeper cameras one place right until `cam` fits. Depths 2, 0, 1 become 0, 2, 1
        // and then 0, 1, 2. The strict comparison is what keeps equal depths in their listed
        // order.
        for (; j > 0 && out[j - 1]->depth > cam->depth; --j) out[j] = out[j - 1];
        out[j] = cam;
    }
}

const RenderSystem::Classes& RenderSystem::classes() const {
    // Looked up on first use and then kept. The camera pointer stands for all three, so a class
    // added here must be filled in the same block.
    if (!classes_.camera) {
        const Registry& r = engine_.registry();
        classes_.camera = &r.of<Camera>();
        classes_.light = &r.of<Light>();
        classes_.rawImage = &r.of<RawImage>();
    }
    return classes_;
}

EnabledList<Camera> RenderSystem::cameras() const { return EnabledList<Camera>(engine_.enabledComponents(*classes().camera)); }
EnabledList<Light> RenderSystem::lights() const { return EnabledList<Light>(engine_.enabledComponents(*classes().light)); }
EnabledList<RawImage> RenderSystem::rawImages() const { return EnabledList<RawImage>(engine_.enabledComponents(*classes().rawImage)); }

RenderSystem* renderSystemOf(Engine& engine) { return engine.subsystem<RenderSystem>(); }

namespace {

// Headless: no pictures, but every camera's passes run with recording images so that
// gameplay (the night-vision effect, say) behaves as it does in a window.
class HeadlessBackend : public RenderBackend {
public:
    // The images are keyed by camera address. Dropping them with the scene keeps a later camera at
    // a reused address from inheriting old blit records.
    void sceneEnding(Scene&) override { images_.clear(); }

    void renderFrame(RenderSystem& system, Scene& scene) override {
        system.collectCameras(scene, cameras_);
        vec2 screen = system.engine().input().screenSize();
        for (Camera* camera : cameras_) {
            passHooksOf(*camera, hooks_);
            if (hooks_.empty()) continue;
            Images& images = imagesOf(*camera);
            int w = int(screen.x), h = int(screen.y);
            // Done every frame, so hooks see the current screen size after a change; only the
            // stored width and height are updated.
            for (RenderImage* image : {&images.source, &images.destination, &images.scratchA, &images.scratchB}) image->resize(w, h);
            runPasses(hooks_, images.source, images.destination, images.scratchA, images.scratchB);
        }
    }

    // Nothing to draw: Graphics::blit has already made the record by the time it calls a backend.
    void blit(RenderImage&, RenderImage&, Material*) override {}

private:
    struct Images {
        RenderImage source{1280, 720}, destination{1280, 720}, scratchA{1280, 720}, scratchB{1280, 720};
    };
    // Finds the camera's images or makes them on first use. Each set is held by unique_ptr, so it
    // stays in place when the vector grows, and references and recorded source pointers into it
    // remain valid.
    Images& imagesOf(const Camera& camera) {
        for (auto& [cam, images] : images_)
            if (cam == &camera) return *images;
        images_.emplace_back(&camera, std::make_unique<Images>());
        return *images_.back().second;
    }
    std::vector<Camera*> cameras_;
    std::vector<Component*> hooks_;
    std::vector<std::pair<const Camera*, std::unique_ptr<Images>>> images_;
};

}  // namespace

std::unique_ptr<RenderBackend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

// Cameras with a target texture are passed over. On equal depth the earlier one in the engine's
// list wins, in line with the order collectCameras gives.
Camera* screenCamera(Engine& engine) {
    Camera* best = nullptr;
    for (Camera* c : engine.enabledComponents<Camera>())
        if (c->targetTexture.empty() && (!best || c->depth < best->depth)) best = c;
    return best;
}

Module renderModule() {
    Module m;
    m.name = "render";
    m.needs = {uiModule(), particlesModule()};  // it draws the widgets and the particles
    m.registerClasses = [](Registry& registry) {
        registry.add<Camera>("Camera");
        registry.add<Light>("Light");
        registry.add<RefreshRate>("RefreshRate");
    };
    // The classes above are registered in every engine, but the render system is installed here
    // only for a headless one.
    m.install = [](Engine& engine) {
        if (engine.config().headless) installHeadlessRender(engine);
    };
    return m;
}

// An existing system keeps its shader cache and gets only a new backend, and terrain meshes are no
// longer prepared because nothing would upload them. A new system needs no setBackend, as its
// constructor already makes the headless one.
void installHeadlessRender(Engine& engine) {
    if (RenderSystem* system = renderSystemOf(engine)) {
        system->setBackend(makeHeadlessBackend());
        system->setPrepareTerrainMeshes(false);
    } else {
        engine.addSubsystem(std::make_unique<RenderSystem>(engine));
    }
}

}  // namespace ws
