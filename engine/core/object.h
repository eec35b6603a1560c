// A scene object: name, tag, layer, active flag, a transform, children and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace ws {

class Component;
class Scene;
class Engine;
struct ClassInfo;

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Transform transform;

    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; other values are clamped

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Switching an object on runs creation (first time) and enable hooks down its tree;
    // switching it off runs disable hooks and ends the sequences of its components.
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::string_view name) const;
    // Re-parents; keeps the world pose when `keepWorld` is set.
    void setParent(GameObject* parent, bool keepWorld = true);

    // Finds a descendant by a slash-separated path ("Panel/Restart").
    GameObject* findChild(std::string_view path) const;
    // Path from the scene root ("HUD/FireButton").
    std::string path() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Lookups: by C++ type (a family's members are all one type, so any member counts), by
    // registered class (exactly that class or member), by registered name (exactly that name)
    // and by family (the name or any member of the family with that stem).
    //
    // The first component that is a T (or derives from it).
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const;
    template <class T>
    T* getComponentInParent() const;
    // The first component of the registered class (or family member) `info`.
    Component* getComponentOfClass(const ClassInfo& info) const;
    // The first component registered under exactly `className`; another member of the same
    // family does not count ("EnemyScript" never finds an "EnemyScriptLvl5").
    Component* getComponentNamed(std::string_view className) const;
    // The first component registered as `name` or belonging to the family with stem `name`.
    Component* getComponentOfFamily(std::string_view name) const;

    // Adds a component; its creation hook runs at once when the object is active.
    Component& addComponent(const ClassInfo& info);
    template <class T>
    T& addComponent();

    Scene& scene() const { return scene_; }
    Engine& engine() const;
    bool pendingDestroy() const { return pendingDestroy_; }

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const;

private:
    friend class Scene;
    friend class Engine;
    Scene& scene_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    bool awakened_ = false;  // creation hooks have run
    std::uint32_t slot_;     // 0 while kept as a spare (Scene::instantiate)
    Ref<const GameObject> copyOf_;  // the template a copy was made from
};

template <class T>
T* GameObject::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto* c : children_)
        if (auto* t = c->getComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

}  // namespace ws
