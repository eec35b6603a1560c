/*
 * Carries out the parts of Component that reach into the engine. Enabling, sequences and the clock
 * shorthands all go through the owning object to Engine, and setEnabled() keeps the per-class
 * lists in step with the flag.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/engine_impl.h"

namespace ws {

const GameObject& ownerOf(const Component& component) { return component.object(); }

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Here the new flag is merely stored: awakening or activating the tree later reads enabled_
    // through the engine and makes up for the list entry and the hook skipped now.
    if (!awakened_ || destroyed_ || !object_->scene().running() || object_->pendingDestroy() || !object_->activeInHierarchy())
        return;
    Engine::Impl& impl = *engine().impl_;
    if (enabled) {
        impl.track(*this);
        if (info_->hooks & HookOnEnable) onEnable();
    } else {
        impl.untrack(*this);
        if (info_->hooks & HookOnDisable) onDisable();
    }
}

void Component::startSequence(Sequence sequence) {
    Sequence::Handle h = sequence.release();
    if (!h) return;
    engine().impl_->startSequence(*this, h);
}

void Component::stopAllSequences() { engine().impl_->endSequencesOf(*this); }

float Component::time() const { return engine().time(); }
float Component::deltaTime() const { return engine().deltaTime(); }
void Component::log(std::string_view line) const { engine().log().line(line); }

}  // namespace ws
