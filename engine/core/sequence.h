// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence Blink() { show(); co_await wait(0.5f); hide(); }
//   startSequence(Blink());   // runs to the first wait before returning
//
// Waits count scaled game time, so they stand still at time scale 0. A sequence ends with
// its component, when its object is switched off, and with the scene. Coroutine frames come
// from a pool: starting one every frame allocates nothing once the pool is warm.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace ws {

class Component;

namespace seqpool {
void* allocate(std::size_t size);
void deallocate(void* block, std::size_t size);
// Blocks obtained from the system so far (for tests and benchmarks).
std::size_t systemAllocations();
}  // namespace seqpool

class Sequence {
public:
    struct promise_type {
        Component* owner = nullptr;
        // Set by the awaitables: resume once the frame count and the scaled clock reach these.
        double wakeAt = 0;
        long wakeFrame = 0;
        bool running = false;    // inside resume(): ending it must wait until it suspends
        bool cancelled = false;  // ended while running; destroyed at its next suspension

        Sequence get_return_object() { return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        static void* operator new(std::size_t size) { return seqpool::allocate(size); }
        static void operator delete(void* block, std::size_t size) { seqpool::deallocate(block, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return bool(handle_); }

private:
    Handle handle_;
};

// co_await wait(seconds): resumes in the first frame whose game clock has reached the start
// of the wait plus `seconds` of scaled time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await nextFrame(): resumes in the sequence step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return {seconds}; }
inline NextFrame nextFrame() { return {}; }

}  // namespace ws
