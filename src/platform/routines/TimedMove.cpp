#include "platform/routines/TimedMove.h"

#include <algorithm>

#include "platform/core/Clock.h"

namespace Engine {

float TimedMoveStep::Of(const Clock& clock) const {
    switch (kind) {
        case Kind::FrameTime:
            return clock.frameTime;
        case Kind::FixedStep:
            return clock.fixedStep;
        case Kind::Kept:
            break;
    }
    return kept;
}

Routine TimedMove(float duration, TimedMoveStep step, std::function<void(float t)> apply) {
    const Clock& clock = co_await RoutineClock();
    float elapsed = 0.0f;
    while (elapsed <= duration) {
        // 0 / 0 would hand on a NaN: a move of no length is at its end at once.
        apply(duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f);
        co_await NextFrame();
        elapsed += step.Of(clock);
    }
}

}  // namespace Engine
