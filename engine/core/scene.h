// A scene: the objects of one level or screen, created from a scene file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"

namespace ws {

class Engine;
class Component;
struct ClassInfo;

// Per-scene state a subsystem keeps (a physics world, a navigation mesh, ...).
class SceneData {
public:
    virtual ~SceneData() = default;
};

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }

    // The scene file's "settings" object (sky, fog, light, physics layers, navigation ...);
    // each subsystem reads its own keys.
    nlohmann::json settings = nlohmann::json::object();

    // A new object at the root (or under `parent`). In a running scene its components'
    // hooks run as they are added; in a scene being staged they wait for activation.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);

    // Objects in creation order, and the roots in file order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> roots() const;

    // "A/B/C" from the root, whatever the active state; nullptr when nothing is there.
    GameObject* findByPath(std::string_view path) const;
    // A path when it contains '/', else the first active object with that name.
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;  // first active object with the tag
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;

    // A copy of `original` and its subtree as new, active objects (even when the original is
    // a switched-off template): components built fresh, described fields copied, references
    // into the copied tree re-pointed to the copy. Creation hooks run now, start before the
    // copy's first update.
    GameObject& instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent = nullptr);

    // Destroys at the end of this frame, or once `delaySeconds` of scaled time have passed.
    void destroy(GameObject& object, float delaySeconds = 0);
    void destroy(Component& component);

    // Every live component that is a T (or derives from it), in creation order: disabled ones
    // and those on inactive objects too, unlike Engine::enabledComponents.
    template <class T>
    std::vector<T*> allComponentsOf() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->pendingDestroy())
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Every live component of one registered class or family member, enabled or not.
    std::vector<Component*> allComponentsOf(const ClassInfo& info) const;

    // Subsystem state, created on first use.
    template <class T>
    T& data() {
        auto& slot = data_[typeid(T)];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
    template <class T>
    T* findData() const {
        auto it = data_.find(typeid(T));
        return it == data_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // True once the engine has made this the running scene.
    bool running() const { return running_; }

    // Objects placed anew since the last clearPlaced(): a transform set, a new parent or
    // layer, or a described field set from outside. Each is listed once; what is placed
    // under them (their children) moved too. Physics reads this between its steps.
    const std::vector<GameObject*>& placedObjects() const { return placed_; }
    void clearPlaced();

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    Engine& engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneData>> data_;
    struct PendingDestroy {
        GameObject* object;
        double at;  // scaled clock
    };
    std::vector<PendingDestroy> delayed_;
    std::vector<GameObject*> placed_;
    std::uint64_t placedRound_ = 1;
    // Destroyed copies kept for the next copy of their template: single objects whose components
    // can all be recycled (effects). A few at most, so that a shot's effects allocate nothing.
    struct Spare {
        Ref<const GameObject> from;
        std::unique_ptr<GameObject> object;
    };
    static constexpr std::size_t kMaxSpares = 32;
    std::vector<Spare> spares_;
    // Takes a destroyed object (at the frame's end) when it can be a spare.
    void keepAsSpare(std::unique_ptr<GameObject>& object);
    GameObject* reuseSpare(const GameObject& original);
    GameObject& placeCopy(GameObject& root, vec3 position, quat rotation, GameObject* parent);
    bool running_ = false;
};

}  // namespace ws
