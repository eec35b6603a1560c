/*
 * Keeps a scene's objects in one flat owning list, with the hierarchy expressed as parent and
 * child pointers between them. The find functions scan that list in creation order and pass over
 * objects awaiting destruction. Copying a template either revives a spare or builds a fresh tree,
 * and both routes end in placeCopy, which poses, activates and awakens the result. Destruction is
 * handed to the engine, at once or through a list of deadlines, and a destroyed copy may come back
 * through keepAsSpare to serve the next copy of its template.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/engine_impl.h"

namespace ws {

Scene::Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Scene::~Scene() {
    // Children point at parents and back; nothing else runs while the objects go.
    clearPlaced();
    spares_.clear();
    objects_.clear();
}

// Raising the round makes every object's listedIn_ stale at once, so no object has to be touched.
// An object stamped 1 no longer matches round 2, and its next change lists it again.
void Scene::clearPlaced() {
    placed_.clear();
    ++placedRound_;
}

// The returned reference stays valid as objects_ grows, because the vector holds pointers and the
// objects themselves do not move.
GameObject& Scene::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    if (running_ && o.activeInHierarchy()) o.awakened_ = true;
    return o;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->parent_) out.push_back(o.get());
    return out;
}

// Leading slashes are dropped, then "A/B/C" splits into the root name "A" and the rest "B/C" for
// findChild. Roots may share a name, so a root without the rest does not end the search: the next
// one of that name is tried.
GameObject* Scene::findByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& o : objects_) {
        if (o->parent_ || o->name != rootName || o->pendingDestroy_) continue;
        if (GameObject* found = o->findChild(rest)) return found;
    }
    return nullptr;
}

// "HUD" matches an active object at any depth, while "/HUD" contains a slash and so matches only a
// root, active or not.
GameObject* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return findByPath(nameOrPath);
    for (auto& o : objects_)
        if (o->name == nameOrPath && !o->pendingDestroy_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->tag == tag && !o->pendingDestroy_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->tag == tag && !o->pendingDestroy_ && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<Component*> Scene::allComponentsOf(const ClassInfo& info) const {
    std::vector<Component*> out;
    for (auto& o : objects_)
        if (!o->pendingDestroy_)
            for (auto& c : o->components())
                if (&c->classInfo() == &info && !c->destroyed_) out.push_back(c.get());
    return out;
}

namespace {

// Copies the tree under `from` as objects of `scene`, without running any hook.
GameObject& copyTree(Scene& scene, const GameObject& from, GameObject* parent,
                     std::unordered_map<const GameObject*, GameObject*>& map) {
    GameObject& to = scene.createObject(from.name, parent);
    // The map pairs each original with its copy; instantiate uses it to add the components and to
    // re-point references.
    map[&from] = &to;
    to.tag = from.tag;
    to.setLayer(from.layer());
    to.transform.setLocalPosition(from.transform.localPosition());
    to.transform.setLocalRotation(from.transform.localRotation());
    to.transform.setLocalScale(from.transform.localScale());
    for (auto* child : from.children())
        if (!child->pendingDestroy()) copyTree(scene, *child, &to, map);
    return to;
}

}  // namespace

namespace {

// Whether `copy` has the template's components, class by class, and each can be recycled.
bool recyclableLike(const GameObject& copy, const GameObject& original) {
    // Only childless objects qualify. Components are compared position by position, which lets
    // reuseSpare pair them by index.
    if (!copy.children().empty() || !original.children().empty()) return false;
    const auto& mine = copy.components();
    const auto& theirs = original.components();
    if (mine.size() != theirs.size() || mine.empty()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (&mine[i]->classInfo() != &theirs[i]->classInfo() || !mine[i]->classInfo().recycle) return false;
    return true;
}

}  // namespace

// Ownership moves only when every check passes; after an early return the caller still holds the
// object.
void Scene::keepAsSpare(std::unique_ptr<GameObject>& object) {
    GameObject& o = *object;
    const GameObject* original = o.copyOf_.get();
    if (!original || original->pendingDestroy_ || o.parent_ || !recyclableLike(o, *original)) return;
    // Done before the limit is tested, so that spares of vanished templates do not use up places.
    std::erase_if(spares_, [](const Spare& s) { return !s.from.get(); });  // their templates are gone
    if (spares_.size() >= kMaxSpares) return;
    if (spares_.capacity() == 0) spares_.reserve(kMaxSpares);
    // Gone for everyone from here: its references read as gone, as after any destruction.
    if (o.transform.listedIn_ == placedRound_) std::erase(placed_, &o);
    // Rounds start at 1, so 0 matches none and the first setter call in reuseSpare lists the
    // object again.
    o.transform.listedIn_ = 0;
    slots::release(o.slot_);
    o.slot_ = 0;
    spares_.push_back({o.copyOf_, std::move(object)});
}

// A kept copy of `original`, made as copyTree and instantiate make a fresh one: the template's
// name, tag, layer and local pose, components in their new state with the described fields
// copied; held inactive, as the caller holds a fresh copy's root.
GameObject* Scene::reuseSpare(const GameObject& original) {
    auto it = std::find_if(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.from.get() == &original; });
    if (it == spares_.end()) return nullptr;
    // Taken out of the list before the check below, so a spare that no longer fits its template is
    // freed on return and a fresh copy is built instead.
    std::unique_ptr<GameObject> owned = std::move(it->object);
    spares_.erase(it);
    GameObject& o = *owned;
    if (!recyclableLike(o, original)) return nullptr;  // the template changed since
    o.slot_ = slots::acquire(&o);
    o.copyOf_ = &original;
    o.name = original.name;
    o.tag = original.tag;
    o.setLayer(original.layer());
    o.pendingDestroy_ = false;
    o.awakened_ = running_;
    o.activeSelf_ = false;
    o.transform.setLocalPosition(original.transform.localPosition());
    o.transform.setLocalRotation(original.transform.localRotation());
    o.transform.setLocalScale(original.transform.localScale());
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        const Component& from = *original.components_[i];
        // Recycling comes before the field copies, since it resets the component and would wipe
        // values copied earlier.
        from.classInfo().recycle(c);
        c.object_ = &o;
        c.info_ = &from.classInfo();
        c.enabled_ = from.enabled_;
        c.serial_ = nextComponentSerial();
        for (auto& f : from.classInfo().fields) f.copy(c, from);
    }
    // A spare is a single object, so the only reference to re-point is one to the template itself.
    const RemapFn remap = [&original, &o](GameObject* p) -> GameObject* { return p == &original ? &o : p; };
    for (auto& c : o.components_)
        for (auto& f : c->classInfo().fields) f.remap(*c, remap);
    objects_.push_back(std::move(owned));
    return &o;
}

// The order matters on the fresh path: objects first, then components with their fields, then
// serials, then references, and hooks last of all in placeCopy.
GameObject& Scene::instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent) {
    if (GameObject* kept = reuseSpare(original)) return placeCopy(*kept, position, rotation, parent);
    std::unordered_map<const GameObject*, GameObject*> map;
    // The root is held inactive while the tree is built so that no hook sees a half-made copy.
    GameObject& root = copyTree(*this, original, nullptr, map);
    root.activeSelf_ = false;
    root.copyOf_ = &original;
    for (auto& [from, to] : map) {
        // Children take their template's own switch now; the root stays off until placeCopy.
        if (from != &original) to->activeSelf_ = from->activeSelf();
        for (auto& c : from->components()) {
            std::unique_ptr<Component> fresh = c->classInfo().create();
            fresh->object_ = to;
            fresh->info_ = &c->classInfo();
            fresh->enabled_ = c->enabled_;
            // Fields that describe() does not list keep the value create() gave them.
            for (auto& f : c->classInfo().fields) f.copy(*fresh, *c);
            to->components_.push_back(std::move(fresh));
        }
    }
    // Numbered in tree order, as a scene file's objects are, so the copy's place in the
    // engine's per-class lists does not depend on the map's order.
    auto number = [](auto& self, GameObject& o) -> void {
        // An object's components are numbered before its children's: a root with two components
        // and a child with one take three serials in that order.
        for (auto& c : o.components_) c->serial_ = nextComponentSerial();
        for (GameObject* child : o.children_) self(self, *child);
    };
    number(number, root);
    RemapFn remap = [&map](GameObject* o) -> GameObject* {
        // Null and references to objects outside the copied tree are not in the map and stay as
        // they are.
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    for (auto& entry : map)
        for (auto& c : entry.second->components_)
            for (auto& f : c->classInfo().fields) f.remap(*c, remap);
    return placeCopy(root, position, rotation, parent);
}

GameObject& Scene::placeCopy(GameObject& root, vec3 position, quat rotation, GameObject* parent) {
    // The parent comes first because the world setters convert through it. Under an unrotated,
    // unscaled parent at (10,0,0), position (12,0,0) is stored as local (2,0,0).
    if (parent) root.setParent(parent, false);
    root.transform.setPosition(position);
    root.transform.setRotation(rotation);
    root.activeSelf_ = true;
    if (running_ && root.activeInHierarchy()) engine_.impl_->awakenTree(root);
    return root;
}

void Scene::destroy(GameObject& object, float delaySeconds) {
    if (&object.scene() != this || object.pendingDestroy_) return;
    if (delaySeconds > 0) {
        // A delay of 1.5 asked for at 12.0 falls due at 13.5. Until then the object is not marked,
        // so lookups still find it.
        delayed_.push_back({&object, engine_.timeAsDouble() + double(delaySeconds)});
        return;
    }
    engine_.impl_->requestDestroy(object);
}

void Scene::destroy(Component& component) {
    if (&component.scene() != this || component.destroyed_) return;
    engine_.impl_->requestDestroy(component);
}

}  // namespace ws
