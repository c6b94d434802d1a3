/*
 * Takes a level from an assets folder to loaded scenes in steps that hand their results on through
 * the context's services. ChooseLevel needs both the build list that LoadAssets reads and the
 * progress record that OpenProgress puts in place, and LoadLevel takes the Level that ChooseLevel
 * fills. A step stops at its first failing stage, after writing that stage's faults through Fail,
 * and what earlier stages did to the context is not undone.
 */
#include "session/LevelLoader.h"

#include <fmt/format.h>

#include <filesystem>

#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/DataDirectory.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/GameConfigCheck.h"
#include "progress/GameConfigLoader.h"

namespace TheGame::Session {

using Data::DataManager;

// Returns false whatever the line says, so that a step can report and give up in a single return
// statement.
bool LevelLoader::Fail(const std::string& line) {
    err << program << ": " << line << '\n';
    return false;
}

// An empty list gives false too, so callers test for errors before they call this.
bool LevelLoader::Fail(const std::vector<Engine::JsonError>& errors) {
    for (const Engine::JsonError& error : errors) {
        err << program << ": " << error.ToString() << '\n';
    }
    return false;
}

std::unique_ptr<Engine::Context> LevelLoader::MakeContext(std::uint32_t seed, const ExtraTypes& extra) {
    Engine::ProjectSettings settings;
    if (auto errors = Engine::ProjectSettings::Load(assets, settings); !errors.empty()) {
        Fail(errors);
        return nullptr;
    }
    // The context is constructed from the settings, so they have to be read first; a bad settings
    // file ends the step before any engine exists.
    auto context = std::make_unique<Engine::Context>(settings.ForEngine(seed));
    Engine::TypeRegistry& registry = context->Service<Engine::TypeRegistry>();
    RegisterGameTypes(registry);
    if (extra) {
        extra(registry);
    }
    return context;
}

bool LevelLoader::LoadAssets(Engine::Context& context) {
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    // LoadBuildList is given no path, so the root has to be set before it is called.
    scenes.SetAssetRoot(assets);
    if (auto errors = scenes.LoadBuildList(); !errors.empty()) {
        return Fail(errors);
    }
    const std::filesystem::path root = assets;
    Configurations::GameConfigLoader::SetAssetRoot(context, root);
    const std::filesystem::path config = configFile.empty()
                                             ? root / Configurations::GameConfigLoader::kAssetPath
                                             : std::filesystem::path(configFile);
    if (auto errors = Configurations::GameConfigLoader::LoadFile(context, config); !errors.empty()) {
        return Fail(errors);
    }
    // The meshes and templates the configuration names must be there before anything is played;
    // the window also colours units by the meshes they wear.
    Engine::MeshCatalogue& meshes = context.Service<Engine::MeshCatalogue>();
    if (auto errors = meshes.LoadFile(root / "meshes" / "catalogue.json"); !errors.empty()) {
        return Fail(errors);
    }
    // Scene files name meshes of the catalogue only (see TypeBuilder::NameOf).
    const std::filesystem::path catalogue = root / "meshes" / "catalogue.json";
    // The names come from the catalogue, so this has to follow its loading. It also has to come
    // before ChooseLevel, whose scene checks need the list of known mesh names.
    context.Service<Engine::TypeRegistry>().SetNames(
        "mesh", {meshes.Names(), fmt::format("the mesh catalogue ({})", catalogue.generic_string())});
    // This check comes last because it compares the configuration with both the build list and the
    // catalogue, which must be loaded by then.
    if (auto errors = Configurations::GameConfigCheck::Names(
            Configurations::GameConfigLoader::Config(context), config.generic_string(), scenes, meshes);
        !errors.empty()) {
        return Fail(errors);
    }
    return true;
}

bool LevelLoader::OpenProgress(Engine::Context& context, const std::string& dataDir, bool reset,
                               const std::string& startSave) {
    // A starting record is checked whole before the data directory is even looked at, so that a
    // broken one leaves the player's progress as it was.
    std::string startText;
    if (!startSave.empty()) {
        if (std::optional<Engine::FileError> error =
                Engine::FileSystem::Local().ReadFile(startSave, startText, kMaxStartSaveBytes)) {
            return Fail("--start-save: " + error->ToString());
        }
        const std::vector<std::string> problems = DataManager::Problems(context, startText);
        // Each problem gets its own line before the closing one, so a broken record shows its
        // faults in a single run.
        for (const std::string& problem : problems) {
            err << program << ": " << startSave << ": " << problem << '\n';
        }
        if (!problems.empty()) {
            return Fail("--start-save " + startSave + ": not a whole progress record; nothing was stored");
        }
    }
    const Engine::DataDirectory::Located directory = Engine::DataDirectory::Prepare(
        dataDir, Engine::DataDirectory::Environment::FromProcess(), Engine::FileSystem::Local());
    if (!directory.Ok()) {
        return Fail("unusable data directory: " + directory.error->ToString());
    }
    std::shared_ptr<Engine::PreferenceStore> store = Engine::PreferenceStore::Open(directory.path);
    // The refusal is looked at before the store is moved into DataManager, because `store` is
    // empty after that move.
    if (const std::optional<Engine::FileError>& refused = store->Refused()) {
        return Fail("unusable data directory: " + refused->ToString());
    }
    // Reset, Install and LoadWarnings are given only the context, so the store has to be in place
    // before any of them runs.
    DataManager::UseStore(context, std::move(store));
    if (reset) {
        if (std::optional<Engine::FileError> error = DataManager::Reset(context)) {
            return Fail("the fresh progress could not be stored: " + error->ToString());
        }
    }
    // This comes after the reset, so that with both options the starting record is what remains;
    // the other way round the reset would wipe it. The text installed is the one checked above,
    // not a second reading of the file, so a change to the file in between has no effect.
    if (!startSave.empty()) {
        if (std::optional<Engine::FileError> error = DataManager::Install(context, startText)) {
            return Fail("the progress of " + startSave + " could not be stored: " + error->ToString());
        }
    }
    // Warnings are written but do not fail the step.
    for (const std::string& warning : DataManager::LoadWarnings(context)) {
        err << program << ": warning: " << warning << '\n';
    }
    return true;
}

bool LevelLoader::ChooseLevel(Engine::Context& context, const std::string& sceneFile, Level& level,
                              std::optional<int> buildIndex) {
    const std::filesystem::path root = assets;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    if (buildIndex) {
        // Index 0 is the scene that stays loaded beside the levels, never a level of its own.
        if (*buildIndex < 1 || *buildIndex >= scenes.SceneCount()) {
            return Fail(scenes.SceneCount() > 1
                            ? fmt::format("--level {}: no level at that build index; {} lists levels 1 to {}",
                                          *buildIndex, (root / Engine::BuildList::kFileName).generic_string(),
                                          scenes.SceneCount() - 1)
                            : fmt::format("--level {}: {} lists no level", *buildIndex,
                                          (root / Engine::BuildList::kFileName).generic_string()));
        }
        // The win screen's next button goes on from the level played.
        DataManager::Current(context).currentLevel = *buildIndex;
    }
    // After --level this reads back the index just set, otherwise the saved one. With 4 scenes a
    // saved 7 becomes 1, and only in `level`: the record keeps its 7. With a single scene the
    // fallback 1 is itself outside the list, which is reported further down unless a scene file
    // was given.
    level.index = DataManager::Current(context).currentLevel;
    if (level.index <= 0 || level.index >= scenes.SceneCount()) {
        level.index = 1;
    }
    level.sceneFile = sceneFile;
    level.scenePath = sceneFile;
    if (level.scenePath.empty() && scenes.GetBuildList().Contains(level.index)) {
        level.scenePath = (root / scenes.GetBuildList().Path(level.index)).generic_string();
    }
    // Both scenes are checked before anything is printed or built, so that a bad one ends the run
    // with its faults alone.
    level.withBase = scenes.SceneCount() > 0 && (!sceneFile.empty() || level.index != 0);
    std::vector<Engine::JsonError> faults;
    if (level.withBase) {
        faults = scenes.CheckSceneFile(root / scenes.GetBuildList().Path(0));
    }
    std::vector<Engine::JsonError> levelFaults;
    if (!sceneFile.empty()) {
        // A scene file is opened by the path as given, while scenes of the build list are taken
        // relative to the assets folder.
        levelFaults = scenes.CheckSceneFile(sceneFile);
    } else if (scenes.GetBuildList().Contains(level.index)) {
        levelFaults = scenes.CheckSceneFile(root / scenes.GetBuildList().Path(level.index));
    } else {
        levelFaults.push_back(
            Engine::JsonError{(root / Engine::BuildList::kFileName).generic_string(), "",
                              fmt::format("no level scene at build index {}; the list holds {} scenes",
                                          level.index, scenes.SceneCount())});
    }
    // The faults of both scenes are joined, the base scene's first, so that one run reports them
    // together.
    faults.insert(faults.end(), levelFaults.begin(), levelFaults.end());
    if (!faults.empty()) {
        return Fail(faults);
    }
    return true;
}

bool LevelLoader::LoadLevel(Engine::Context& context, const Level& level) {
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    // The base scene has to go in first, as the single one, because the level is then added beside
    // it. If the level fails to load, the base scene stays loaded, so a context must not be played
    // after false.
    if (level.withBase) {
        if (auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single); !base.Ok()) {
            return Fail(base.errors);
        }
    }
    const Engine::SceneManager::LoadResult loaded =
        level.sceneFile.empty()
            ? scenes.LoadScene(level.index, Engine::LoadSceneMode::Additive, true)
            : scenes.LoadSceneFile(level.sceneFile, Engine::LoadSceneMode::Additive, true);
    if (!loaded.Ok()) {
        return Fail(loaded.errors);
    }
    return true;
}

}  // namespace TheGame::Session
