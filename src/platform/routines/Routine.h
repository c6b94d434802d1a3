#pragma once

#include <coroutine>
#include <utility>

#include "platform/routines/RoutineState.h"

namespace Engine {

/// A routine: a C++20 coroutine started on a behaviour with Behaviour::StartRoutine. It waits with
/// `co_await NextFrame()`, `co_await WaitSeconds(s)` (game time) or `co_await EndOfFrame()`.
/// Stopping destroys its frame, so a local guard's destructor runs when the routine is cut short.
/// Routine bodies take their arguments by value; lambdas with captures must not be routines.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            if (state != nullptr) {
                state->error = std::current_exception();
            }
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// Hands the coroutine to the scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    void Reset() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }
    Handle handle;
};

/// Waits until the next rendered frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().state->wait = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

/// Waits until at least `seconds` of game time have passed (resumes in a later frame's routine phase).
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().state->wait = WaitKind::Seconds;
        h.promise().state->waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

/// Waits until the end of the current frame, after every tick and every other routine.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().state->wait = WaitKind::EndOfFrame; }
    void await_resume() const noexcept {}
};

}  // namespace Engine
