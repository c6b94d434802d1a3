#pragma once

#include <algorithm>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// The on-screen joystick: a horizontal and a vertical value in -1..1, set by whatever drives input
/// (the runner's scripted input, the autopilot, the keyboard of the desktop window).
class Joystick : public Behaviour {
public:
    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }
    /// Values outside -1..1 are clamped.
    void SetAxes(float x, float y) {
        horizontal = std::clamp(x, -1.0f, 1.0f);
        vertical = std::clamp(y, -1.0f, 1.0f);
    }

private:
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

}  // namespace Engine
