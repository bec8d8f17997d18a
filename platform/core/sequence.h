#pragma once

#include <coroutine>
#include <cstdint>
#include <utility>

namespace toni {

class World;

// Identifies one started (top-level) sequence inside its world.
struct SequenceRunId {
    uint32_t slot = 0;
    uint32_t generation = 0;
};

// A timed sequence: a coroutine that waits in game time. Start one with
// Behaviour::start_sequence; inside it, co_await wait_seconds(t), next_frame() or
// run(other_sequence()).
class Sequence {
public:
    struct promise_type {
        World* world = nullptr;
        SequenceRunId run;
        std::coroutine_handle<> continuation; // the sequence waiting on this one, if any

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }
    Handle handle() const { return handle_; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Waits t seconds of game time (scaled); 0 waits for the next frame.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Runs a nested sequence at once and goes on as soon as it has ended, in the same pass.
struct RunNested {
    Sequence child;
    bool await_ready() const noexcept { return !child.valid(); }
    std::coroutine_handle<> await_suspend(Sequence::Handle parent);
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(float seconds) {
    return {seconds};
}
inline WaitSeconds next_frame() {
    return {0.0f};
}
inline RunNested run(Sequence nested) {
    return {std::move(nested)};
}

} // namespace toni
