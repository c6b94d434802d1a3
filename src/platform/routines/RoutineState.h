#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace Engine {

class Behaviour;
struct Clock;

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until };

/// The scheduler's record of one started routine.
struct RoutineState {
    /// The routine started on the behaviour; destroying it destroys every child it waits for.
    std::coroutine_handle<> handle;
    /// The innermost routine of the chain, the one to resume: `handle` or a child it waits for.
    std::coroutine_handle<> current;
    const Behaviour* ownerIdentity = nullptr;
    const Clock* clock = nullptr;
    WaitKind wait = WaitKind::None;
    double waitSeconds = 0.0;
    double wakeTime = 0.0;
    std::function<bool()> until;
    std::uint64_t waitFrame = 0;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    std::exception_ptr error;
};

}  // namespace Engine
