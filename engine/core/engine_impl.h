// The engine's private state shared by engine.cpp, scene.cpp, object.cpp and component.cpp:
// per-hook lists, pending starts, running sequences, destruction queues and the loader.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_reader.h"

namespace ws {

struct Engine::Impl {
    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;

    // Components of the running scene that have been created, one list per hook they override.
    std::array<std::vector<Component*>, kHookCount> hooks;
    std::vector<Component*> pendingStart;
    std::vector<Component*> startScratch;
    std::vector<Sequence::Handle> sequences;  // null entries are ended ones, compacted after resuming
    std::vector<Sequence::Handle> starting;   // sequences running their first stretch inside startSequence

    std::vector<GameObject*> destroyQueue;        // objects whose destruction was requested this frame
    std::vector<Component*> componentDestroyQueue;
    // What removeDestroyed works through while hooks queue more; swapped with the queues so that
    // both keep their room (an effect destroyed every shot allocates nothing).
    std::vector<GameObject*> destroying;
    std::vector<Component*> componentsDestroying;
    std::vector<std::unique_ptr<Component>> graveyard;  // removed components, kept until their object goes

    // Asynchronous load in flight.
    std::unique_ptr<Job> loader;
    void joinLoader() {
        if (loader) loader->wait();
        loader.reset();
    }
    std::shared_ptr<AsyncLoad> async;
    SceneBuild asyncBuild;  // written by the worker before it sets staged_

    std::vector<std::string> catalogue;
    bool catalogueRead = false;

    // Per class (by ClassInfo::index): its components that are live (created, enabled, on an
    // active object, not being destroyed), ordered by creation.
    std::vector<std::vector<Component*>> live;
    void track(Component& c);    // adds `c` when it is callable
    void untrack(Component& c);  // drops it
    void untrackTree(GameObject& o);

    // --- component life cycle ---
    void awakenComponent(Component& c);
    void awakenTree(GameObject& o);   // creation hooks of everything not yet created in the tree
    void enableTree(GameObject& o);   // the tree became active
    void disableTree(GameObject& o);  // the tree became inactive

    // --- sequences ---
    void startSequence(Component& owner, Sequence::Handle h);
    void endSequence(std::size_t index);
    void endSequencesOf(const Component& c);
    void endAllSequences();
    void resumeSequences();

    // --- destruction ---
    void requestDestroy(GameObject& o);
    void requestDestroy(Component& c);
    void removeDestroyed();

    // --- scenes ---
    std::unique_ptr<SceneReader> reader;
    SceneBuild read(std::string_view name);
    void endScene();
    void startScene(std::unique_ptr<Scene> next);
    void reserveLists(const Scene& scene);
    bool switchTo(std::string_view name, SceneBuild build, bool prepare);
    void reportLoadErrors(std::string_view name, std::vector<std::string> errors);
    void cancelAsync();
    void applyPendingSwitch();

    template <class Fn>
    void dispatch(unsigned hookIndex, bool requireStarted, Fn&& fn);

    // Whether the component's sequences may run: it and its object live and the object is on.
    static bool callableOwner(const Component& c);
    // Whether hooks may be called on `c` now.
    static bool callable(const Component& c) {
        return !c.destroyed_ && !c.object_->pendingDestroy() && c.enabled_ && c.object_->activeInHierarchy();
    }
};

// Numbers components in creation order (object.cpp).
std::uint64_t nextComponentSerial();

inline unsigned hookIndex(unsigned hookBit) { return unsigned(__builtin_ctz(hookBit)); }

template <class Fn>
void Engine::Impl::dispatch(unsigned index, bool requireStarted, Fn&& fn) {
    auto& list = hooks[index];
    std::size_t n = list.size();
    // By index: hooks may add components (appended, called from the next frame) or clear the lists.
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !callable(*c) || (requireStarted && !c->started_)) continue;
        fn(*c);
    }
}

}  // namespace ws
