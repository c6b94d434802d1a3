#pragma once

// What the scene and template targets share: an engine context with every type of the game, its
// progress in memory, and a copy of the project's assets folder to load from.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Context.h"
#include "platform/data/JsonError.h"
#include "platform/scenedata/SceneManager.h"

namespace Fuzz {

class SceneFuzzWorld {
public:
    SceneFuzzWorld();

    Engine::SceneManager& Scenes();
    /// Writes a file of the copied assets folder (replacing the project's own of that name).
    std::filesystem::path Write(const std::string& relative, std::string_view text);
    /// Every fault names the scene written or a file under the assets folder, on one line.
    void ExpectFaultsNameAssetFiles(const std::vector<Engine::JsonError>& errors);
    /// Plays a few frames of what was built.
    void Play();

    Engine::Context context;

private:
    std::filesystem::path assets;
    std::vector<std::filesystem::path> written;
};

}  // namespace Fuzz
