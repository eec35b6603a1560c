// The slot table behind Ref. Staged scenes are built on the loader's worker thread while the
// game thread reads generations, so chunks never move once allocated, acquire and release
// take a lock, and generations are atomic.
#include "engine/core/handle.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ws::slots {

namespace {

constexpr std::uint32_t kChunkBits = 12;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kMaxChunks = 4096;  // 16 million live objects

struct Entry {
    std::atomic<std::uint32_t> generation{1};
    GameObject* object = nullptr;
};

struct Chunk {
    std::array<Entry, kChunkSize> entries;
};

struct Table {
    std::array<std::atomic<Chunk*>, kMaxChunks> chunks{};
    std::mutex mutex;
    std::vector<std::uint32_t> free;
    std::uint32_t used = 1;  // slot 0 stays unused so that a default Ref never matches
};

// Never destroyed: an engine may be torn down by an exit handler or a static destructor that
// runs after this table's would have, and its objects still release their slots then.
Table& table() {
    static Table* t = new Table;
    return *t;
}

Entry* entry(std::uint32_t slot) {
    std::uint32_t chunk = slot >> kChunkBits;
    if (chunk >= kMaxChunks) return nullptr;
    Chunk* c = table().chunks[chunk].load(std::memory_order_acquire);
    if (!c) return nullptr;
    return &c->entries[slot & (kChunkSize - 1)];
}

}  // namespace

std::uint32_t acquire(GameObject* object) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::uint32_t slot;
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = t.used++;
        std::uint32_t chunk = slot >> kChunkBits;
        if (chunk >= kMaxChunks) throw std::length_error("too many live scene objects");
        if (!t.chunks[chunk].load(std::memory_order_relaxed)) t.chunks[chunk].store(new Chunk, std::memory_order_release);
    }
    entry(slot)->object = object;
    return slot;
}

void release(std::uint32_t slot) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Entry* e = entry(slot);
    if (!e) return;
    e->object = nullptr;
    e->generation.fetch_add(1, std::memory_order_acq_rel);
    t.free.push_back(slot);
}

std::uint32_t generation(std::uint32_t slot) {
    Entry* e = entry(slot);
    return e ? e->generation.load(std::memory_order_acquire) : 0;
}

}  // namespace ws::slots
