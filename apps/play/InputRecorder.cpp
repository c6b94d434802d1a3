#include "play/InputRecorder.h"

#include <cmath>

namespace TheGame::Play {

double InputRecorder::Stamp(std::uint64_t stepsDone) const {
    // A twentieth of a step before the step is past the previous one at any runner frame time up
    // to 0.95 steps; rounded to microseconds, so the file reads 0.019 rather than 0.01900000036.
    const double step = static_cast<double>(fixedStep);
    const double stamp = (static_cast<double>(stepsDone) + 0.95) * step;
    return std::round(stamp * 1e6) / 1e6;
}

void InputRecorder::Joystick(std::uint64_t stepsDone, const std::string& node, glm::vec2 axes) {
    const bool sameStick = lastJoystick && *lastJoystick == node;
    if ((sameStick && axes == lastAxes) || (!lastJoystick && axes == glm::vec2(0.0f))) {
        return;
    }
    lastJoystick = node;
    lastAxes = axes;
    Session::InputScript::Event event;
    event.kind = Session::InputScript::Event::Kind::Joystick;
    event.time = Stamp(stepsDone);
    event.node = node;
    event.axes = axes;
    script.Add(std::move(event));
}

void InputRecorder::Press(std::uint64_t stepsDone, const std::string& node) {
    Session::InputScript::Event event;
    event.kind = Session::InputScript::Event::Kind::Press;
    event.time = Stamp(stepsDone);
    event.node = node;
    script.Add(std::move(event));
}

}  // namespace TheGame::Play
