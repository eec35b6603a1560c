// The base of every behaviour: a component attached to a scene object.
//
// The engine calls only the hooks a class overrides (it keeps one list per hook). Settable
// fields and bindable handlers are described once, in the class's static describe() (see
// reflect.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace ws {

class Collider;      // engine/physics
class RenderImage;   // engine/render
struct PointerEvent;  // engine/ui/input.h

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& object() const { return *object_; }
    Transform& transform() const { return object_->transform; }
    Scene& scene() const { return object_->scene(); }
    Engine& engine() const { return object_->engine(); }
    const ClassInfo& classInfo() const { return *info_; }

    bool enabled() const { return enabled_; }
    // Disabling stops the per-frame hooks; its sequences go on (only the object switching
    // off ends them).
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

    // Hooks, in the order the frame runs them (see engine.h).
    virtual void awake() {}        // creation: once, when the object is first active
    virtual void onEnable() {}
    virtual void start() {}        // once, before the first update
    virtual void fixedUpdate() {}  // every fixed step of 0.02 s scaled time
    virtual void update() {}       // every frame
    virtual void lateUpdate() {}   // every frame, after every update
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onPointerDown(const PointerEvent& e) { (void)e; }
    virtual void onPointerUp(const PointerEvent& e) { (void)e; }
    // Full-screen pass of the camera on this object: fill `destination` from `source`.
    virtual void onRenderImage(RenderImage& source, RenderImage& destination) { (void)source; (void)destination; }

    // Runs the sequence up to its first wait now; the engine resumes it later.
    void startSequence(Sequence sequence);
    void stopAllSequences();

    // Shorthands for the engine's clock (scaled seconds) and frame delta (scaled).
    float time() const;
    float deltaTime() const;
    void log(std::string_view line) const;

protected:
    Component() = default;

private:
    friend class Engine;
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    const ClassInfo* info_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool awakened_ = false;
    bool destroyed_ = false;
    bool live_ = false;          // in the engine's list of enabled components of its class
    std::uint64_t serial_ = 0;   // creation order, which keeps those lists in scene order
};

// Every hook once: its name, its member in Component and that member's type. The bits, the
// engine's per-hook lists and the compile-time check of which hooks a class overrides all come
// from this table, so a new hook is a virtual above and a row here.
#define WS_HOOKS(X)                                                           \
    X(Awake, awake, void (Component::*)())                                    \
    X(OnEnable, onEnable, void (Component::*)())                              \
    X(Start, start, void (Component::*)())                                    \
    X(FixedUpdate, fixedUpdate, void (Component::*)())                        \
    X(Update, update, void (Component::*)())                                  \
    X(LateUpdate, lateUpdate, void (Component::*)())                          \
    X(OnDisable, onDisable, void (Component::*)())                            \
    X(OnDestroy, onDestroy, void (Component::*)())                            \
    X(TriggerEnter, onTriggerEnter, void (Component::*)(Collider&))           \
    X(PointerDown, onPointerDown, void (Component::*)(const PointerEvent&))   \
    X(PointerUp, onPointerUp, void (Component::*)(const PointerEvent&))       \
    X(RenderImage, onRenderImage, void (Component::*)(RenderImage&, RenderImage&))

// Each hook's place in the table, and the number of hooks.
enum HookIndex : unsigned {
#define WS_HOOK_INDEX(name, member, type) HookIndex##name,
    WS_HOOKS(WS_HOOK_INDEX)
#undef WS_HOOK_INDEX
    kHookCount
};

// Hook bits, detected at compile time from which virtuals a class overrides.
enum Hook : unsigned {
#define WS_HOOK_BIT(name, member, type) Hook##name = 1u << HookIndex##name,
    WS_HOOKS(WS_HOOK_BIT)
#undef WS_HOOK_BIT
};

template <class T>
constexpr unsigned hooksOf() {
    unsigned h = 0;
#define WS_HOOK_OVERRIDDEN(name, member, type) \
    if constexpr (!std::is_same_v<decltype(&T::member), type>) h |= Hook##name;
    WS_HOOKS(WS_HOOK_OVERRIDDEN)
#undef WS_HOOK_OVERRIDDEN
    return h;
}

}  // namespace ws
