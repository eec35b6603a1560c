/*
 * Builds and tears down scene objects, links them as parent and child, and looks up components and
 * descendants. Construction takes a slot and destruction gives it back, which makes every Ref to
 * the object read as gone. Activation and added components reach the engine's hooks only while the
 * scene is running; otherwise just the state is recorded.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/engine.h"
#include "engine/core/engine_impl.h"

namespace ws {

// Shared by every engine and the loader's thread: only the order matters.
std::uint64_t nextComponentSerial() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// Members initialise in declaration order, so transform is built before scene_ and slot_; that is
// why it gets the scene as an argument.
GameObject::GameObject(Scene& scene, std::string name_)
    : name(std::move(name_)), transform(*this, scene), scene_(scene), slot_(slots::acquire(this)) {}

GameObject::~GameObject() {
    // Components go before the slot: their destructors may still look at their object.
    components_.clear();
    // An entry left in the placed list would dangle.
    if (transform.listedIn_ == scene_.placedRound_) std::erase(scene_.placed_, this);
    if (slot_) slots::release(slot_);
}

std::uint32_t GameObject::generation() const { return slots::generation(slot_); }
std::uint32_t slotOf(const GameObject& object) { return object.slot(); }
std::uint32_t generationOf(const GameObject& object) { return object.generation(); }

Engine& GameObject::engine() const { return scene_.engine(); }

void GameObject::setLayer(int layer) {
    layer_ = std::clamp(layer, 0, 31);
    transform.placed();  // a moving body's pairs are sorted by its layer
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    // Read before the flag changes; afterwards the object would already count as inactive and
    // disableTree would never run.
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    if (!scene_.running() || pendingDestroy_) return;
    Engine::Impl& impl = *engine().impl_;
    // Under an inactive parent only the flag changes, because nothing in the tree becomes active
    // or stops being so.
    if (active && activeInHierarchy()) impl.enableTree(*this);
    else if (!active && wasActive) impl.disableTree(*this);
}

GameObject* GameObject::child(std::string_view childName) const {
    for (auto* c : children_)
        if (c->name == childName) return c;
    return nullptr;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Taken while the old parent is still linked, so that keepWorld can restore the same pose
    // under the new one. Scale is not carried over.
    vec3 worldPos = transform.position();
    quat worldRot = transform.rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        transform.setPosition(worldPos);
        transform.setRotation(worldRot);
    }
    transform.placed();
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* at = this;
    while (at && !path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are skipped, so "A//B" means "A/B" and an empty path gives this object
        // itself. Only the first child with a matching name is followed, even if the rest of the
        // path fails there.
        if (!part.empty()) at = at->child(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::path() const {
    std::string p = name;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

Component* GameObject::getComponentOfClass(const ClassInfo& info) const {
    for (auto& c : components_)
        if (&c->classInfo() == &info) return c.get();
    return nullptr;
}

Component* GameObject::getComponentNamed(std::string_view className) const {
    for (auto& c : components_)
        if (c->classInfo().name == className) return c.get();
    return nullptr;
}

Component* GameObject::getComponentOfFamily(std::string_view name) const {
    // An exact name wins even over a family member added earlier.
    if (Component* exact = getComponentNamed(name)) return exact;
    for (auto& c : components_)
        if (c->classInfo().family == name) return c.get();
    return nullptr;
}

Component& GameObject::addComponent(const ClassInfo& info) {
    std::unique_ptr<Component> c = info.create();
    c->object_ = this;
    c->info_ = &info;
    c->serial_ = nextComponentSerial();
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Comes last, once the component has its object, class and serial and is in the list, so that
    // its creation hook can look it up.
    if (scene_.running() && !pendingDestroy_ && activeInHierarchy()) engine().impl_->awakenComponent(ref);
    return ref;
}

}  // namespace ws
