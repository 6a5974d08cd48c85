// Routines: resumable sequences owned by a script, written as C++20 coroutines.
//
//   Routine Blink() { while (true) { light->SetActive(!light->IsActiveSelf()); co_await
//   Seconds(0.5f); } } StartRoutine(Blink());
//
// StartRoutine runs the body at once up to its first wait. Waits: NextFrame() (resumes in the next
// frame's routine pass), Seconds(s) (scaled game time, always at least until the next frame; never
// at time scale 0), EndOfFrame() (after rendering, this frame or the next). A routine ends when it
// returns, when it is stopped, or when its object is destroyed or switched off; disabling only the
// script does not end it. Never capture raw scene pointers across a wait: hold Ref<>s.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace furrow {

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Gives the coroutine to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct RoutineWait {
    WaitKind kind;
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

inline RoutineWait NextFrame() {
    return {WaitKind::NextFrame};
}
inline RoutineWait Seconds(float seconds) {
    return {WaitKind::Seconds, seconds};
}
inline RoutineWait EndOfFrame() {
    return {WaitKind::EndOfFrame};
}

// Names a started routine; zero is none. Stale handles are harmless.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace furrow
