/*
 * Runs the game: step advances the clock, carries out a waiting scene switch and then drives
 * input, fixed steps, starts, updates, sequences, subsystems and removal in that order. Scenes
 * arrive built but not running; switchTo ends the old one and startScene awakens the new one,
 * which puts components into the per-hook and per-class lists. loadScene and loadSceneAsync leave
 * the switch to a later step, while loadSceneNow and loadSceneFromText switch during the call.
 * Destroying only marks and queues; removeDestroyed runs the hooks and frees memory once the
 * frame's work is done, because the lists hold bare pointers into the scene.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/core/engine_impl.h"

namespace ws {

// ---------------------------------------------------------------- per-class lists

void Engine::Impl::track(Component& c) {
    // live_ makes a second call harmless. A component not yet awakened stays out; awakenComponent
    // sets awakened_ and then calls this.
    if (c.live_ || !c.awakened_ || !callable(c)) return;
    std::size_t index = c.info_->index;
    // Grows to the number of registered classes in one go. The reference to the inner list is
    // taken only afterwards, since a resize would invalidate it.
    if (live.size() <= index) live.resize(engine.registry_.all().size());
    auto& list = live[index];
    c.live_ = true;
    // Scenes are built in creation order, so this is nearly always an append.
    if (list.empty() || list.back()->serial_ < c.serial_) {
        list.push_back(&c);
        return;
    }
    // An older component was switched on late, so it goes in by serial. With serials 3, 8, 12 in
    // the list and 5 to add, the search stops at 8 and the list becomes 3, 5, 8, 12.
    auto at = std::lower_bound(list.begin(), list.end(), c.serial_, [](const Component* a, std::uint64_t s) { return a->serial_ < s; });
    list.insert(at, &c);
}

// The reverse of track; a component that is not listed is left alone, so callers need not check.
void Engine::Impl::untrack(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    auto& list = live[c.info_->index];
    // The binary search relies on the serial order that track keeps. It finds the first entry with
    // this serial, and the loop after it steps over others with the same number until it meets
    // this very component.
    auto at = std::lower_bound(list.begin(), list.end(), c.serial_, [](const Component* a, std::uint64_t s) { return a->serial_ < s; });
    while (at != list.end() && *at != &c && (*at)->serial_ == c.serial_) ++at;
    if (at != list.end() && *at == &c) list.erase(at);
}

// Walks children that are switched off as well; their components are not listed, so untrack
// returns at once for them.
void Engine::Impl::untrackTree(GameObject& o) {
    for (auto& c : o.components_) untrack(*c);
    for (GameObject* child : o.children_) untrackTree(*child);
}

// Hands out the list itself, not a copy: switching components on or off while walking it changes
// it under the caller. A class whose index has no list yet gets a shared empty one.
const std::vector<Component*>& Engine::enabledComponents(const ClassInfo& info) const {
    static const std::vector<Component*> none;
    return info.index < impl_->live.size() ? impl_->live[info.index] : none;
}

// ---------------------------------------------------------------- component life cycle

void Engine::Impl::awakenComponent(Component& c) {
    if (c.awakened_ || c.destroyed_) return;
    // Set before track, which refuses components that are not awakened, and before the hooks, so
    // that a nested walk started by a hook cannot awaken it twice.
    c.awakened_ = true;
    track(c);
    unsigned bits = c.info_->hooks;
    // A component joins its hook lists once and stays in them while disabled; disableTree does not
    // take it out, and enableTree adds nothing for one that is already awakened. Only removal or
    // the end of the scene clears the entry.
    for (unsigned i = 0; i < kHookCount; ++i)
        if (bits & (1u << i)) hooks[i].push_back(&c);
    pendingStart.push_back(&c);
    if (bits & HookAwake) c.awake();
    // Asked after awake, which may have disabled the component or switched its object off.
    if ((bits & HookOnEnable) && callable(c)) c.onEnable();
}

// Parents before children, and an object's own components before its children's. Only the object's
// own switch is tested here, so the caller must know that its ancestors are active, as startScene
// does.
void Engine::Impl::awakenTree(GameObject& o) {
    if (!o.activeSelf_ || o.pendingDestroy_) return;
    o.awakened_ = true;
    // By index: creation hooks may add components and children.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy()) return;  // a hook switched the tree off; the rest waits for activation
        awakenComponent(*o.components_[i]);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        if (!o.activeInHierarchy()) return;
        awakenTree(*o.children_[i]);
    }
}

// For a tree that is switched on. Components that have been awake before are listed again and get
// onEnable alone; those that never were get their full creation through awakenComponent.
void Engine::Impl::enableTree(GameObject& o) {
    if (!o.activeSelf_ || o.pendingDestroy_) return;
    o.awakened_ = true;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy()) return;
        Component& c = *o.components_[i];
        if (!c.awakened_) {
            awakenComponent(c);
            continue;
        }
        track(c);
        if ((c.info_->hooks & HookOnEnable) && callable(c)) c.onEnable();
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        if (!o.activeInHierarchy()) return;
        enableTree(*o.children_[i]);
    }
}

void Engine::Impl::disableTree(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // Out of the class list before onDisable runs, so the hook no longer finds this component
        // among the enabled ones.
        untrack(c);
        if (c.awakened_ && c.enabled_ && !c.destroyed_ && (c.info_->hooks & HookOnDisable)) c.onDisable();
        // Outside the test above, because a disabled component may still have sequences running
        // and these end when the object goes off.
        endSequencesOf(c);
    }
    // A child that is itself switched off was inactive already, so there is nothing to disable
    // below it.
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        if (o.children_[i]->activeSelf_) disableTree(*o.children_[i]);
}

// ---------------------------------------------------------------- sequences

void Engine::Impl::startSequence(Component& owner, Sequence::Handle h) {
    // Takes over the handle: each path below either destroys it or stores it in the sequence list.
    auto& p = h.promise();
    p.owner = &owner;
    if (!owner.scene().running() || !callableOwner(owner)) {
        engine.log_.line("cannot start a sequence on '" + owner.object().path() + "': its object is not active");
        h.destroy();
        return;
    }
    // During its first run a sequence is not in the main list yet, so endSequencesOf finds it
    // here. This works as a stack: a sequence may start another while it runs, and the inner one
    // is popped before the outer one goes on.
    starting.push_back(h);
    p.running = true;
    h.resume();
    p.running = false;
    starting.pop_back();
    // Finished without a wait, or cancelled from within its own first run; now that it is
    // suspended it can be destroyed.
    if (h.done() || p.cancelled) {
        h.destroy();
        return;
    }
    sequences.push_back(h);
}

// Leaves enabled_ out on purpose of the rule in component.h: disabling a component does not stop
// its sequences.
bool Engine::Impl::callableOwner(const Component& c) {
    return !c.destroyed_ && !c.object_->pendingDestroy() && c.object_->activeInHierarchy();
}

void Engine::Impl::endSequence(std::size_t index) {
    Sequence::Handle h = sequences[index];
    if (!h) return;
    // The slot is emptied, not erased, so that the index loop in resumeSequences keeps its place;
    // that function removes the empty slots when its loop is over.
    sequences[index] = {};
    // A sequence cannot be destroyed from inside itself: it goes at its next suspension.
    if (h.promise().running) h.promise().cancelled = true;
    else h.destroy();
}

void Engine::Impl::endSequencesOf(const Component& c) {
    for (std::size_t i = 0; i < sequences.size(); ++i)
        if (sequences[i] && sequences[i].promise().owner == &c) endSequence(i);
    // These are in the middle of their first run, so they are only marked; startSequence destroys
    // them when control comes back to it.
    for (auto h : starting)
        if (h.promise().owner == &c) h.promise().cancelled = true;
}

// A running sequence outlives the cleared list: it is marked cancelled, and the function that
// resumed it still holds its handle and destroys it.
void Engine::Impl::endAllSequences() {
    for (std::size_t i = 0; i < sequences.size(); ++i) endSequence(i);
    for (auto h : starting) h.promise().cancelled = true;
    sequences.clear();
}

void Engine::Impl::resumeSequences() {
    const long frame = engine.frame_;
    const double now = engine.time_;
    const std::size_t n = sequences.size();
    // The count is taken up front, so a sequence started during this pass is first resumed in a
    // later one. The second bound covers a sequence that switches scenes at once, which clears the
    // list in mid-loop.
    for (std::size_t i = 0; i < n && i < sequences.size(); ++i) {
        Sequence::Handle h = sequences[i];
        if (!h) continue;
        auto& p = h.promise();
        // The clock sums float deltas; allow for their rounding so that a 1 s wait ends on the 60th frame.
        if (p.wakeFrame > frame || now + 1e-6 < p.wakeAt) continue;
        if (!callableOwner(*p.owner)) continue;  // destroyed this frame: ended at removal
        p.running = true;
        h.resume();
        p.running = false;
        if (h.done() || p.cancelled) {
            // endSequence may have emptied this slot already, or the list may have been cleared,
            // so it is blanked only if it still holds this handle.
            if (i < sequences.size() && sequences[i] == h) sequences[i] = {};
            h.destroy();
        }
    }
    std::erase(sequences, Sequence::Handle{});
}

// ---------------------------------------------------------------- destruction

void Engine::Impl::requestDestroy(GameObject& o) {
    // A tree already marked is queued or lies under one that is, so a repeated request does
    // nothing.
    if (o.pendingDestroy_) return;
    // The whole tree stops now; memory goes at the end of the frame.
    auto mark = [](auto& self, GameObject& g) -> void {
        g.pendingDestroy_ = true;
        for (auto* child : g.children_) self(self, *child);
    };
    mark(mark, o);
    // From here on enabledComponents no longer returns anything of this tree, although its hooks
    // and memory wait for removeDestroyed.
    untrackTree(o);
    destroyQueue.push_back(&o);
}

void Engine::Impl::requestDestroy(Component& c) {
    untrack(c);
    // Marks it at once, so it can start no more sequences. The object keeps owning it until
    // removeDestroyed has run its hooks.
    c.destroyed_ = true;
    componentDestroyQueue.push_back(&c);
}

void Engine::Impl::removeDestroyed() {
    Scene* scene = engine.scene_.get();
    if (!scene) return;
    const double now = engine.time_;
    // Delayed destructions that have come due join the queue and go in this same pass.
    // requestDestroy runs no hooks, so the list cannot change during the loop. The tolerance
    // absorbs rounding: one due at 2.0 goes when the clock reads 1.9999995.
    for (auto& d : scene->delayed_)
        if (d.object && d.at <= now + 1e-6) {
            GameObject* o = std::exchange(d.object, nullptr);
            requestDestroy(*o);
        }
    std::erase_if(scene->delayed_, [](const Scene::PendingDestroy& d) { return !d.object; });
    if (destroyQueue.empty() && componentDestroyQueue.empty()) return;

    bool objectsGone = false;
    // Destruction hooks may destroy more; run until nothing is left.
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        // The swap leaves an empty queue for whatever the hooks destroy next, which the outer loop
        // then picks up. Using a member as the second buffer keeps its capacity from frame to
        // frame.
        std::vector<Component*>& comps = componentsDestroying;
        comps.clear();
        comps.swap(componentDestroyQueue);
        for (Component* c : comps) {
            GameObject& o = *c->object_;
            if (c->awakened_ && c->enabled_ && o.activeInHierarchy() && (c->info_->hooks & HookOnDisable)) c->onDisable();
            if (c->awakened_ && (c->info_->hooks & HookOnDestroy)) c->onDestroy();
            endSequencesOf(*c);
            auto it = std::find_if(o.components_.begin(), o.components_.end(), [c](auto& p) { return p.get() == c; });
            if (it != o.components_.end()) {
                // Not freed yet: the hook lists and pendingStart still point at it and are purged
                // further down by reading its destroyed_ flag. It stays in the graveyard until its
                // object goes or the scene ends.
                graveyard.push_back(std::move(*it));
                o.components_.erase(it);
            }
        }
        std::vector<GameObject*>& objs = destroying;
        objs.clear();
        objs.swap(destroyQueue);
        for (GameObject* root : objs) {
            objectsGone = true;
            auto teardown = [this](auto& self, GameObject& g) -> void {
                // Read once before the hooks, so what one component's hook does to the object does
                // not decide whether the next gets onDisable.
                bool active = g.activeInHierarchy();
                for (std::size_t i = 0; i < g.components_.size(); ++i) {
                    Component& c = *g.components_[i];
                    // The component may have been destroyed by itself, or this object may have
                    // been queued first alone and then again through its parent. The flag makes
                    // the hooks run once.
                    if (c.destroyed_) continue;
                    // Set before the hooks, so that a sequence started from onDisable or onDestroy
                    // is refused by callableOwner.
                    c.destroyed_ = true;
                    if (c.awakened_ && c.enabled_ && active && (c.info_->hooks & HookOnDisable)) c.onDisable();
                    if (c.awakened_ && (c.info_->hooks & HookOnDestroy)) c.onDestroy();
                    endSequencesOf(c);
                }
                for (std::size_t i = 0; i < g.children_.size(); ++i) self(self, *g.children_[i]);
            };
            teardown(teardown, *root);
        }
    }

    auto gone = [](Component* c) { return c->destroyed_; };
    // Must happen before any object is freed below, because the test reads each component.
    for (auto& list : hooks) std::erase_if(list, gone);
    std::erase_if(pendingStart, gone);
    if (!objectsGone) return;

    // Only the top of a destroyed tree has to be unlinked, from a parent that lives on; below it
    // parent and child go together.
    for (auto& o : scene->objects_)
        if (o->pendingDestroy_ && o->parent_ && !o->parent_->pendingDestroy_) std::erase(o->parent_->children_, o.get());
    // An object with a destruction set for 5 s may be destroyed at 2 s; its entry must go before
    // the object does, or it would point at freed memory.
    std::erase_if(scene->delayed_, [](const Scene::PendingDestroy& d) { return d.object->pendingDestroy_; });
    // Reads each component's object, so this too comes before the objects are released.
    std::erase_if(graveyard, [](const std::unique_ptr<Component>& c) { return c->object_->pendingDestroy_; });
    // Destroyed objects whose copyOf_ is still set are offered to the scene as spares instead of
    // simply being freed. The erase below therefore also drops slots that were left empty.
    for (auto& o : scene->objects_)
        if (o->pendingDestroy_ && o->copyOf_.get()) scene->keepAsSpare(o);
    std::erase_if(scene->objects_, [](const std::unique_ptr<GameObject>& o) { return !o || o->pendingDestroy_; });
}

// ---------------------------------------------------------------- scenes

void Engine::Impl::endScene() {
    Scene* scene = engine.scene_.get();
    if (!scene) return;
    // Menus, outcome and loading screens take the pointer; a play scene captures it again
    // only on a click into its 3D view.
    engine.input_.setPointerCaptured(false);
    // Subsystems hear of the end while the scene is still whole and running, before any onDestroy.
    for (auto& s : engine.subsystems_) s->sceneEnding(*scene);
    scene->running_ = false;  // nothing created from here on runs a hook
    // Both loops go by index, so objects or components added by a hook do not break them.
    for (std::size_t i = 0; i < scene->objects_.size(); ++i) {
        GameObject& o = *scene->objects_[i];
        bool active = o.activeInHierarchy() && !o.pendingDestroy_;
        for (std::size_t k = 0; k < o.components_.size(); ++k) {
            Component& c = *o.components_[k];
            if (!c.awakened_) continue;
            // A component whose destruction was requested but not yet carried out still gets its
            // onDestroy here, but no onDisable.
            bool wasDestroyed = c.destroyed_;
            c.destroyed_ = true;
            if (c.enabled_ && active && !wasDestroyed && (c.info_->hooks & HookOnDisable)) c.onDisable();
            if (c.info_->hooks & HookOnDestroy) c.onDestroy();
        }
    }
    endAllSequences();
    for (auto& list : hooks) list.clear();
    // The inner lists are cleared and the outer one keeps its size, so the next scene reuses their
    // memory.
    for (auto& list : live) {
        for (Component* c : list) c->live_ = false;
        list.clear();
    }
    pendingStart.clear();
    startScratch.clear();
    destroyQueue.clear();
    componentDestroyQueue.clear();
    graveyard.clear();
    // Last, since the lists and sequences cleared above refer to components the scene owns.
    engine.scene_.reset();
}

// Room in the per-hook and per-class lists for every component the scene holds, switched on
// or not, so that a panel shown for the first time in play does not grow them.
void Engine::Impl::reserveLists(const Scene& scene) {
    std::array<std::size_t, kHookCount> withHook{};
    std::vector<std::size_t> ofClass(engine.registry_.all().size(), 0);
    std::size_t all = 0;
    for (auto& o : scene.objects_)
        for (auto& c : o->components_) {
            ++all;
            // A component counts once for each hook its class overrides. With 40 components of
            // which 12 override update, the update list gets room for 12 and pendingStart for 40.
            for (unsigned i = 0; i < kHookCount; ++i)
                if (c->info_->hooks & (1u << i)) ++withHook[i];
            if (c->info_->index < ofClass.size()) ++ofClass[c->info_->index];
        }
    for (unsigned i = 0; i < kHookCount; ++i) hooks[i].reserve(withHook[i]);
    // Sizing the outer list here also spares track its resize during play.
    if (live.size() < ofClass.size()) live.resize(ofClass.size());
    for (std::size_t i = 0; i < ofClass.size(); ++i) live[i].reserve(ofClass[i]);
    pendingStart.reserve(all);
    startScratch.reserve(all);
}

void Engine::Impl::startScene(std::unique_ptr<Scene> next) {
    // The scene is installed and marked running before any hook, because startSequence refuses a
    // scene that is not running. Subsystems are told next, so they know the scene by the first
    // awake.
    engine.scene_ = std::move(next);
    Scene& scene = *engine.scene_;
    scene.running_ = true;
    reserveLists(scene);
    for (auto& s : engine.subsystems_) s->sceneStarted(scene);
    // Every creation hook of the scene, in file order, before any start hook.
    for (GameObject* root : scene.roots())
        if (root->activeInHierarchy()) awakenTree(*root);
}

void Engine::Impl::cancelAsync() {
    // The join comes first: the job writes asyncBuild and uses the subsystems, so nothing may be
    // dropped under it. The build is not interrupted, only waited for. A handle the caller still
    // holds will not report done.
    joinLoader();
    async.reset();
    asyncBuild = {};
}

void Engine::Impl::reportLoadErrors(std::string_view name, std::vector<std::string> errors) {
    // A build that failed without giving a reason still leaves one message, so lastLoadErrors_ is
    // not empty after a failure.
    if (errors.empty()) errors.push_back("the scene could not be built");
    for (auto& e : errors) engine.log_.line(fmt::format("cannot load scene '{}': {}", name, e));
    engine.lastLoadErrors_ = std::move(errors);
}

// Runs on the loader's thread for loadSceneAsync and on the caller's otherwise. Without a reader
// it returns a build with no scene, which takes the ordinary failure path.
SceneBuild Engine::Impl::read(std::string_view name) {
    if (reader) return reader->fromFile(engine, name);
    SceneBuild none;
    none.errors.push_back("no scene reader: the content module is not added");
    return none;
}

void Engine::setSceneReader(std::unique_ptr<SceneReader> reader) {
    impl_->reader = std::move(reader);
    // The names came from the previous reader, so the next call of catalogue reads them again.
    impl_->catalogueRead = false;
}

bool Engine::Impl::switchTo(std::string_view name, SceneBuild build, bool prepare) {
    // A failed build returns before anything is ended, so the current scene plays on.
    if (!build.scene) {
        reportLoadErrors(name, std::move(build.errors));
        return false;
    }
    // False for an asynchronous load, whose job has already prepared the scene.
    if (prepare)
        for (auto& s : engine.subsystems_) s->prepareScene(*build.scene);
    engine.lastLoadErrors_.clear();
    endScene();
    startScene(std::move(build.scene));
    return true;
}

void Engine::Impl::applyPendingSwitch() {
    if (!engine.requestedScene_.empty()) {
        // Cleared before the switch, so that a loadScene from an awake hook of the new scene is
        // kept for the next frame. A plain request also beats an asynchronous load, which is
        // dropped.
        std::string name = std::exchange(engine.requestedScene_, {});
        cancelAsync();
        switchTo(name, read(name), true);
        return;
    }
    if (!async) return;
    // Headless runs step frames far faster than a worker builds a level; waiting for it at
    // the frame boundary keeps them deterministic (the load is staged one frame after it began).
    if (engine.config_.headless && !async->staged_.load()) joinLoader();
    if (!async->staged_.load()) return;
    // A failure is reported as soon as it is known, without waiting for the caller to allow the
    // switch.
    if (!asyncBuild.scene) {
        joinLoader();
        std::string name = async->name_;
        auto errors = std::move(asyncBuild.errors);
        asyncBuild = {};
        async.reset();
        reportLoadErrors(name, std::move(errors));
        return;
    }
    // The finished build waits here, frame after frame, until the caller allows the switch.
    if (!async->allow_.load()) return;
    joinLoader();
    // Moved out before the switch, so that hooks of the new scene can begin another asynchronous
    // load. The local handle keeps the name alive, and done_ is set only after the new scene's
    // awake hooks have run.
    std::shared_ptr<AsyncLoad> handle = std::move(async);
    SceneBuild build = std::move(asyncBuild);
    asyncBuild = {};
    switchTo(handle->name_, std::move(build), false);
    handle->progress_.store(1.0f);
    handle->done_.store(true);
}

// ---------------------------------------------------------------- engine

Engine::Engine(EngineConfig config) : impl_(std::make_unique<Impl>(*this)), config_(std::move(config)) {
    platform_ = config_.platform ? config_.platform : std::shared_ptr<Platform>(makeHeadlessPlatform());
    if (config_.terminalLog) log_.setTerminalLevel(*config_.terminalLog);
    // Comes before the settings are opened: it may move settings.json into the configuration
    // folder or make the settings read-only.
    if (!config_.dataDir.empty()) openDataFolder();
    loadActions();
    // Without a data folder the settings live in memory only (tests, tools).
    settings_.open(config_.dataDir.empty() ? std::filesystem::path() : configFolder() / "settings.json", &actions_);
}

// Without folders of their own, settings and caches share the data folder, and moveToOwnFolders
// then has nothing to move.
std::filesystem::path Engine::configFolder() const { return config_.configDir.empty() ? config_.dataDir : config_.configDir; }
std::filesystem::path Engine::cacheFolder() const { return config_.cacheDir.empty() ? config_.dataDir : config_.cacheDir; }

namespace {

// Used both to move old caches and to sweep temporary files, so a new cache folder needs an entry
// here.
constexpr const char* kCacheFolders[] = {"soundcache", "navcache", "meshcache"};

// Files of an older layout, where everything lived in the data folder, go to their own folders.
void moveToOwnFolders(const std::filesystem::path& data, const std::filesystem::path& config,
                      const std::filesystem::path& cache, Log& log) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A settings file already in the new place wins and the old one is left where it is.
    if (config != data && fs::exists(data / "settings.json", ec) && !fs::exists(config / "settings.json", ec)) {
        fs::create_directories(config, ec);
        fs::rename(data / "settings.json", config / "settings.json", ec);
        if (ec) {
            // Another file system: copied, then the old one removed.
            ec.clear();
            if (fs::copy_file(data / "settings.json", config / "settings.json", ec)) fs::remove(data / "settings.json", ec);
        }
        if (ec) log.warning("settings: cannot move {} to {}: {}", (data / "settings.json").string(), config.string(), ec.message());
        else log.info("settings: moved from {} to {}", data.string(), config.string());
    }
    if (cache == data) return;
    for (const char* name : kCacheFolders) {
        if (!fs::is_directory(data / name, ec)) continue;
        fs::create_directories(cache, ec);
        if (!fs::exists(cache / name, ec)) fs::rename(data / name, cache / name, ec);
        // Caches are rebuilt when missing: one that cannot be moved, or is there already, goes.
        if (fs::exists(data / name, ec)) fs::remove_all(data / name, ec);
    }
}

}  // namespace

void Engine::openDataFolder() {
    namespace fs = std::filesystem;
    const fs::path& data = config_.dataDir;
    std::error_code ec;
    fs::create_directories(data, ec);
    std::string problem;
    bool busy = false;
    // The first check that fails names the problem; the lock is tried only in a folder that exists
    // and can be written. busy stands apart from problem because a folder in use by another game
    // is a warning, not an error.
    if (!fs::is_directory(data, ec)) problem = fs::exists(data, ec) ? "it is not a folder" : "it cannot be created";
    else if (::access(data.c_str(), W_OK) != 0) problem = "it cannot be written";
    else dataLock_ = lockFolder(data, busy, problem);
    if (!dataLock_) {
        savesAllowed_ = false;
        prefs_.setReadOnly(true);
        settings_.setReadOnly(true);
        // Said once, where a player sees it: the terminal takes errors and warnings.
        if (busy) log_.warning("another wildscope is playing from {}: this one plays on without saving", data.string());
        else log_.error("the data folder {} cannot be used ({}): the game plays on without saving", data.string(), problem);
    }
    // A game that finds the folder in use still writes to the log there; one whose folder is
    // unusable does not try.
    if (busy || dataLock_) log_.openFile(data / "wildscope.log");
    // Only the holder of the lock moves or sweeps files, since a temporary file may be one that
    // another running game is just writing.
    if (dataLock_) {
        moveToOwnFolders(data, configFolder(), cacheFolder(), log_);
        removeStaleTemporaryFiles(data);
        removeStaleTemporaryFiles(configFolder());
        for (const char* name : kCacheFolders) removeStaleTemporaryFiles(cacheFolder() / name);
    }
    prefs_.open(data / "prefs.json");
    if (config_.backgroundSaves && savesAllowed_) prefs_.writeInBackground(true);
}

Engine::~Engine() {
    // The loader's job uses this engine and its subsystems, so it must be finished before anything
    // is torn down.
    impl_->cancelAsync();
    impl_->endScene();
    // After endScene, so that preferences changed by onDestroy hooks are saved too. finishWrites
    // follows because the save may have gone to the background.
    prefs_.saveIfDirty();
    prefs_.finishWrites();
    settings_.saveIfDirty();
}

void Engine::loadActions() {
    const std::filesystem::path file = config_.contentDir / "input" / "actions.json";
    std::error_code ec;
    if (config_.contentDir.empty() || !std::filesystem::exists(file, ec)) return;  // fixtures bind nothing
    std::string text, error;
    std::vector<std::string> errors;
    if (!readTextFile(file, text, error)) {
        errors.push_back(fmt::format("content/input/actions.json {}", error));
    } else {
        nlohmann::json doc;
        if (parseContentJson(text, doc, error))
            actions_.load(doc, "content/input/actions.json", errors);
        else
            errors.push_back(fmt::format("content/input/actions.json is not valid JSON: {}", error));
    }
    // Bad bindings do not stop the game: they are logged and kept in actionErrors_.
    for (auto& e : errors) log_.warning("{}", e);
    actionErrors_ = std::move(errors);
}

// The order of adding is the order in which subsystems are called at each point of the frame.
void Engine::addSubsystem(std::unique_ptr<Subsystem> subsystem) { subsystems_.push_back(std::move(subsystem)); }

const std::vector<std::string>& Engine::catalogue() const {
    // Read on first use. A failed read counts as read too, so its errors are logged once and not
    // on each call.
    if (!impl_->catalogueRead) {
        std::vector<std::string> errors;
        if (impl_->reader) impl_->catalogue = impl_->reader->catalogue(*this, errors);
        else errors.push_back("no scene reader: the content module is not added, so there is no catalogue");
        for (auto& e : errors) const_cast<Log&>(log_).line(e);
        impl_->catalogueRead = true;
    }
    return impl_->catalogue;
}

bool Engine::sceneExists(std::string_view name) const {
    // The name must be a bare file name: "1Level" becomes scenes/1Level.json, while "../1Level" is
    // refused, so the path cannot leave the scenes folder.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(config_.contentDir / "scenes" / (std::string(name) + ".json"), ec);
}

namespace {
std::string noSceneFile(std::string_view name) {
    return fmt::format("cannot load scene '{}': no scene file content/scenes/{}.json", name, name);
}
}  // namespace

void Engine::loadScene(std::string_view name) {
    if (!requestedScene_.empty()) return;  // the first request of the frame wins
    // A missing scene does not use up the frame's request, so a later call with a good name still
    // counts.
    if (!sceneExists(name)) {
        lastLoadErrors_ = {noSceneFile(name)};
        log_.line(lastLoadErrors_.front());
        return;
    }
    // Only noted here; the next step makes the switch, so the hook that asked finishes in its own
    // scene.
    requestedScene_ = std::string(name);
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    // The caller gets a handle in every case. One for a refused load never becomes staged or done;
    // the log holds the reason.
    auto handle = std::make_shared<AsyncLoad>();
    handle->name_ = std::string(name);
    if (!sceneExists(name)) {
        lastLoadErrors_ = {noSceneFile(name)};
        log_.line(lastLoadErrors_.front());
        return handle;
    }
    if (impl_->async) {
        // Asking again for the scene that is loading joins the load in progress.
        if (impl_->async->name_ == name) return impl_->async;
        log_.line(fmt::format("ignoring the load of scene '{}': '{}' is loading", name, impl_->async->name_));
        return handle;
    }
    // applyPendingSwitch would cancel this load in favour of the plain request, so it is not
    // begun.
    if (!requestedScene_.empty()) {
        log_.line(fmt::format("ignoring the load of scene '{}': '{}' was requested first", name, requestedScene_));
        return handle;
    }
    impl_->async = handle;
    impl_->loader = platform_->startJob([this, handle] {
        SceneBuild build;
        try {
            build = impl_->read(handle->name_);
            handle->progress_.store(0.1f);
            if (build.scene) {
                const std::size_t n = subsystems_.size();
                for (std::size_t i = 0; i < n; ++i) {
                    subsystems_[i]->prepareScene(*build.scene);
                    // With three subsystems progress reads 0.1 after the build, then 0.3, 0.5 and
                    // 0.7, and 0.9 when the scene is staged. The last tenth comes with the switch
                    // itself.
                    handle->progress_.store(0.1f + 0.8f * float(i + 1) / float(n + 1));
                }
                handle->progress_.store(0.9f);
            }
        } catch (const std::exception& e) {
            // An exception becomes an ordinary failed build, so it is reported on the main thread
            // and does not escape the job.
            build.scene.reset();
            build.errors.push_back(e.what());
        }
        // The build is stored before staged_ is set; the main thread reads asyncBuild only after
        // it has seen the flag or joined the job.
        impl_->asyncBuild = std::move(build);
        handle->staged_.store(true);
    });
    return handle;
}

bool Engine::loadSceneNow(std::string_view name) {
    // Tested before the cancelling below, so a wrong name leaves a load in progress untouched.
    if (!sceneExists(name)) {
        lastLoadErrors_ = {noSceneFile(name)};
        log_.line(lastLoadErrors_.front());
        return false;
    }
    impl_->cancelAsync();
    requestedScene_.clear();
    // On success the previous scene and its components are gone when this returns, so the caller
    // must not use them afterwards.
    return impl_->switchTo(name, impl_->read(name), true);
}

bool Engine::loadSceneFromText(std::string_view name, std::string_view jsonText) {
    impl_->cancelAsync();
    requestedScene_.clear();
    SceneBuild build;
    if (impl_->reader) build = impl_->reader->fromText(*this, name, jsonText, fmt::format("{} (text)", name));
    else build.errors.push_back("no scene reader: the content module is not added");
    return impl_->switchTo(name, std::move(build), true);
}

// Zero, negative, infinite and NaN scales all stop the clock; only finite values above the maximum
// are cut down to it.
void Engine::setTimeScale(float scale) { timeScale_ = scale > 0 && std::isfinite(scale) ? std::min(scale, kMaxTimeScale) : 0.0f; }

void Engine::forEachWithHook(unsigned hook, const std::function<void(Component&)>& fn) {
    // hook is a single bit such as HookUpdate, which hookIndex turns into its list's place; zero
    // has no place.
    if (!scene_ || hook == 0) return;
    impl_->dispatch(hookIndex(hook), false, fn);
}

void Engine::step(float unscaledDelta) {
    ++frame_;
    // A long stall counts as at most kMaxFrameDelta, which also bounds the fixed steps that
    // follow. NaN and infinity count as no time.
    float real = std::isfinite(unscaledDelta) ? std::clamp(unscaledDelta, 0.0f, kMaxFrameDelta) : 0.0f;
    unscaledDelta_ = real;
    unscaledTime_ += real;
    double scaled = double(real) * double(timeScale_);
    deltaTime_ = float(scaled);
    time_ += scaled;
    Impl& impl = *impl_;

    // 1. scene switch
    impl.applyPendingSwitch();

    // 2. input
    for (auto& s : subsystems_) s->beginFrame();
    const auto& pointers = input_.beginFrame();
    if (scene_)
        for (auto& s : subsystems_) s->pointerEvents(pointers);

    // 3. fixed steps
    fixedAccumulator_ += scaled;
    // With steps of 0.02 s and frames of 1/60 s, the first frame leaves 0.0167 and runs none; the
    // second reaches 0.0333, runs one and leaves 0.0133. The small tolerance lets a sum just short
    // of 0.02 count as a step, and the remainder this may leave just below zero is reset after the
    // loop.
    while (fixedAccumulator_ + 1e-7 >= double(kFixedDelta)) {
        fixedAccumulator_ -= double(kFixedDelta);
        if (scene_) impl.dispatch(hookIndex(HookFixedUpdate), true, [](Component& c) { c.fixedUpdate(); });
        for (auto& s : subsystems_) s->fixedStep(kFixedDelta);
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    // 4. starts, updates, sequences, agents and animation
    if (scene_) {
        // After the swap, components awakened by a start hook collect in pendingStart and get
        // their own start next frame.
        impl.startScratch.swap(impl.pendingStart);
        for (std::size_t i = 0; i < impl.startScratch.size(); ++i) {
            Component* c = impl.startScratch[i];
            // The pointer is still valid, since memory goes only in removeDestroyed at the end of
            // the frame.
            if (c->destroyed_ || c->object_->pendingDestroy()) continue;
            if (!Impl::callable(*c)) {
                impl.pendingStart.push_back(c);  // starts once its object is on and it is enabled
                continue;
            }
            c->started_ = true;
            if (c->info_->hooks & HookStart) c->start();
        }
        impl.startScratch.clear();
        impl.dispatch(hookIndex(HookUpdate), true, [](Component& c) { c.update(); });
        // After the updates, so a resumed sequence sees what they did this frame.
        impl.resumeSequences();
    }
    for (auto& s : subsystems_) s->frameStep(deltaTime_);

    // 5. late updates, rendering
    if (scene_) impl.dispatch(hookIndex(HookLateUpdate), true, [](Component& c) { c.lateUpdate(); });
    for (auto& s : subsystems_) s->render();

    // 6. end of frame
    impl.removeDestroyed();
    for (auto& s : subsystems_) s->endFrame();
    // Saved after removal, so values written by this frame's onDestroy hooks are included.
    prefs_.saveIfDirty();
    settings_.saveIfDirty();
}

// Returns an empty string for an address that may be opened, otherwise the reason against it.
std::string webAddressProblem(std::string_view url) {
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Schemes ignore case: "HTTPS://" is as much a web address as "https://".
    std::size_t colon = url.find("://");
    // Without "://" the scheme is empty and is refused on the next line, so colon is a real
    // position when it is used further down.
    std::string scheme = colon == std::string_view::npos ? std::string() : lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return "only http:// and https:// addresses are opened";
    std::string_view rest = url.substr(colon + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed IPv6 host holds colons of its own, so "[::1]:80" is cut after the bracket. If
    // the closing bracket is missing, npos + 1 wraps to 0, and the empty host is refused.
    std::string_view host = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':'));
    if (host.empty() || host == "[]") return "the address has no host";
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "the address holds blanks or control characters";
    return {};
}

bool Engine::openUrl(std::string_view url) {
    // Checked before the headless case, so a headless run refuses the same addresses as a game
    // with a window.
    if (std::string problem = webAddressProblem(url); !problem.empty()) {
        log_.line(fmt::format("refusing to open '{}': {}", url, problem));
        return false;
    }
    // A headless run (tests, scripts, servers) has nobody to show a browser to.
    if (config_.headless) {
        log_.line(fmt::format("headless: would open {}", url));
        return false;
    }
    std::string error;
    if (!platform_->openUrl(url, error)) {
        log_.line(fmt::format("cannot open {}: {}", url, error));
        return false;
    }
    log_.line(fmt::format("opening {}", url));
    return true;
}

bool Engine::addModule(const Module& module) {
    if (hasModule(module.name)) return false;
    // Needed modules come first, so their classes and installation are in place for this one.
    // Those already present just return false.
    for (const Module& need : module.needs) addModule(need);
    // Noted before install runs, so that an install asking for this same module does not add it
    // again.
    modules_.push_back(module.name);
    if (module.registerClasses) module.registerClasses(registry_);
    if (module.install) module.install(*this);
    return true;
}

bool Engine::hasModule(std::string_view name) const {
    return std::find(modules_.begin(), modules_.end(), name) != modules_.end();
}

}  // namespace ws
