#include "play/PlaySession.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/DataDirectory.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "progress/DataManager.h"
#include "progress/GameConfigCheck.h"
#include "progress/GameConfigLoader.h"

namespace TheGame::Play {

namespace {

void Fail(std::ostream& err, const std::string& line) {
    err << "thegame-play: " << line << '\n';
}
void Fail(std::ostream& err, const std::vector<Engine::JsonError>& errors) {
    for (const Engine::JsonError& error : errors) {
        Fail(err, error.ToString());
    }
}

}  // namespace

PlaySession::PlaySession(const PlayOptions& options, float fixedStep)
    : options(options), recorder(fixedStep) {}

PlaySession::~PlaySession() = default;

std::unique_ptr<PlaySession> PlaySession::Open(const PlayOptions& options, std::ostream& err) {
    const std::filesystem::path assets = options.assets;
    Engine::ProjectSettings settings;
    if (auto errors = Engine::ProjectSettings::Load(assets, settings); !errors.empty()) {
        Fail(err, errors);
        return nullptr;
    }
    const Engine::EngineSettings engine = settings.ForEngine(options.seed);
    std::unique_ptr<PlaySession> session(new PlaySession(options, engine.fixedStep));
    session->maximumStep = engine.maximumStep;
    session->context = std::make_unique<Engine::Context>(engine);
    if (!session->Load(err)) {
        return nullptr;
    }
    return session;
}

bool PlaySession::Load(std::ostream& err) {
    const std::filesystem::path assets = options.assets;
    RegisterGameTypes(context->Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context->Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets);
    if (auto errors = scenes.LoadBuildList(); !errors.empty()) {
        Fail(err, errors);
        return false;
    }
    if (auto errors = Configurations::GameConfigLoader::LoadFile(assets / "config" / "game_config.json");
        !errors.empty()) {
        Fail(err, errors);
        return false;
    }
    // The window colours units by the meshes they wear; a catalogue it cannot read is a fault of the
    // assets like any other.
    if (auto errors =
            context->Service<Engine::MeshCatalogue>().LoadFile(assets / "meshes" / "catalogue.json");
        !errors.empty()) {
        Fail(err, errors);
        return false;
    }
    if (auto errors = Configurations::GameConfigCheck::Names(
            Configurations::GameConfigLoader::Config(*context),
            (assets / Configurations::GameConfigLoader::kAssetPath).generic_string(), scenes,
            context->Service<Engine::MeshCatalogue>());
        !errors.empty()) {
        Fail(err, errors);
        return false;
    }

    const Engine::DataDirectory::Located directory = Engine::DataDirectory::Prepare(
        options.dataDir, Engine::DataDirectory::Environment::FromProcess(), Engine::FileSystem::Local());
    if (!directory.Ok()) {
        Fail(err, "unusable data directory: " + directory.error->ToString());
        return false;
    }
    Data::DataManager::UseStore(Engine::PreferenceStore::Open(directory.path));
    for (const std::string& warning : Data::DataManager::LoadWarnings()) {
        Fail(err, "warning: " + warning);
    }

    // The level as the runner chooses it: the scene of --scene, or the one the saved progress names
    // (0 and indices outside the build list mean 1), beside the scene at build index 0.
    int level = Data::DataManager::Current().currentLevel;
    if (level <= 0 || level >= scenes.SceneCount()) {
        level = 1;
    }
    const bool withBase = scenes.SceneCount() > 0 && (!options.scene.empty() || level != 0);
    std::vector<Engine::JsonError> faults;
    if (withBase) {
        faults = scenes.CheckSceneFile(assets / scenes.GetBuildList().Path(0));
    }
    std::vector<Engine::JsonError> levelFaults;
    if (!options.scene.empty()) {
        levelFaults = scenes.CheckSceneFile(options.scene);
    } else if (scenes.GetBuildList().Contains(level)) {
        levelFaults = scenes.CheckSceneFile(assets / scenes.GetBuildList().Path(level));
    } else {
        levelFaults.push_back(
            Engine::JsonError{(assets / Engine::BuildList::kFileName).generic_string(), "",
                              fmt::format("no level scene at build index {}; the list holds {} scenes", level,
                                          scenes.SceneCount())});
    }
    faults.insert(faults.end(), levelFaults.begin(), levelFaults.end());
    if (!faults.empty()) {
        Fail(err, faults);
        return false;
    }
    // A recording that cannot be written is known before anyone plays.
    if (!options.record.empty()) {
        std::ofstream probe(options.record, std::ios::binary | std::ios::app);
        if (!probe) {
            Fail(err, fmt::format("{}: the recording cannot be written: {}", options.record,
                                  std::error_code(errno, std::generic_category()).message()));
            return false;
        }
    }
    if (withBase) {
        if (auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single); !base.Ok()) {
            Fail(err, base.errors);
            return false;
        }
    }
    const Engine::SceneManager::LoadResult loaded =
        options.scene.empty() ? scenes.LoadScene(level, Engine::LoadSceneMode::Additive, true)
                              : scenes.LoadSceneFile(options.scene, Engine::LoadSceneMode::Additive, true);
    if (!loaded.Ok()) {
        Fail(err, loaded.errors);
        return false;
    }
    context->AddFixedStepSystem([this](float) { ++fixedSteps; });
    return true;
}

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
        joystickPath.clear();
    }
    return pad;
}

void PlaySession::Press(std::string buttonNode) {
    pendingPresses.push_back(PendingPress{std::move(buttonNode), {}, false});
}

void PlaySession::Press(Engine::Button& button) {
    pendingPresses.push_back(
        PendingPress{IdPathOf(button.GetNode()), Engine::Ref<Engine::Button>(&button), true});
}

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

void PlaySession::Frame(float frameTime) {
    if (Engine::Joystick* pad = PlayerJoystick()) {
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
    context->Step(std::clamp(frameTime, 0.0f, maximumStep));
}

bool PlaySession::Finish(std::ostream& err) {
    if (options.record.empty()) {
        return true;
    }
    std::ofstream file(options.record, std::ios::binary | std::ios::trunc);
    file << recorder.Script().ToText();
    file.flush();
    if (!file) {
        Fail(err, fmt::format("{}: the recording cannot be written", options.record));
        return false;
    }
    return true;
}

}  // namespace TheGame::Play
