#pragma once

// One session of thegame-play without the window around it: the engine context with the level
// loaded as thegame-sim loads it, the player's input on the way to the joystick and buttons, and the
// recording of that input, or the autopilot playing in the player's place. The window feeds it
// events and frame times; tests do the same.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "autopilot/Autopilot.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"
#include "play/InputRecorder.h"
#include "play/PlayOptions.h"
#include "play/StickInput.h"
#include "session/InputApplier.h"
#include "session/InputScript.h"
#include "session/PilotDrive.h"

namespace Engine {
class Button;
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Play {

class PlaySession {
public:
    /// Loads the level: the scene of --scene, or the one the saved progress names, beside the scene
    /// at build index 0. On a fault of the options, assets, scene or data directory it writes one line
    /// for each to `err` and returns nothing.
    static std::unique_ptr<PlaySession> Open(const PlayOptions& options, std::ostream& err);
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;
    ~PlaySession();

    /// One rendered frame: the stick's axes (or, with --input, the script's events that are due, as
    /// the runner applies them) and the pressed buttons go to the game, then the context steps by the
    /// frame time capped by the maximum step (or by --frame-time). With --autopilot the autopilot's
    /// stick and presses go in their place, decided as the runner decides them; the player's stick
    /// and clicks are not used.
    void Frame(float frameTime);

    StickInput& Stick() { return stick; }
    /// Presses the button on the node with this scene id path before the next fixed step (a click).
    void Press(std::string buttonNode);
    /// Presses a button the player clicked. It is recorded by the shortest scene id path that finds
    /// its node, so that the runner presses the same one (not at all when no path finds it).
    void Press(Engine::Button& button);
    /// The shortest id path ("button", "row/button", ...) by which the loaded scenes find `node`;
    /// empty when none does (SceneManager::IdPathOf).
    std::string IdPathOf(const Engine::Node& node) const;

    Engine::Context& GetContext() { return *context; }
    const PlayOptions& Options() const { return options; }
    /// The node "hero" of the loaded scenes; null when there is none.
    Engine::Node* Hero();
    /// The joystick the player works: the first active one.
    Engine::Joystick* PlayerJoystick();
    std::uint64_t FixedSteps() const { return fixedSteps; }
    const InputRecorder& Recorder() const { return recorder; }
    /// The stick as the game has it: the joystick's axes when the autopilot or an --input script works
    /// it, the player's stick (keys and mouse) otherwise.
    glm::vec2 ShownStick();
    /// The autopilot playing the session (--autopilot); null when the player plays.
    const Autopilot::Autopilot* Pilot() const { return drive ? &drive->Pilot() : nullptr; }

    /// Events of the --input script that found no joystick or button to act on, where they are written.
    const std::vector<std::string>& ScriptProblems() const { return scriptProblems; }

    /// Writes a warning for each skipped scripted event, and the recording to --record's file, when one
    /// is named. False, with a line on `err`, when it cannot be written.
    bool Finish(std::ostream& err);

private:
    explicit PlaySession(const PlayOptions& options);
    bool Load(std::ostream& err);
    void ApplyScript(double nextTime);
    void ApplyPilot();
    /// Applies a scripted or the autopilot's event, in the frame's first phase.
    void Apply(const Session::InputScript::Event& event);

    PlayOptions options;
    StickInput stick;
    InputRecorder recorder{0.02f};
    struct PendingPress {
        std::string path;
        Engine::Ref<Engine::Button> button;
        bool clicked = false;  // pressed through `button` alone: a click on a button that went does nothing
    };
    std::vector<PendingPress> pendingPresses;
    std::optional<Session::InputScript> script;
    std::size_t nextScripted = 0;
    std::vector<std::string> scriptProblems;
    std::unique_ptr<Session::InputApplier> applier;
    std::unique_ptr<Session::PilotDrive> drive;
    std::uint64_t fixedSteps = 0;
    float maximumStep = 0.333f;
    Engine::Ref<Engine::Joystick> joystick;
    std::string joystickPath;
    Engine::Ref<Engine::Node> hero;
    std::unique_ptr<Engine::Context> context;
};

}  // namespace TheGame::Play
