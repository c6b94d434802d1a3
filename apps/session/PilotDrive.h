#pragma once

// How both programs let the autopilot play: a few times a tenth of a second it looks at the screen
// the frame has just shown and answers with the stick and the buttons it presses, which become input
// events as a script's are, named by the ids the screen showed.

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <vector>

#include "autopilot/Autopilot.h"
#include "autopilot/Screen.h"
#include "autopilot/ScreenReader.h"
#include "platform/core/Ref.h"
#include "session/InputScript.h"

namespace Engine {
class Context;
class Joystick;
}  // namespace Engine

namespace TheGame::Session {

class PilotDrive {
public:
    /// The autopilot playing in `style`, its whims from `seed` (the run's).
    PilotDrive(Engine::Context& context, Autopilot::Autopilot::Style style, std::uint64_t seed);

    /// The autopilot looks at the screen every this many frames: a player reacts a few times a tenth
    /// of a second, not every frame.
    static constexpr std::uint64_t kFrames = 3;

    /// Before a frame: on the frames the autopilot looks, what it does with the controls, as input
    /// events of the source "autopilot" to apply in that frame's first phase. The stick is moved only
    /// when the autopilot moves it, so that each move is applied (and recorded) once; a level loaded
    /// since brought a joystick of its own, at rest, which is given the stick again.
    std::vector<InputScript::Event> Drive();

    const Autopilot::Autopilot& Pilot() const { return pilot; }

private:
    Engine::Context& context;
    Autopilot::ScreenReader screen;
    /// The screen last read, its memory used again by the next look.
    Autopilot::Screen shown;
    Autopilot::Autopilot pilot;
    std::optional<glm::vec2> stick;
    Engine::Ref<Engine::Joystick> stickOn;
};

}  // namespace TheGame::Session
