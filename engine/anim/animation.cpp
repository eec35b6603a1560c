/*
 * Builds models as trees of child objects and poses them each frame, from a single clip or from a
 * layered state machine. The subsystem parses JSON content once per name and caches it under a
 * mutex, so prepareScene can load it before the components ask for it. On a frame step the clip
 * players advance first and the state machines second; each starts from the bind pose, samples
 * clips over it in shared scratch buffers and writes the result to the part transforms. Components
 * register in awake and leave in onDestroy, unless their scene or the subsystem ended first and
 * cleared their back pointer.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/world/mesh_renderer.h"
#include "engine/content/json_reader.h"
#include "engine/core/reflect.h"
#include "engine/shape/library.h"
#include "engine/platform/platform.h"

namespace ws {

namespace {

// Keeps the order of the remaining items and does nothing when the item is not in the list.
template <class T>
void eraseOne(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

// Reads and parses content/<folder>/<name>.json with `parse`; logs and returns null when broken.
template <class Def, class ParseFn>
std::shared_ptr<const Def> loadContent(Engine& engine, const char* folder, const char* what, const std::string& name,
                                       ParseFn parse) {
    auto file = engine.config().contentDir / folder / (name + ".json");
    std::string label = file.string();
    std::string text, error;
    // The error_code overload does not throw; a path that cannot be examined is reported as a
    // missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        engine.log().line(label + ": no such " + what + " ('" + name + "')");
        return nullptr;
    }
    std::shared_ptr<const Def> def;
    nlohmann::json doc;
    // Read and syntax errors get the file label here, while `parse` receives the label and puts it
    // into its own message. In each failing case def stays null and the single log call below
    // reports it.
    if (!readTextFile(file, text, error)) error = label + " " + error;
    else if (parseContentJson(text, doc, error))
        def = parse(doc, name, label, error);
    else
        error = label + ": " + error;
    if (!def) engine.log().line(error);
    return def;
}

// Every player builds its pose afresh each frame and writes it onto the parts, so one set of
// buffers serves them all (on the game thread): it stays in cache, where a herd's own buffers
// would each be fetched and written back every frame.
struct PoseScratch {
    Pose a, b, c;
};
// The next player to advance overwrites these buffers, so a pose has to be applied before its
// advance returns; no reference into them may be kept.
PoseScratch& poseScratch() {
    static PoseScratch scratch;
    return scratch;
}

}  // namespace

// ---------------------------------------------------------------- Model

void Model::describe(Describe<Model>& d) { d.field("model", &Model::model); }

void Model::awake() { ensureBuilt(); }

// Animation and Animator call this too, so the parts exist whichever component wakes first. Both
// outcomes are remembered: a second call neither builds twice nor retries a model that failed.
bool Model::ensureBuilt() {
    if (built_) return true;
    if (failed_) return false;
    auto* system = engine().subsystem<AnimationSystem>();
    if (system) {
        if (model.empty()) system->reportOnce("model-empty:" + object().path(), "Model on '" + object().path() + "': no model named");
        else def_ = system->model(model);
    }
    // Reached with a null definition when there is no subsystem, no model name, or content that
    // failed to load.
    if (!def_) {
        failed_ = true;
        return false;
    }
    const ClassInfo* meshInfo = engine().registry().find(typeid(MeshRenderer));
    // parts_ runs parallel to the definition's parts, and apply() and part() depend on equal
    // indices. A part that gets skipped leaves an empty entry instead of shifting the others.
    parts_.resize(def_->parts.size());
    for (std::size_t i = 0; i < def_->parts.size(); ++i) {
        const PartDef& p = def_->parts[i];
        // A parent index refers to an earlier part, so its object has already been stored by this
        // same loop; a negative index means the model's own object.
        GameObject* parent = p.parent < 0 ? &object() : parts_[std::size_t(p.parent)].get();
        if (!parent) continue;
        // A copy of a built model (a carcass made from a template) already has its parts.
        if (GameObject* existing = parent->child(p.name)) {
            // An adopted part keeps its transform and its renderer child as they are; creating
            // them again would double the mesh.
            parts_[i] = existing;
            continue;
        }
        GameObject& joint = scene().createObject(p.name, parent);
        joint.setLayer(object().layer());
        joint.transform.localPosition = p.position;
        joint.transform.localRotation = p.rotation;
        parts_[i] = &joint;
        if (p.shape && meshInfo) {
            // The shape is already in the joint's space: no offset, no scale.
            GameObject& skin = scene().createObject("mesh", &joint);
            skin.setLayer(object().layer());
            auto& renderer = static_cast<MeshRenderer&>(skin.addComponent(*meshInfo));
            // What follows the prefix has to match the key under which AnimationSystem::model adds
            // the shape: part "neck" of model "deer" is "deer/neck" in both places.
            renderer.mesh = std::string(kModelMeshPrefix) + def_->name + "/" + p.name;
            renderer.color = p.color;
            continue;
        }
        // A part without a mesh stays a bare joint: it moves the parts below it but draws nothing.
        if (p.mesh.empty() || !meshInfo) continue;
        // Offset and size go on a separate child. On the joint itself they would be inherited by
        // the joints below it, and apply() would overwrite them.
        GameObject& shape = scene().createObject("mesh", &joint);
        shape.setLayer(object().layer());
        shape.transform.localPosition = p.offset;
        shape.transform.localScale = p.scale;
        auto& renderer = static_cast<MeshRenderer&>(shape.addComponent(*meshInfo));
        renderer.mesh = p.mesh;
        renderer.color = p.color;
    }
    built_ = true;
    return true;
}

GameObject* Model::part(std::string_view name) const {
    if (!def_) return nullptr;
    for (std::size_t i = 0; i < def_->parts.size(); ++i)
        if (def_->parts[i].name == name) return parts_[i].get();
    return nullptr;
}

// Matches pose entries to parts by index and overwrites all three channels. Before the model is
// built parts_ is empty, so the call does nothing.
void Model::apply(const Pose& pose) {
    std::size_t n = std::min(pose.size(), parts_.size());
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* o = parts_[i].get();
        if (!o) continue;
        o->transform.localPosition = pose[i].position;
        o->transform.localRotation = pose[i].rotation;
        o->transform.localScale = pose[i].scale;
    }
}

// ---------------------------------------------------------------- Animation

void Animation::describe(Describe<Animation>& d) {
    d.field("clip", &Animation::clip).field("playAutomatically", &Animation::playAutomatically);
    d.handler("Stop", &Animation::stop);
}

// Registration comes first because it sets system_, which play() needs to report a missing model
// or clip.
void Animation::awake() {
    if (auto* s = engine().subsystem<AnimationSystem>()) s->add(*this);
    if (playAutomatically && !clip.empty()) play(clip);
}

void Animation::onDestroy() {
    if (system_) system_->remove(*this);
}

// The lookup is cached only when it succeeds, so a model added later is found by the next play().
// A non-null result also guarantees a definition, which play() dereferences unchecked.
Model* Animation::model() {
    if (!model_) {
        model_ = object().getComponentInParent<Model>();
        if (!model_ && system_)
            system_->reportOnce("no-model:" + object().path(),
                                "Animation on '" + object().path() + "': no Model on this object or its parent");
    }
    return model_ && model_->ensureBuilt() ? model_ : nullptr;
}

void Animation::play(std::string_view name) {
    Model* m = model();
    if (!m) return;
    const ModelDef& def = *m->definition();
    int index = def.clipIndex(name);
    if (index < 0) {
        // The key holds file and clip but not the object, so many objects with the same wrong clip
        // name log one line.
        if (system_)
            system_->reportOnce(def.file + "#" + std::string(name),
                                def.file + ": no clip '" + std::string(name) + "' in model '" + def.name + "' (Animation on '" +
                                    object().path() + "')");
        return;
    }
    // Only a running clip is left alone; the same clip after stop() or after its end starts again
    // from zero.
    if (index == current_ && playing_) return;
    current_ = index;
    time_ = 0;
    playing_ = true;
}

// Leaves the clip index and time as they are, so currentClip() still answers and the parts keep
// their last pose.
void Animation::stop() { playing_ = false; }

bool Animation::isPlaying(std::string_view name) const {
    return playing_ && current_ >= 0 && model_ && model_->definition()->clips[std::size_t(current_)].name == name;
}

std::string Animation::currentClip() const {
    return current_ >= 0 && model_ && model_->definition() ? model_->definition()->clips[std::size_t(current_)].name : "";
}

void Animation::advance(float dt) {
    if (!playing_ || current_ < 0 || !model_) return;
    const ModelDef& def = *model_->definition();
    const ClipDef& c = def.clips[std::size_t(current_)];
    time_ += dt;
    // With a length of 1 s, a time of 0.95 and a step of 0.1, the time is cut from 1.05 to 1. This
    // frame still applies that pose; later frames return at the top.
    if (!c.loop && time_ >= c.length) {
        time_ = c.length;  // holds its last pose
        playing_ = false;
    }
    model_->prefetch();
    Pose& pose = poseScratch().a;
    // Sampling writes only the channels the clip animates. Without this reset the others would
    // show what the previous user left in the shared buffer.
    bindPose(def, pose);
    sampleClip(c, time_, pose);
    model_->apply(pose);
}

// ---------------------------------------------------------------- Animator

void Animator::describe(Describe<Animator>& d) { d.field("controller", &Animator::controller); }

void Animator::awake() {
    if (auto* s = engine().subsystem<AnimationSystem>()) s->add(*this);
    ensureLoaded();
}

void Animator::onDestroy() {
    if (system_) system_->remove(*this);
}

std::string Animator::label() const {
    return (def_ ? def_->file : controller) + " (Animator on '" + object().path() + "')";
}

// Keyed by controller file, so animators sharing a controller log a given fault once between them.
void Animator::error(const std::string& key, const std::string& message) {
    if (system_) system_->reportOnce((def_ ? def_->file : controller) + "#" + key, message);
}

// Runs its body once. The flag is set before any work, so a failed load is not retried and later
// calls answer from def_. A missing model is no failure: the states then run without posing
// anything.
bool Animator::ensureLoaded() {
    if (loaded_) return def_ != nullptr;
    loaded_ = true;
    // Covers a call such as setBool that arrives before awake has registered this component.
    if (!system_) system_ = engine().subsystem<AnimationSystem>();
    if (!system_) return false;
    def_ = system_->controller(controller);
    if (!def_) return false;
    model_ = object().getComponentInParent<Model>();
    if (!model_) error("no-model", label() + ": no Model on this object or its parent");
    else if (!model_->ensureBuilt()) model_ = nullptr;
    // Zero means false for a bool and not pending for a trigger.
    values_.assign(def_->parameters.size(), 0);
    layers_.resize(def_->layers.size());
    stateClips_.resize(def_->layers.size());
    for (std::size_t l = 0; l < def_->layers.size(); ++l) {
        const LayerDef& layer = def_->layers[l];
        layers_[l].state = layer.defaultState;
        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            const StateDef& st = layer.states[s];
            int clip = -1;
            if (model_ && !st.clip.empty()) {
                // Checked for every state at load, so a wrong clip name is logged even if its
                // state is never entered.
                clip = model_->definition()->clipIndex(st.clip);
                if (clip < 0)
                    error("clip:" + st.clip, label() + ": layers[" + std::to_string(l) + "] state '" + st.name + "': no clip '" +
                                                 st.clip + "' in model '" + model_->definition()->name + "'");
            }
            stateClips_[l].push_back(clip);
        }
    }
    return true;
}

// Shared by the four parameter methods: loads on demand, finds the name and checks the type. It
// returns -1 after logging, and the callers then leave the values alone.
int Animator::parameter(std::string_view name, ParameterType type, const char* use) {
    if (!ensureLoaded()) return -1;
    int p = def_->parameterIndex(name);
    if (p < 0) {
        error("param:" + std::string(name), label() + ": " + use + ": no parameter '" + std::string(name) + "'");
        return -1;
    }
    if (def_->parameters[std::size_t(p)].type != type) {
        // There are two types, so a mismatch means the other one: setBool on a trigger logs "is a
        // trigger".
        error("type:" + std::string(name), label() + ": " + use + ": parameter '" + std::string(name) + "' is a " +
                                               (type == ParameterType::Bool ? "trigger" : "bool"));
        return -1;
    }
    return p;
}

void Animator::setBool(std::string_view name, bool value) {
    int p = parameter(name, ParameterType::Bool, "setBool");
    if (p >= 0) values_[std::size_t(p)] = value;
}

bool Animator::getBool(std::string_view name) {
    int p = parameter(name, ParameterType::Bool, "getBool");
    return p >= 0 && values_[std::size_t(p)];
}

// The trigger stays pending over any number of frames, until a transition takes it or resetTrigger
// clears it.
void Animator::setTrigger(std::string_view name) {
    int p = parameter(name, ParameterType::Trigger, "setTrigger");
    if (p >= 0) values_[std::size_t(p)] = 1;
}

void Animator::resetTrigger(std::string_view name) {
    int p = parameter(name, ParameterType::Trigger, "resetTrigger");
    if (p >= 0) values_[std::size_t(p)] = 0;
}

void Animator::play(std::string_view state, int layer) {
    if (!ensureLoaded()) return;
    if (layer < 0 || std::size_t(layer) >= layers_.size()) {
        error("layer:" + std::to_string(layer), label() + ": play: no layer " + std::to_string(layer));
        return;
    }
    int s = def_->layers[std::size_t(layer)].stateIndex(state);
    if (s < 0) {
        error("state:" + std::string(state), label() + ": play: no state '" + std::string(state) + "'");
        return;
    }
    LayerState& L = layers_[std::size_t(layer)];
    // Take a fade from state 0 to state 1 that has played state 1 for 0.2 s. play on state 1 ends
    // the fade and continues at 0.2; play on state 0 cancels it and restarts state 0 at zero. Only
    // a current state with no fade running keeps its time untouched.
    if (L.next == s) {
        L.state = s;
        L.time = L.nextTime;
    } else if (L.state != s || L.next >= 0) {
        L.state = s;
        L.time = 0;
    }
    L.next = -1;
}

// During a crossfade this is still the state being left, because the index changes only when the
// fade completes.
std::string Animator::currentStateName(int layer) const {
    if (!def_ || layer < 0 || std::size_t(layer) >= layers_.size()) return "";
    return def_->layers[std::size_t(layer)].states[std::size_t(layers_[std::size_t(layer)].state)].name;
}

bool Animator::isInState(std::string_view state, int layer) const { return def_ && currentStateName(layer) == state; }

bool Animator::inTransition(int layer) const {
    return def_ && layer >= 0 && std::size_t(layer) < layers_.size() && layers_[std::size_t(layer)].next >= 0;
}

float Animator::stateLength(const StateDef& s) const {
    if (model_ && !s.clip.empty()) {
        int c = model_->definition()->clipIndex(s.clip);
        if (c >= 0) return model_->definition()->clips[std::size_t(c)].length;
    }
    return 1;  // a state without a clip counts as one second, so exit times still work
}

// The state's own setting wins, then the clip's; a state with no usable clip counts as looping.
bool Animator::stateLoops(const StateDef& s) const {
    if (s.loop >= 0) return s.loop == 1;
    if (model_ && !s.clip.empty()) {
        int c = model_->definition()->clipIndex(s.clip);
        if (c >= 0) return model_->definition()->clips[std::size_t(c)].loop;
    }
    return true;
}

float Animator::normalizedTime(int layer) const {
    if (!def_ || layer < 0 || std::size_t(layer) >= layers_.size()) return 0;
    const LayerState& L = layers_[std::size_t(layer)];
    return L.time / stateLength(def_->layers[std::size_t(layer)].states[std::size_t(L.state)]);
}

// A state without a usable clip leaves the pose as it came in, so what the layers below produced
// shows through.
void Animator::sampleState(const StateDef& s, float time, Pose& pose) const {
    if (!model_ || s.clip.empty()) return;
    int c = model_->definition()->clipIndex(s.clip);
    if (c < 0) return;
    const ClipDef& clip = model_->definition()->clips[std::size_t(c)];
    // Wrapped here because a state may override the clip's loop setting. A looping state 5 s into
    // a 2 s clip samples at 1 s.
    float t = stateLoops(s) ? std::fmod(time, clip.length) : std::min(time, clip.length);
    sampleClip(clip, t, pose);
}

// Transitions are tried in definition order and the first that passes is taken, so a layer starts
// at most one per call and earlier entries have priority.
void Animator::evaluateTransitions(int layer) {
    const LayerDef& def = def_->layers[std::size_t(layer)];
    LayerState& L = layers_[std::size_t(layer)];
    for (const TransitionDef& tr : def.transitions) {
        // An any-state transition is skipped when its target is already current; otherwise it
        // would restart that state on each frame its conditions hold. One that names its source
        // may lead back to itself.
        if (tr.from >= 0 ? tr.from != L.state : tr.to == L.state) continue;
        bool ok = true;
        for (const ConditionDef& c : tr.when) ok = ok && (values_[std::size_t(c.parameter)] != 0) == c.value;
        if (tr.trigger >= 0) ok = ok && values_[std::size_t(tr.trigger)];
        // State time is not wrapped, so with a 2 s clip an exit time of 0.9 passes from 1.8 s on
        // and stays passed in later loops.
        if (tr.exitTime >= 0) ok = ok && normalizedTime(layer) >= tr.exitTime;
        if (!ok) continue;
        // Cleared only when the transition is taken, so a trigger blocked by another condition
        // stays pending. Layers share the values and run in order, so a lower layer can use up a
        // trigger before a higher one sees it.
        if (tr.trigger >= 0) values_[std::size_t(tr.trigger)] = 0;
        // Only a positive duration starts a fade, which keeps the division by fadeDuration in
        // advance() away from zero.
        if (tr.duration > 0) {
            L.next = tr.to;
            L.nextTime = 0;
            L.fade = 0;
            L.fadeDuration = tr.duration;
        } else {
            L.state = tr.to;
            L.time = 0;
        }
        return;
    }
}

// Moves all layers' clocks and transitions first, then builds one pose from the result. The first
// half also runs without a model, so state queries keep working.
void Animator::advance(float dt) {
    if (!ensureLoaded()) return;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerState& L = layers_[l];
        const auto& states = def_->layers[l].states;
        L.time += dt * states[std::size_t(L.state)].speed;
        if (L.next >= 0) {
            L.nextTime += dt * states[std::size_t(L.next)].speed;
            L.fade += dt;
            // The new state takes over the time it has already played, so its clip does not jump
            // when the fade ends.
            if (L.fade >= L.fadeDuration) {
                L.state = L.next;
                L.time = L.nextTime;
                L.next = -1;
            }
        }
        // No transition is tried during a fade, but one may start in the very frame a fade ends. A
        // fade of 0.5 s with steps of 0.25 s shows weights 0 and 0.5, then the new state alone.
        if (L.next < 0) evaluateTransitions(int(l));
    }
    if (!model_) return;
    model_->prefetch();
    PoseScratch& buffers = poseScratch();
    Pose& base = buffers.a;
    Pose& pose = buffers.b;
    Pose& next = buffers.c;
    bindPose(*model_->definition(), base);
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const LayerState& L = layers_[l];
        const auto& states = def_->layers[l].states;
        // Each layer starts from the result of the layers below and overwrites only the channels
        // its clip animates, so higher layers win where they overlap.
        pose = base;
        sampleState(states[std::size_t(L.state)], L.time, pose);
        if (L.next >= 0) {
            // Both sides of the blend start from the same base, so a channel that neither clip
            // animates is equal in both.
            next = base;
            sampleState(states[std::size_t(L.next)], L.nextTime, next);
            blendPoses(pose, next, std::clamp(L.fade / L.fadeDuration, 0.0f, 1.0f), pose);
        }
        // Hands this layer's result to the next one as its base without a copy. It also means the
        // finished pose is in base after the loop, or the bind pose if there are no layers.
        std::swap(base, pose);
    }
    model_->apply(base);
}

// ---------------------------------------------------------------- subsystem

AnimationSystem::~AnimationSystem() {
    // Components can outlive the subsystem; with the pointer cleared, their onDestroy does not
    // call into it.
    for (auto* p : players_) p->system_ = nullptr;
    for (auto* m : machines_) m->system_ = nullptr;
}

std::shared_ptr<const ModelDef> AnimationSystem::model(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::string key(name);
    if (auto it = models_.find(key); it != models_.end()) return it->second;
    // Runs with the lock held, so two threads asking for one name do not both parse it.
    // loadContent must log directly: reportOnce takes the same mutex, which is not recursive.
    auto def = loadContent<ModelDef>(engine_, "models", "model", key, parseModel);
    // A null result is cached as well, so a missing or broken file is read and logged once, not
    // for each object using it.
    models_[key] = def;
    if (def)
        if (auto* shapes = engine_.subsystem<ShapeLibrary>())
            for (const PartDef& p : def->parts)
                if (p.shape) shapes->add(key + "/" + p.name, p.shape);
    return def;
}

std::shared_ptr<const ControllerDef> AnimationSystem::controller(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::string key(name);
    if (auto it = controllers_.find(key); it != controllers_.end()) return it->second;
    auto def = loadContent<ControllerDef>(engine_, "animators", "animator controller", key, parseController);
    controllers_[key] = def;
    return def;
}

void AnimationSystem::reportOnce(const std::string& key, const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // The insert tells whether the key is new. The lock ends with this block, before the
        // message is written.
        if (!reported_.insert(key).second) return;
    }
    engine_.log().line(message);
}

void AnimationSystem::prepareScene(Scene& staged) {
    auto* shapes = engine_.subsystem<ShapeLibrary>();
    for (auto* m : staged.allComponentsOf<Model>()) {
        // An unnamed model is left for ensureBuilt to report, which knows the object's path.
        if (m->model.empty()) continue;
        auto def = model(m->model);
        // The parts' meshes are made here, off the game thread, when something will draw them.
        if (def && shapes && shapes->prepareOnLoad())
            for (const PartDef& p : def->parts)
                if (p.shape) shapes->prepareForms(m->model + "/" + p.name);
    }
    // The result is dropped on purpose: the call fills the cache that Animator::ensureLoaded reads
    // later.
    for (auto* a : staged.allComponentsOf<Animator>())
        if (!a->controller.empty()) controller(a->controller);
}

void AnimationSystem::sceneEnding(Scene& scene) {
    // The predicate also clears the back pointer, so the onDestroy of each dropped component skips
    // remove() and its search through the list.
    std::erase_if(players_, [&](Animation* p) {
        if (&p->scene() != &scene) return false;
        p->system_ = nullptr;
        return true;
    });
    std::erase_if(machines_, [&](Animator* m) {
        if (&m->scene() != &scene) return false;
        m->system_ = nullptr;
        return true;
    });
}

// State machines run last, so if a clip player and an Animator drive the same model, the
// Animator's pose is what remains. Inactive components do not advance, and their time stands
// still.
void AnimationSystem::frameStep(float dt) {
    for (auto* p : players_)
        if (p->isActiveAndEnabled()) p->advance(dt);
    for (auto* m : machines_)
        if (m->isActiveAndEnabled()) m->advance(dt);
}

// The list holds plain pointers and owns nothing, so a component has to be removed before it is
// freed.
void AnimationSystem::add(Animation& player) {
    player.system_ = this;
    players_.push_back(&player);
}

void AnimationSystem::add(Animator& machine) {
    machine.system_ = this;
    machines_.push_back(&machine);
}

void AnimationSystem::remove(Animation& player) {
    eraseOne(players_, &player);
    player.system_ = nullptr;
}

void AnimationSystem::remove(Animator& machine) {
    eraseOne(machines_, &machine);
    machine.system_ = nullptr;
}

Module animationModule() {
    Module m;
    m.name = "animation";
    m.registerClasses = [](Registry& r) {
        r.add<Model>("Model");
        r.add<Animation>("Animation");
        r.add<Animator>("Animator");
    };
    m.install = [](Engine& engine) {
        // The shape library comes with this module because AnimationSystem::model hands it the
        // shapes of parsed models.
        installShapes(engine);
        engine.addSubsystem(std::make_unique<AnimationSystem>(engine));
    };
    return m;
}

}  // namespace ws

namespace ws {

// Parses the files directly, past the subsystem's cache, and collects errors instead of logging
// them. A broken file does not stop the check of the rest.
void checkModelContent(Engine& engine, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    auto filesIn = [](const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error_code a directory that cannot be opened gives an empty list, so content
        // without models or meshes is no error.
        for (auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the error list the same from run to run.
        std::sort(files.begin(), files.end());
        return files;
    };
    auto read = [&](const fs::path& file, nlohmann::json& out) {
        std::string text, error;
        if (readTextFile(file, text, error) && parseContentJson(text, out, error)) return true;
        errors.push_back(file.string() + ": " + error);
        return false;
    };
    const fs::path content = engine.config().contentDir;
    for (const fs::path& file : filesIn(content / "models")) {
        nlohmann::json j;
        std::string error;
        // Appended without a prefix, since parseModel was given the file path and names it in the
        // message itself.
        if (read(file, j) && !parseModel(j, file.stem().string(), file.string(), error)) errors.push_back(error);
    }
    for (const fs::path& file : filesIn(content / "meshes")) {
        nlohmann::json j;
        if (!read(file, j)) continue;
        // parseShape reports by throwing, so the catch sits inside the loop to let the next file
        // be checked.
        try {
            parseShape(j);
        } catch (const ShapeError& e) {
            errors.push_back(file.string() + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what());
        }
    }
}

}  // namespace ws
