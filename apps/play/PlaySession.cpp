#include "play/PlaySession.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Button.h"
#include "session/LevelLoader.h"

namespace TheGame::Play {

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
    Session::LevelLoader loader("thegame-play", options.assets, err);
    context = loader.MakeContext(options.seed);
    if (!context || !loader.LoadAssets(*context)) {
        return false;
    }
    maximumStep = context->Time().maximumStep;
    recorder = InputRecorder(context->Time().fixedStep);
    if (!loader.OpenProgress(*context, options.dataDir, false, options.startSave)) {
        return false;
    }
    Session::LevelLoader::Level level;
    if (!loader.ChooseLevel(*context, options.scene, level, options.level)) {
        return false;
    }
    if (!options.input.empty()) {
        std::vector<Engine::JsonError> errors;
        script = Session::InputScript::Load(options.input, errors);
        if (!script) {
            return loader.Fail(errors);
        }
    }
    applier = std::make_unique<Session::InputApplier>(*context);
    if (options.autopilot) {
        drive = std::make_unique<Session::PilotDrive>(*context, options.pilotStyle, options.seed);
    }
    // A recording that cannot be written is known before anyone plays.
    if (!options.record.empty()) {
        std::ofstream probe(options.record, std::ios::binary | std::ios::app);
        if (!probe) {
            return loader.Fail(fmt::format("{}: the recording cannot be written: {}", options.record,
                                           std::error_code(errno, std::generic_category()).message()));
        }
    }
    // So is a screenshot: each file is tried now (and taken away again when it was not there before),
    // rather than found unwritable once the session has been played.
    std::vector<std::string> pictures;
    if (!options.screenshot.empty()) {
        pictures.push_back(options.screenshot);
    }
    for (const PlayOptions::Shot& shot : options.shots) {
        pictures.push_back(shot.file);
    }
    for (const std::string& picture : pictures) {
        std::error_code ignored;
        const bool existed = std::filesystem::exists(picture, ignored);
        std::ofstream probe(picture, std::ios::binary | std::ios::app);
        const int failure = errno;
        const bool writable = static_cast<bool>(probe);
        probe.close();
        if (writable && !existed) {
            std::filesystem::remove(picture, ignored);
        }
        if (!writable) {
            return loader.Fail(fmt::format("{}: the screenshot cannot be written: {}", picture,
                                           std::error_code(failure, std::generic_category()).message()));
        }
    }
    if (!loader.LoadLevel(*context, level)) {
        return false;
    }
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

glm::vec2 PlaySession::ShownStick() {
    if (drive || script) {
        if (const Engine::Joystick* pad = PlayerJoystick()) {
            return glm::vec2(pad->Horizontal(), pad->Vertical());
        }
    }
    return stick.Axes();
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

std::string PlaySession::IdPathOf(const Engine::Node& node) const {
    return context->Service<Engine::SceneManager>().IdPathOf(node);
}

void PlaySession::Apply(const Session::InputScript::Event& event) {
    const Session::InputApplier::Result applied = applier->Apply(event);
    // The autopilot's input names the controls it saw; one missing now went with the level that
    // was unloaded in this frame, before the input landed.
    if (!applied.problem.empty() && event.source != "autopilot") {
        scriptProblems.push_back(fmt::format("{}: {} (\"{}\")", event.source, applied.problem, event.node));
    }
}

void PlaySession::ApplyScript(double nextTime) {
    // Posted, so that each lands in the frame's first phase with that frame's time, as in the runner.
    for (std::size_t index = script->TakeDue(nextScripted, nextTime); index < nextScripted; ++index) {
        context->Post([this, index] { Apply(script->Events()[index]); });
    }
}

void PlaySession::ApplyPilot() {
    for (Session::InputScript::Event& event : drive->Drive()) {
        context->Post([this, event = std::move(event)] { Apply(event); });
    }
}

void PlaySession::Frame(float frameTime) {
    const float played =
        options.frameTime ? static_cast<float>(*options.frameTime) : std::clamp(frameTime, 0.0f, maximumStep);
    if (drive) {
        // The player watches: his stick and clicks do nothing.
        pendingPresses.clear();
        ApplyPilot();
    } else if (script) {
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
        err << "thegame-play: warning: " << problem << "; the input is skipped\n";
    }
    if (options.record.empty()) {
        return true;
    }
    std::ofstream file(options.record, std::ios::binary | std::ios::trunc);
    file << recorder.Script().ToText();
    file.flush();
    if (!file) {
        err << "thegame-play: " << options.record << ": the recording cannot be written\n";
        return false;
    }
    return true;
}

}  // namespace TheGame::Play
