// Coroutine frames come from size-classed free lists so that starting a sequence every
// frame costs no system allocation once the pool is warm.
#include "engine/core/sequence.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/core/engine.h"

namespace ws {

namespace seqpool {

namespace {

constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;  // pooled up to 2 KiB; larger frames go straight to the system

// The link lives inside the freed frame's own memory, so a list needs no storage of its own; even
// the smallest block, 64 bytes, has room for it.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    std::size_t systemAllocations = 0;
    ~Pool() {
        for (FreeBlock* head : free)
            while (head) {
                FreeBlock* next = head->next;
                std::free(head);
                head = next;
            }
    }
};

Pool& pool() {
    static Pool p;
    return p;
}

// Rounds up to whole granules, counted from zero: 1 to 64 bytes give class 0, 65 gives 1, 2048
// gives 31, and 2049 gives 32, which is past the lists.
std::size_t classOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* allocate(std::size_t size) {
    Pool& p = pool();
    std::size_t c = classOf(size);
    std::lock_guard lock(p.mutex);
    if (c < kClasses && p.free[c]) {
        FreeBlock* b = p.free[c];
        p.free[c] = b->next;
        return b;
    }
    ++p.systemAllocations;
    // Takes the full class size, not the requested one, because a later frame of the same class
    // may be larger: a block first used for 70 bytes must also hold 128.
    void* block = std::malloc(c < kClasses ? (c + 1) * kGranule : size);
    if (!block) throw std::bad_alloc();
    return block;
}

// `size` must be the value passed to allocate(), since it alone decides between a list and the
// system.
void deallocate(void* block, std::size_t size) {
    if (!block) return;
    Pool& p = pool();
    std::size_t c = classOf(size);
    if (c >= kClasses) {
        std::free(block);
        return;
    }
    std::lock_guard lock(p.mutex);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[c];
    p.free[c] = b;
}

std::size_t systemAllocations() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.systemAllocations;
}

}  // namespace seqpool

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    Engine& e = p.owner->engine();
    p.wakeAt = e.timeAsDouble() + double(seconds);
    // Even wait(0) therefore resumes in a later frame, never the current one.
    p.wakeFrame = e.frameCount() + 1;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    Engine& e = p.owner->engine();
    // Zero leaves the frame count as the deciding condition, so this wait also ends while scaled
    // time stands still.
    p.wakeAt = 0;
    p.wakeFrame = e.frameCount() + 1;
}

}  // namespace ws
