#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"

namespace Engine {

class Behaviour;
struct Clock;

/// Runs the routines of every behaviour, in start order, at the frame's routine phases.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock) : clock(clock) {}
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    /// Runs the first step now, then keeps the routine until it ends or is stopped.
    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineState& state);
    void StopAllOf(const Behaviour& owner);
    void StopAll();

    /// Resumes routines waiting one frame, and those whose wait in seconds has elapsed.
    void ResumeWaiting();
    /// Resumes routines waiting for the end of the frame.
    void ResumeEndOfFrame();
    /// Drops the records of finished routines. Called at the end of a frame.
    void Compact();

    std::size_t RunningCount() const;

private:
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Finish(RoutineState& state);

    const Clock& clock;
    std::vector<std::shared_ptr<RoutineState>> routines;
};

}  // namespace Engine
