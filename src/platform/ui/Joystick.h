#pragma once

#include <algorithm>
#include <cmath>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// The on-screen joystick: a horizontal and a vertical value in -1..1, set by whatever drives input
/// (the runner's scripted input, the autopilot, the keyboard of the desktop window).
class Joystick : public Behaviour {
public:
    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }
    /// The stick moves inside a circle: a value beyond it keeps its direction at full deflection, so
    /// the corner (1, 1) is as far as straight right, not 1.41 times as far. An axis that is not a
    /// number reads as 0.
    void SetAxes(float x, float y) {
        x = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        y = std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f);
        const float length = std::sqrt(x * x + y * y);
        if (length > 1.0f) {
            x /= length;
            y /= length;
        }
        horizontal = x;
        vertical = y;
    }

private:
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

}  // namespace Engine
