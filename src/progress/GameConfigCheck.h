#pragma once

// The configuration names other assets by name: the stage tile templates and the meshes of the
// hero's outfits. This checks, before a level is played, that every one of them is there, so that a
// typo is reported with the place it was written instead of showing up mid-game as a missing tile.

#include <string>
#include <vector>

#include "platform/data/JsonError.h"
#include "progress/GameConfig.h"

namespace Engine {
class MeshCatalogue;
class SceneManager;
}  // namespace Engine

namespace TheGame::Configurations {

class GameConfigCheck {
public:
    /// One fault for each stage whose Tile template cannot be loaded (with the template's own
    /// faults after it) and each non-empty mesh name of the power table that the catalogue lacks.
    /// `source` names the configuration file in the faults; the pointer names the member
    /// ("/LevelProgression/1/Tile", "/UpgradesLevel/3/SkinCloak").
    static std::vector<Engine::JsonError> Names(const GameConfig& config, const std::string& source,
                                                Engine::SceneManager& scenes, Engine::MeshCatalogue& meshes);
};

}  // namespace TheGame::Configurations
