// Generation-checked references: a Ref reads as gone once its object is destroyed.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ws {

class GameObject;
class Component;

// Every live object owns one slot; destroying it bumps the slot's generation.
namespace slots {
std::uint32_t acquire(GameObject* object);
void release(std::uint32_t slot);
std::uint32_t generation(std::uint32_t slot);
}  // namespace slots

std::uint32_t slotOf(const GameObject& object);
std::uint32_t generationOf(const GameObject& object);
const GameObject& ownerOf(const Component& component);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }

    T* get() const { return ptr_ && slots::generation(slot_) == gen_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    // True when a target was set and has since been destroyed.
    bool wasDestroyed() const { return ptr_ && !get(); }

    void reset(T* target = nullptr) {
        ptr_ = target;
        if (!target) return;
        const GameObject* owner;
        if constexpr (std::is_base_of_v<GameObject, T>) owner = target;
        else owner = &ownerOf(*target);
        slot_ = slotOf(*owner);
        gen_ = generationOf(*owner);
    }

private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

}  // namespace ws
