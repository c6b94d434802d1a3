#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>


namespace Engine {

class Behaviour;

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame };

/// The scheduler's record of one started routine.
struct RoutineState {
    std::coroutine_handle<> handle;
    const Behaviour* ownerIdentity = nullptr;
    WaitKind wait = WaitKind::None;
    double waitSeconds = 0.0;
    double wakeTime = 0.0;
    std::uint64_t waitFrame = 0;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    std::exception_ptr error;
};

}  // namespace Engine
