// The base of every behaviour: a component attached to a scene object.
//
// The engine calls only the hooks a class overrides (it keeps one list per hook). Settable
// fields and bindable handlers are described once, in the class's static describe() (see
// reflect.h).
#pragma once

#include <cstdint>
#include <string_view>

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

// Hook bits, detected at compile time from which virtuals a class overrides.
enum Hook : unsigned {
    HookAwake = 1u << 0,
    HookOnEnable = 1u << 1,
    HookStart = 1u << 2,
    HookFixedUpdate = 1u << 3,
    HookUpdate = 1u << 4,
    HookLateUpdate = 1u << 5,
    HookOnDisable = 1u << 6,
    HookOnDestroy = 1u << 7,
    HookTriggerEnter = 1u << 8,
    HookPointerDown = 1u << 9,
    HookPointerUp = 1u << 10,
    HookRenderImage = 1u << 11,
};

template <class T>
constexpr unsigned hooksOf() {
    unsigned h = 0;
    if constexpr (!std::is_same_v<decltype(&T::awake), void (Component::*)()>) h |= HookAwake;
    if constexpr (!std::is_same_v<decltype(&T::onEnable), void (Component::*)()>) h |= HookOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) h |= HookStart;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) h |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) h |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onDisable), void (Component::*)()>) h |= HookOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::onDestroy), void (Component::*)()>) h |= HookOnDestroy;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>) h |= HookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::onPointerDown), void (Component::*)(const PointerEvent&)>) h |= HookPointerDown;
    if constexpr (!std::is_same_v<decltype(&T::onPointerUp), void (Component::*)(const PointerEvent&)>) h |= HookPointerUp;
    if constexpr (!std::is_same_v<decltype(&T::onRenderImage), void (Component::*)(RenderImage&, RenderImage&)>) h |= HookRenderImage;
    return h;
}

}  // namespace ws
