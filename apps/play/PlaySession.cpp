/*
 * Builds an engine context with a level in it and turns one source of input, the player, a script
 * or the autopilot, into joystick axes and button presses for each frame. Load prepares everything
 * once; after that each call of Frame queues the input on the context and then steps it, so the
 * queued work runs inside that step. Player input is also recorded under the count of fixed steps
 * run so far, which a fixed-step system keeps. Finish comes last and writes that recording out.
 * Joysticks, buttons and the hero are held through Engine::Ref and checked before use, because a
 * level change can take them away.
 */
#include "play/PlaySession.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "autopilot/PathOverNavigation.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Button.h"
#include "sim/LevelLoader.h"

namespace TheGame::Play {

namespace {

/// The autopilot looks at the screen every this many frames, as in the runner: a player reacts a
/// few times a tenth of a second, not every frame.
constexpr std::uint64_t kPilotFrames = 3;

}  // namespace

PlaySession::PlaySession(const PlayOptions& options) : options(options) {}

// Defined here because the header only forward-declares Engine::Context, and the unique_ptr
// holding it needs the complete type to delete it.
PlaySession::~PlaySession() = default;

std::unique_ptr<PlaySession> PlaySession::Open(const PlayOptions& options, std::ostream& err) {
    // The constructor is private, so std::make_unique cannot reach it. The session stays at this
    // heap address, which the callbacks capturing `this` rely on.
    std::unique_ptr<PlaySession> session(new PlaySession(options));
    if (!session->Load(err)) {
        return nullptr;
    }
    return session;
}

bool PlaySession::Load(std::ostream& err) {
    // The runner's own stages, so that the window plays exactly the level the runner would.
    Sim::LevelLoader loader("thegame-play", options.assets, err);
    context = loader.MakeContext(options.seed);
    if (!context || !loader.LoadAssets(*context)) {
        return false;
    }
    maximumStep = context->Time().maximumStep;
    // Replaces the recorder built with the header's default step by one that uses the step of this
    // context, before anything is recorded.
    recorder = InputRecorder(context->Time().fixedStep);
    // Progress is opened before the level is chosen, since without --scene the saved progress
    // names the scene.
    if (!loader.OpenProgress(*context, options.dataDir, false, options.startSave)) {
        return false;
    }
    Sim::LevelLoader::Level level;
    if (!loader.ChooseLevel(*context, options.scene, level)) {
        return false;
    }
    if (!options.input.empty()) {
        std::vector<Engine::JsonError> errors;
        script = Sim::InputScript::Load(options.input, errors);
        if (!script) {
            return loader.Fail(errors);
        }
    }
    if (options.autopilot) {
        screen = std::make_unique<Autopilot::ScreenReader>(*context);
        pilot = std::make_unique<Autopilot::Autopilot>(Autopilot::PathOverNavigation(*context));
    }
    // A recording that cannot be written is known before anyone plays.
    if (!options.record.empty()) {
        // Append mode creates a missing file but leaves the contents of an existing one alone;
        // Finish is what replaces them.
        std::ofstream probe(options.record, std::ios::binary | std::ios::app);
        if (!probe) {
            return loader.Fail(fmt::format("{}: the recording cannot be written: {}", options.record,
                                           std::error_code(errno, std::generic_category()).message()));
        }
    }
    if (!loader.LoadLevel(*context, level)) {
        return false;
    }
    // Registered once the level is loaded, so the count starts at zero with the level in place.
    // After 50 fixed steps, input given before the next one is recorded under 50.
    context->AddFixedStepSystem([this](float) { ++fixedSteps; });
    return true;
}

// The node is searched for again once the kept one is gone, for instance after a level change.
// While there is no hero, every call searches and returns null.
Engine::Node* PlaySession::Hero() {
    if (!hero.Alive()) {
        hero = Engine::Ref<Engine::Node>(context->Service<Engine::SceneManager>().FindNode("hero"));
    }
    return hero.Get();
}

Engine::Joystick* PlaySession::PlayerJoystick() {
    Engine::Joystick* pad = joystick.Get();
    if (pad == nullptr || !pad->IsActiveAndEnabled()) {
        pad = context->FindFirstActive<Engine::Joystick>();
        joystick = Engine::Ref<Engine::Joystick>(pad);
        // The path belonged to the joystick just dropped. Clearing it makes Frame work out the new
        // one before it records again.
        joystickPath.clear();
    }
    return pad;
}

void PlaySession::Press(std::string buttonNode) {
    // The button reference stays empty: the node is looked up by its path when the posted press
    // runs.
    pendingPresses.push_back(PendingPress{std::move(buttonNode), {}, false});
}

void PlaySession::Press(Engine::Button& button) {
    pendingPresses.push_back(
        PendingPress{IdPathOf(button.GetNode()), Engine::Ref<Engine::Button>(&button), true});
}

// Climbs from the node to the root, putting one more id in front each time, until the scenes find
// this very node. If "button" finds a different node, "row/button" is tried next. Nodes without an
// id add nothing to the path.
std::string PlaySession::IdPathOf(const Engine::Node& node) {
    const Engine::SceneManager& scenes = context->Service<Engine::SceneManager>();
    std::string path;
    for (const Engine::Node* at = &node; at != nullptr; at = at->Parent()) {
        if (at->SceneId().empty()) {
            continue;
        }
        path = path.empty() ? at->SceneId() : at->SceneId() + "/" + path;
        if (scenes.FindNode(path) == &node) {
            return path;
        }
    }
    return {};
}

void PlaySession::ApplyScript(double nextTime) {
    const std::vector<Sim::InputScript::Event>& events = script->Events();
    // Stops at the first event that is not due, so it relies on the events being in time order.
    // The 1e-9 absorbs rounding: 0.48 plus the float 0.02 gives about 0.49999999955, and an event
    // at 0.5 still counts as due.
    while (nextScripted < events.size() && events[nextScripted].time <= nextTime + 1e-9) {
        const std::size_t index = nextScripted++;
        // Posted, so that it lands in the frame's first phase with that frame's time, as in the runner.
        context->Post([this, index] {
            const Sim::InputScript::Event& event = script->Events()[index];
            Engine::Node* node = context->Service<Engine::SceneManager>().FindNode(event.node);
            if (event.kind == Sim::InputScript::Event::Kind::Joystick) {
                Engine::Joystick* pad = node != nullptr ? node->GetBehaviour<Engine::Joystick>() : nullptr;
                if (pad != nullptr) {
                    pad->SetAxes(event.axes.x, event.axes.y);
                } else {
                    scriptProblems.push_back(event.source + ": no joystick \"" + event.node + "\"");
                }
            } else {
                Engine::Button* button = node != nullptr ? node->GetBehaviour<Engine::Button>() : nullptr;
                if (button != nullptr) {
                    button->Press();
                } else {
                    scriptProblems.push_back(event.source + ": no button \"" + event.node + "\"");
                }
            }
        });
    }
}

void PlaySession::ApplyPilot() {
    if (context->Time().frame % kPilotFrames != 0) {
        return;
    }
    const Autopilot::Autopilot::Input decided = pilot->Decide(screen->Read());
    // A level loaded since (the next stage, the next level) brought a joystick of its own, at rest.
    if (!pilotStick || *pilotStick != decided.stick || !pilotPad.Alive()) {
        if (Engine::Joystick* pad = context->FindFirstActive<Engine::Joystick>()) {
            pilotStick = decided.stick;
            pilotPad = Engine::Ref<Engine::Joystick>(pad);
            // Posted, so that it lands in the frame's first phase, as the runner's input does.
            context->Post([pad = Engine::Ref<Engine::Joystick>(pad), axes = decided.stick] {
                if (Engine::Joystick* alive = pad.Get()) {
                    alive->SetAxes(axes.x, axes.y);
                }
            });
        }
    }
    for (const std::string& id : decided.presses) {
        context->Post([this, id] {
            Engine::Node* node = context->Service<Engine::SceneManager>().FindNode(id);
            if (Engine::Button* button = node != nullptr ? node->GetBehaviour<Engine::Button>() : nullptr) {
                button->Press();
            }
        });
    }
}

void PlaySession::Frame(float frameTime) {
    // A fixed --frame-time is used as it is; a measured time is limited. With a maximum of 0.333
    // s, a stall of 2 s advances the game by 0.333 s.
    const float played =
        options.frameTime ? static_cast<float>(*options.frameTime) : std::clamp(frameTime, 0.0f, maximumStep);
    if (pilot) {
        // The player watches: his stick and clicks do nothing.
        pendingPresses.clear();
        ApplyPilot();
    } else if (script) {
        // Looks ahead to the time this frame will reach, so an event falling within the frame is
        // applied in it and not one frame late.
        ApplyScript(context->Time().time + static_cast<double>(played));
    } else if (Engine::Joystick* pad = PlayerJoystick()) {
        const glm::vec2 axes = stick.Axes();
        pad->SetAxes(axes.x, axes.y);
        // What the game reads: the joystick may limit what it is given further.
        if (joystickPath.empty()) {
            joystickPath = IdPathOf(pad->GetNode());
        }
        recorder.Joystick(fixedSteps, joystickPath, glm::vec2(pad->Horizontal(), pad->Vertical()));
    }
    for (const PendingPress& press : pendingPresses) {
        if (!press.path.empty()) {
            recorder.Press(fixedSteps, press.path);
        }
        // Posted, so that the press lands in the frame's first phase, as the runner's scripted ones do.
        context->Post([this, press] {
            Engine::Button* button = press.button.Get();
            if (!press.clicked) {
                Engine::Node* target = context->Service<Engine::SceneManager>().FindNode(press.path);
                button = target != nullptr ? target->GetBehaviour<Engine::Button>() : nullptr;
            }
            if (button != nullptr) {
                button->Press();
            }
        });
    }
    pendingPresses.clear();
    context->Step(played);
}

bool PlaySession::Finish(std::ostream& err) {
    for (const std::string& problem : scriptProblems) {
        err << "thegame-play: warning: " << problem << "; the input was skipped\n";
    }
    if (options.record.empty()) {
        return true;
    }
    std::ofstream file(options.record, std::ios::binary | std::ios::trunc);
    file << recorder.Script().ToText();
    // Flushed before the check, so that a failure to write buffered text, such as on a full disk,
    // is noticed here.
    file.flush();
    if (!file) {
        err << "thegame-play: " << options.record << ": the recording cannot be written\n";
        return false;
    }
    return true;
}

}  // namespace TheGame::Play
