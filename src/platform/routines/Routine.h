#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/routines/RoutineState.h"

namespace Engine {

/// Base of the awaiters a routine may wait on. Routines admit nothing else to `co_await` (and a
/// child routine), so that a wait the scheduler does not know of cannot be written by mistake.
struct RoutineAwaiter {};

class ChildAwaiter;

template <typename A>
concept EngineAwaiter = std::is_base_of_v<RoutineAwaiter, std::remove_cvref_t<A>>;

/// A routine: a C++20 coroutine started on a behaviour with Behaviour::StartRoutine. It waits with
/// `co_await NextFrame()`, `co_await WaitSeconds(s)` (game time), `co_await EndOfFrame()` or
/// `co_await WaitUntil(predicate)`, and it can wait for a child routine, `co_await Child(...)`: the
/// child's first step runs at once, the parent goes on in the step in which the child ends, and
/// stopping the parent stops the child (the child's guards run first).
/// Stopping destroys its frame, so a local guard's destructor runs when the routine is cut short.
/// Routine bodies take their arguments by value; lambdas with captures must not be routines.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    /// At its end a child hands the step back to its parent.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;
        /// The routine waiting for this one; none for a routine started on a behaviour.
        Handle parent;
        /// What ended a child, handed to its parent where it waits.
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            if (parent) {
                error = std::current_exception();
            } else if (state != nullptr) {
                state->error = std::current_exception();
            }
        }

        template <EngineAwaiter A>
        A&& await_transform(A&& awaiter) noexcept {
            return std::forward<A>(awaiter);
        }
        ChildAwaiter await_transform(Routine&& child) noexcept;
    };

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
    friend class ChildAwaiter;
    explicit Routine(Handle h) : handle(h) {}
    void Reset() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }
    Handle handle;
};

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& promise = finished.promise();
    if (promise.parent) {
        promise.state->current = promise.parent;
        return promise.parent;
    }
    return std::noop_coroutine();
}

/// A parent waiting for its child; it owns the child, whose frame goes with the parent's.
class ChildAwaiter {
public:
    explicit ChildAwaiter(Routine child) : child(std::move(child)) {}
    bool await_ready() const noexcept { return !child.handle; }
    std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept;
    void await_resume() const;

private:
    Routine child;
};

inline ChildAwaiter Routine::promise_type::await_transform(Routine&& child) noexcept {
    return ChildAwaiter(std::move(child));
}

inline std::coroutine_handle<> ChildAwaiter::await_suspend(Routine::Handle parent) noexcept {
    Routine::promise_type& promise = child.handle.promise();
    promise.state = parent.promise().state;
    promise.parent = parent;
    promise.state->current = child.handle;
    return child.handle;
}

inline void ChildAwaiter::await_resume() const {
    if (child.handle && child.handle.promise().error) {
        std::rethrow_exception(child.handle.promise().error);
    }
}

/// Waits until the next rendered frame's routine phase.
struct NextFrame : RoutineAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().state->wait = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

/// Waits until at least `seconds` of game time have passed (resumes in a later frame's routine phase).
struct WaitSeconds : RoutineAwaiter {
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
struct EndOfFrame : RoutineAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().state->wait = WaitKind::EndOfFrame; }
    void await_resume() const noexcept {}
};

/// Goes on at once when the predicate holds; otherwise asks it again in the routine phase of
/// every later frame and goes on in the first one where it holds. An empty predicate holds.
struct WaitUntil : RoutineAwaiter {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().state->wait = WaitKind::Until;
        h.promise().state->until = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

/// The clock of the context the routine runs in, without waiting: `const Clock& c = co_await
/// RoutineClock();`.
struct RoutineClock : RoutineAwaiter {
    const Clock* clock = nullptr;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept {
        clock = h.promise().state->clock;
        return false;
    }
    const Clock& await_resume() const noexcept { return *clock; }
};

}  // namespace Engine
