#pragma once

// Scene files of the game's own types, loaded into a test's context from an assets folder of the
// test's own (a temporary directory), with the shipped files the scene instances copied in.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"
#include "support/ShippedAssets.h"

namespace TestSupport {

/// The text of a file of the shipped assets folder (empty when it is not there).
inline std::string ReadShipped(const std::string& relative) {
    std::ifstream in(kAssets / relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameSceneData {
public:
    /// Registers every type of the game in the context and roots its scenes in `assets`.
    explicit GameSceneData(Engine::Context& context) : scenes(context.Service<Engine::SceneManager>()) {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        scenes.SetAssetRoot(assets.Root());
    }

    /// Copies files of the shipped assets (templates/bandit.json ...) to the same place in `assets`.
    void Ship(std::initializer_list<const char*> relative) {
        for (const char* file : relative) {
            assets.Write(file, ReadShipped(file));
        }
    }

    /// Writes the text as scene.json and loads it alone.
    Engine::SceneManager::LoadResult Load(const std::string& text) {
        return scenes.LoadSceneFile(assets.Write("scene.json", text), Engine::LoadSceneMode::Single);
    }

    SceneAssets assets;
    Engine::SceneManager& scenes;
};

}  // namespace TestSupport
