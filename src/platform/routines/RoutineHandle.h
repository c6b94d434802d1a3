#pragma once

#include <memory>

#include "platform/routines/RoutineState.h"

namespace Engine {

class RoutineScheduler;

/// Names one started routine so that it can be stopped. Empty by default; stopping an empty
/// handle or a finished routine does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(RoutineScheduler* scheduler, std::weak_ptr<RoutineState> state)
        : scheduler(scheduler), state(std::move(state)) {}

    /// Ends the routine where it waits; a routine that is running right now ends at its next wait.
    void Stop();
    /// Started and neither finished nor stopped.
    bool Running() const;

private:
    RoutineScheduler* scheduler = nullptr;
    std::weak_ptr<RoutineState> state;
};

}  // namespace Engine
