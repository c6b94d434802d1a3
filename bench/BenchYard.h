#pragma once

// The ground the game benchmarks play on: a context with the game's types, a save kept in memory,
// the repository's configuration and assets, and the default level's yard instanced.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchAssets.h"
#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"

namespace BenchYard {

/// A template the benchmark cannot run without; one that does not load stops it, naming why.
inline Engine::TemplateHandle Template(Engine::SceneManager& scenes, const char* path) {
    std::vector<Engine::JsonError> errors;
    Engine::TemplateHandle found = scenes.LoadTemplate(path, errors);
    if (!found) {
        throw std::runtime_error(std::string(path) + " cannot be loaded: " + errors.front().ToString());
    }
    return found;
}

/// Readies `context` as the header says and returns its scene manager, which loads the bandit.
inline Engine::SceneManager& Prepare(Engine::Context& context) {
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    TheGame::Data::DataManager::UseStore(context, Engine::PreferenceStore::InMemory());
    const std::filesystem::path assets =
        BenchAssets::Folder({"config/game_config.json", "templates/yard.json", "templates/bandit.json"});
    TheGame::Configurations::GameConfigLoader::SetAssetRoot(context, assets);
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets);
    context.Instantiate(*Template(scenes, "templates/yard.json"), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    return scenes;
}

}  // namespace BenchYard
