#pragma once

// The one loop behind every timed move of the game (a flight onto the stack, the unload arc, the
// hook, the jump, the roof slide, the zoom, the danger zones): interpolate while time runs.

#include <functional>

#include "platform/routines/Routine.h"

namespace Engine {

struct Clock;

/// What a timed move adds to its elapsed time after each frame: the frame time of the frame it
/// resumes in, the fixed step length, or a step the caller kept (for example the frame time when
/// the move began).
class TimedMoveStep {
public:
    static TimedMoveStep FrameTime() { return TimedMoveStep(Kind::FrameTime, 0.0f); }
    static TimedMoveStep FixedStep() { return TimedMoveStep(Kind::FixedStep, 0.0f); }
    static TimedMoveStep Kept(float seconds) { return TimedMoveStep(Kind::Kept, seconds); }

    float Of(const Clock& clock) const;

private:
    enum class Kind { FrameTime, FixedStep, Kept };
    TimedMoveStep(Kind kind, float kept) : kind(kind), kept(kept) {}
    Kind kind;
    float kept;
};

/// A routine that, with elapsed starting at 0: while elapsed <= duration, calls
/// apply(clamp(elapsed / duration, 0, 1)), waits one frame and adds the step to elapsed. The first
/// call comes in the step that starts it; a duration of 0 calls apply(1) once, a negative one never.
/// Await it from a routine (`co_await TimedMove(...)`) to go on when it ends, or start it alone.
Routine TimedMove(float duration, TimedMoveStep step, std::function<void(float t)> apply);

}  // namespace Engine
