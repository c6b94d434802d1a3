#pragma once

// What the player did in a window session, kept as an input script that thegame-sim --input
// replays: a session played by hand becomes a reproducible run.

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>

#include "session/InputScript.h"

namespace TheGame::Play {

/// Each event is stamped a little before the game time of the first fixed step that sees it. The
/// runner applies an event at the first frame whose time reaches its stamp, so at its frame time
/// (any below the fixed step, such as its default 1/60 s) it lands between the same two fixed steps
/// as in the window. Everything the game does in fixed steps (joystick control, movement, physics)
/// then replays exactly, whatever frame times the window had; what runs once a rendered frame sees
/// the runner's frame times.
class InputRecorder {
public:
    explicit InputRecorder(float fixedStep) : fixedStep(fixedStep) {}

    /// The joystick `node` holds `axes` from the next fixed step on, after `stepsDone` fixed steps;
    /// only changes are kept (a joystick starts at rest).
    void Joystick(std::uint64_t stepsDone, const std::string& node, glm::vec2 axes);
    /// The button `node` is pressed before the next fixed step, after `stepsDone` fixed steps.
    void Press(std::uint64_t stepsDone, const std::string& node);

    const Session::InputScript& Script() const { return script; }
    /// The stamp of an event that the fixed step after `stepsDone` is the first to see.
    double Stamp(std::uint64_t stepsDone) const;

private:
    float fixedStep;
    Session::InputScript script;
    std::optional<std::string> lastJoystick;
    glm::vec2 lastAxes{0.0f};
};

}  // namespace TheGame::Play
