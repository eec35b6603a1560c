// The engine: owns the running scene, the clock, the class registry, the preferences
// store, input, the log and the subsystems (physics, navigation, sound, rendering ...).
//
// One frame (step()):
//  1. a scene switch requested during the previous frame happens: the old scene's objects
//     are destroyed (their sequences end), the new scene's objects created; creation hooks
//     of all of them run in file order before any start hook;
//  2. input: queued events applied, pointer down/up delivered to the widget under it;
//  3. fixed steps of 0.02 s scaled time as the scaled time passed calls for (none at time
//     scale 0): fixedUpdate hooks, then each subsystem's fixedStep (physics, triggers);
//  4. start hooks of components not yet started, update hooks, sequences resume, then each
//     subsystem's frameStep (navigation agents, animation, sound);
//  5. lateUpdate hooks; subsystems render (cameras, full-screen passes, interface);
//  6. end of frame: destroyed objects are removed; a changed preferences store is saved.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/actions.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/module.h"
#include "engine/save/prefs.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/save/settings.h"
#include "engine/platform/platform.h"

namespace ws {

struct EngineConfig {
    std::filesystem::path contentDir;  // holds scenes/, prefabs/, models/, sounds/ ...
    std::filesystem::path dataDir;     // preferences, the profile, the log; no files at all when empty
    bool headless = true;
    // Which log lines reach stderr from the first one on (a damaged save is reported while the
    // engine starts); none when empty.
    std::optional<LogLevel> terminalLog;
    // The window, clock, files, jobs and links; the headless platform when empty.
    std::shared_ptr<Platform> platform;
    std::filesystem::path configDir;  // settings; the data folder when empty
    std::filesystem::path cacheDir;   // sound, mesh and navigation caches; the data folder when empty
    // The progress saves of the frames' ends go to a worker thread (Prefs::writeInBackground),
    // so that play never waits for the disk; the game turns it on, fixtures write at once.
    bool backgroundSaves = false;
};

// A subsystem hooks into the frame. Subsystems run in the order they were added.
class SceneReader;

// A fault in a scene file's settings: the settings key it is under ("fog", for its place in the
// file) and what is wrong ("settings.fog.end: must be greater than start (60)").
struct SettingsProblem {
    std::string key;
    std::string message;
};

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual const char* name() const = 0;
    // On the loader's worker thread, on a scene that is not running yet: build heavy data
    // (collision shapes, navigation mesh) into scene.data<T>(). Must not touch the running scene.
    virtual void prepareScene(Scene& staged) { (void)staged; }
    // Game thread: the scene became the running scene, before any creation hook.
    virtual void sceneStarted(Scene& scene) { (void)scene; }
    // Game thread: the scene is about to be destroyed.
    virtual void sceneEnding(Scene& scene) { (void)scene; }
    virtual void beginFrame() {}                  // before input is applied (poll devices)
    // The pointers' presses and releases of this frame, once input is applied (the widgets').
    virtual void pointerEvents(const std::vector<Input::QueuedPointer>& events) { (void)events; }
    virtual void fixedStep(float dt) { (void)dt; }  // after fixedUpdate hooks
    virtual void frameStep(float dt) { (void)dt; }  // after sequences resume
    virtual void render() {}                      // after lateUpdate hooks
    virtual void endFrame() {}
    // `wildscope check`: the faults of the content files this subsystem reads, each once.
    virtual void checkContent(std::vector<std::string>& errors) { (void)errors; }
    // `wildscope check`: the faults of the settings this subsystem reads when a scene with
    // these settings runs (a scene file's own "settings" object).
    virtual void checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) {
        (void)settings;
        (void)problems;
    }
};

// What the renderer drew in its last finished frame, over every camera and the interface:
// draw calls, triangles, mesh instances, and the drawables, terrain patches and shadows that
// the cameras' view volumes left out. Headless runs draw nothing and keep zeros.
struct RenderStats {
    long draws = 0;
    long triangles = 0;
    long instances = 0;
    long culled = 0;
};

// A read-only view of one class's enabled components as T (see Engine::enabledComponents).
template <class T>
class EnabledList {
public:
    explicit EnabledList(const std::vector<Component*>& list) : list_(&list) {}
    struct iterator {
        Component* const* at;
        T* operator*() const { return static_cast<T*>(*at); }
        iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const iterator& o) const { return at != o.at; }
    };
    iterator begin() const { return {list_->data()}; }
    iterator end() const { return {list_->data() + list_->size()}; }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    T* operator[](std::size_t i) const { return static_cast<T*>((*list_)[i]); }

private:
    const std::vector<Component*>* list_;
};

// The handle of an asynchronous scene load.
class AsyncLoad {
public:
    // 0 .. 0.9 while loading; exactly 0.9f while activation is held back; 1 once switched.
    float progress() const { return progress_.load(); }
    bool isDone() const { return done_.load(); }
    // When false, the load stops at 0.9 and the switch waits until it is set to true.
    void setAllowSceneActivation(bool allow) { allow_.store(allow); }
    bool allowSceneActivation() const { return allow_.load(); }
    const std::string& sceneName() const { return name_; }

private:
    friend class Engine;
    std::string name_;
    std::atomic<float> progress_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> allow_{true};
    std::atomic<bool> staged_{false};  // worker finished
};

// Why `url` is not a web address the game opens (empty when it is one).
std::string webAddressProblem(std::string_view url);

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    // Where settings and caches live (the data folder unless the config names others); empty
    // when the engine keeps no files.
    std::filesystem::path configFolder() const;
    std::filesystem::path cacheFolder() const;
    // False when the data folder cannot be written or another game holds it: this one then
    // plays without saving (said once in the log).
    bool savesAllowed() const { return savesAllowed_; }
    Registry& registry() { return registry_; }
    Log& log() { return log_; }
    Prefs& prefs() { return prefs_; }
    Input& input() { return input_; }
    Platform& platform() const { return *platform_; }
    // The player's settings (settings.json in the data folder).
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    // What was wrong with content/input/actions.json when it was read (`wildscope check` says it).
    const std::vector<std::string>& actionLoadErrors() const { return actionErrors_; }
    const std::vector<std::unique_ptr<Subsystem>>& subsystems() const { return subsystems_; }
    // The key, pad and mouse bindings of content/input/actions.json.
    ActionMap& actions() { return actions_; }
    const ActionMap& actions() const { return actions_; }

    // Adds the modules `module` needs that are not there yet, then registers its classes and
    // installs its systems. A module already added is left as it is: false.
    bool addModule(const Module& module);
    bool hasModule(std::string_view name) const;

    void addSubsystem(std::unique_ptr<Subsystem> subsystem);
    template <class T>
    T* subsystem() const {
        for (auto& s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- scenes ---
    // What builds scenes from their files (the content module installs it); without one, every
    // load fails with a message that says so.
    void setSceneReader(std::unique_ptr<SceneReader> reader);
    Scene* scene() const { return scene_.get(); }
    // Scene names listed in content/scenes/catalog.json.
    const std::vector<std::string>& catalogue() const;
    bool sceneExists(std::string_view name) const;  // a scene file is there
    // Switches at the start of the next frame; the first request of a frame wins. An
    // unknown or broken scene is a logged error and the current scene goes on.
    void loadScene(std::string_view name);
    // Parses and builds on a worker thread; switches at a frame boundary once done and allowed.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    // Loads now, outside the frame (start-up and tests). False, with the error logged, on failure.
    bool loadSceneNow(std::string_view name);
    // Builds a scene from a JSON text (tests and fixtures); same rules as files.
    bool loadSceneFromText(std::string_view name, std::string_view jsonText);
    // The scene a request made so far will switch to at the next frame boundary; empty when none.
    const std::string& requestedScene() const { return requestedScene_; }
    // The errors of the last failed load, each naming file and place.
    const std::vector<std::string>& lastLoadErrors() const { return lastLoadErrors_; }

    // --- time ---
    float time() const { return float(time_); }  // scaled seconds since start
    double timeAsDouble() const { return time_; }
    float deltaTime() const { return deltaTime_; }  // scaled
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    // Negative values are taken as 0, values past kMaxTimeScale as that: a frame's physics steps
    // stay countable.
    void setTimeScale(float scale);
    static constexpr float kMaxTimeScale = 100;
    static constexpr float kFixedDelta = 0.02f;
    static constexpr float kMaxFrameDelta = 1.0f / 3.0f;  // a long stall counts as at most this
    long frameCount() const { return frame_; }

    // One frame with `unscaledDelta` seconds of real time (capped).
    void step(float unscaledDelta);

    const RenderStats& renderStats() const { return renderStats_; }
    void setRenderStats(const RenderStats& stats) { renderStats_ = stats; }

    // --- application ---
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Opens a web address with the system's browser (http and https with a host only); false,
    // with a logged line saying why, when it was not opened. A headless engine logs the
    // address instead.
    bool openUrl(std::string_view url);

    // The components of one registered class (exactly that class or family member) in the
    // running scene that are created, enabled and on an active object, in creation order.
    // The engine keeps these lists as components switch on and off, so systems that visit
    // them every frame (cameras, lights, drawables ...) never scan the scene.
    const std::vector<Component*>& enabledComponents(const ClassInfo& info) const;
    // T's registered class: for a family that is its first member only (Scene::allComponentsOf
    // visits every member, and disabled ones).
    template <class T>
    EnabledList<T> enabledComponents() const {
        return EnabledList<T>(enabledComponents(registry_.of<T>()));
    }

    // Calls `fn` for every component of the running scene with hook `hook`, skipping
    // disabled ones and ones on inactive objects.
    void forEachWithHook(unsigned hook, const std::function<void(Component&)>& fn);

private:
    void loadActions();
    std::vector<std::string> actionErrors_;
    // (implementation detail; see engine.cpp)
    friend class Scene;
    friend class GameObject;
    friend class Component;
    friend struct WaitSeconds;
    friend struct NextFrame;
    struct Impl;
    std::unique_ptr<Impl> impl_;

    void openDataFolder();

    EngineConfig config_;
    std::shared_ptr<Platform> platform_;
    std::unique_ptr<FolderLock> dataLock_;
    bool savesAllowed_ = true;
    Log log_;
    Prefs prefs_{log_};
    Settings settings_{log_};
    Input input_;
    ActionMap actions_;
    Registry registry_;
    std::vector<std::string> modules_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::string> lastLoadErrors_;
    std::string requestedScene_;  // first load request of the frame

    double time_ = 0;
    double unscaledTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDelta_ = 0;
    float timeScale_ = 1;
    double fixedAccumulator_ = 0;
    long frame_ = 0;
    bool quitRequested_ = false;
    RenderStats renderStats_;
};

template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(addComponent(engine().registry().of<T>()));
}

}  // namespace ws
