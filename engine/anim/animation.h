// Animation: models built from primitive parts with keyframed clips (content/models/<name>.json),
// a clip player of the legacy kind (Animation) and a state machine (Animator, content/animators/
// <name>.json). Both pose the part objects that the Model built; the Animation subsystem
// advances them once per frame by scaled time.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/shape/shape.h"

namespace ws {

template <class T>
class Describe;

// ---------------------------------------------------------------- content

struct PartDef {
    std::string name;
    int parent = -1;           // index of an earlier part, -1 for the model's own object
    std::string mesh;          // primitive name, or empty for a bare joint
    vec3 position{0};          // joint, relative to the parent joint
    quat rotation{1, 0, 0, 0};
    vec3 scale{1};             // size of the mesh
    vec3 offset{0};            // mesh centre relative to the joint (a leg hangs below its hip)
    Color color{0.8f, 0.8f, 0.8f, 1};
    // A smooth shape in the joint's space instead of a primitive: drawn as the generated mesh
    // "model:<model>/<part>", coloured by its own coat.
    std::shared_ptr<const ShapeDef> shape;
};

enum class TrackProperty { Position, Rotation, Scale };

struct KeyDef {
    float time = 0;
    vec3 value{0};
    quat rotation{1, 0, 0, 0};  // for rotation tracks, from the Euler value
};

struct TrackDef {
    int part = 0;
    TrackProperty property = TrackProperty::Rotation;
    std::vector<KeyDef> keys;  // sorted by time
};

struct ClipDef {
    std::string name;
    float length = 1;
    bool loop = true;
    std::vector<TrackDef> tracks;
};

struct ModelDef {
    std::string name;
    std::string file;  // for messages
    std::vector<PartDef> parts;
    std::vector<ClipDef> clips;
    int clipIndex(std::string_view clip) const;  // -1 when missing
};

// Local pose of every part's joint.
struct PartPose {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1};
};
using Pose = std::vector<PartPose>;

// Parses a model; null with `error` naming `fileLabel` and the place when broken.
// A part has either a "mesh" (a primitive, "model:<name>" or "none") or a "shape" (shape.h).
std::shared_ptr<ModelDef> parseModel(const nlohmann::json& j, std::string_view name, std::string_view fileLabel,
                                     std::string& error);
void bindPose(const ModelDef& model, Pose& out);
// Overwrites the channels that the clip animates with their values at `time` (wrapped for a
// looping clip, held at the ends otherwise).
void sampleClip(const ClipDef& clip, float time, Pose& pose);
// out = a blended toward b by `weight` (0: a, 1: b). `out` may alias `a`.
void blendPoses(const Pose& a, const Pose& b, float weight, Pose& out);

struct StateDef {
    std::string name;
    std::string clip;  // empty: the model's bind pose
    float speed = 1;
    int loop = -1;  // -1: as the clip says; 0 or 1 overrides
};

struct ConditionDef {
    int parameter = 0;
    bool value = true;
};

struct TransitionDef {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<ConditionDef> when;
    int trigger = -1;
    float exitTime = -1;  // normalised time of the source state that must have passed; <0 none
    float duration = 0;   // crossfade, seconds
};

struct LayerDef {
    std::vector<StateDef> states;
    int defaultState = 0;
    std::vector<TransitionDef> transitions;
    int stateIndex(std::string_view state) const;
};

enum class ParameterType { Bool, Trigger };

struct ParameterDef {
    std::string name;
    ParameterType type = ParameterType::Bool;
};

struct ControllerDef {
    std::string name;
    std::string file;
    std::vector<ParameterDef> parameters;
    std::vector<LayerDef> layers;
    int parameterIndex(std::string_view parameter) const;
};

std::shared_ptr<ControllerDef> parseController(const nlohmann::json& j, std::string_view name,
                                               std::string_view fileLabel, std::string& error);

// ---------------------------------------------------------------- components

class AnimationSystem;

// A rig of primitives: on creation builds the model's parts as child objects with
// MeshRenderers (or adopts them when the object is a copy that already has them).
class Model : public Component {
public:
    std::string model;

    static void describe(Describe<Model>& d);
    void awake() override;

    // Builds the parts if that has not happened yet; false when the model is missing or broken.
    bool ensureBuilt();
    const ModelDef* definition() const { return def_.get(); }
    // The joint object of a part, null when the model has no such part.
    GameObject* part(std::string_view name) const;
    // Writes a pose onto the part objects.
    void apply(const Pose& pose);
    // Starts fetching what apply reads first, so that the fetch overlaps the sampling of the
    // pose instead of stalling apply (a herd's models are far apart in memory).
    void prefetch() const {
        const char* refs = reinterpret_cast<const char*>(parts_.data());
        const std::size_t bytes = parts_.size() * sizeof(parts_[0]);
        for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(refs + at);
    }
private:
    std::shared_ptr<const ModelDef> def_;
    std::vector<Ref<GameObject>> parts_;
    bool built_ = false;
    bool failed_ = false;
};

// Plays named clips of the Model on its object (or its parent), one at a time.
class Animation : public Component {
public:
    std::string clip;  // default clip
    bool playAutomatically = true;

    static void describe(Describe<Animation>& d);
    void awake() override;
    void onDestroy() override;

    // Switches to the clip now; continues without a rewind when it is already playing.
    // A clip that the model lacks is logged once and changes nothing.
    void play(std::string_view name);
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPlaying(std::string_view name) const;
    // The clip shown now (also after it stopped), or empty.
    std::string currentClip() const;
    float clipTime() const { return time_; }

    void advance(float dt);

private:
    friend class AnimationSystem;
    Model* model();
    AnimationSystem* system_ = nullptr;
    Model* model_ = nullptr;
    int current_ = -1;
    float time_ = 0;
    bool playing_ = false;
};

// A state machine over the Model's clips, defined in content/animators/<controller>.json.
class Animator : public Component {
public:
    std::string controller;

    static void describe(Describe<Animator>& d);
    void awake() override;
    void onDestroy() override;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    // Jumps to the state now (no crossfade); keeps going when it is already the current state.
    void play(std::string_view state, int layer = 0);
    std::string currentStateName(int layer = 0) const;
    bool isInState(std::string_view state, int layer = 0) const;
    // Time in the current state divided by its clip's length; grows past 1.
    float normalizedTime(int layer = 0) const;
    bool inTransition(int layer = 0) const;

    void advance(float dt);

private:
    struct LayerState {
        int state = 0;
        float time = 0;
        int next = -1;  // crossfading into this state
        float nextTime = 0;
        float fade = 0, fadeDuration = 0;
    };
    bool ensureLoaded();
    int parameter(std::string_view name, ParameterType type, const char* use);
    float stateLength(const StateDef& s) const;
    bool stateLoops(const StateDef& s) const;
    void sampleState(const StateDef& s, float time, Pose& pose) const;
    void evaluateTransitions(int layer);
    void error(const std::string& key, const std::string& message);
    std::string label() const;

    friend class AnimationSystem;
    AnimationSystem* system_ = nullptr;
    Model* model_ = nullptr;
    std::shared_ptr<const ControllerDef> def_;
    bool loaded_ = false;
    std::vector<char> values_;  // per parameter: bool value or pending trigger
    std::vector<LayerState> layers_;
    std::vector<std::vector<int>> stateClips_;  // per layer and state: clip index in the model
};

// Advances every clip player and state machine; caches parsed models and controllers.
class AnimationSystem : public Subsystem {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}
    ~AnimationSystem() override;
    const char* name() const override { return "animation"; }

    // Parsed content, cached; null (logged once per name) when missing or broken. Safe from
    // the loader's worker thread.
    std::shared_ptr<const ModelDef> model(std::string_view name);
    std::shared_ptr<const ControllerDef> controller(std::string_view name);

    void prepareScene(Scene& staged) override;
    void sceneEnding(Scene& scene) override;
    void frameStep(float dt) override;

    // Logs a content error once per key (a model's missing clip, an unknown parameter ...).
    void reportOnce(const std::string& key, const std::string& message);

    void add(Animation& player);
    void add(Animator& machine);
    void remove(Animation& player);
    void remove(Animator& machine);

private:
    Engine& engine_;
    std::vector<Animation*> players_;
    std::vector<Animator*> machines_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ModelDef>> models_;
    std::unordered_map<std::string, std::shared_ptr<const ControllerDef>> controllers_;
    std::set<std::string> reported_;
};

// The animation module: Model, Animation and Animator, the animation subsystem and the shape
// library that its models' shapes go to.
Module animationModule();

// Reads every model in content/models and every mesh in content/meshes, as `wildscope
// check` does; each error names the file and the place in it.
void checkModelContent(Engine& engine, std::vector<std::string>& errors);

}  // namespace ws
