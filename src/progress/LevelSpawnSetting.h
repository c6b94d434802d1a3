#pragma once

// One stage of a level: where its city tile goes, which tile it is, and how many deliveries open
// its boss.

#include <glm/vec2.hpp>
#include <string>

namespace TheGame::Configurations {

/// A stage. The tile is placed at world (Position.x, 0, Position.y) with no rotation.
struct LevelSpawnSetting {
    glm::vec2 Position{0.0f, 0.0f};
    /// Path, relative to the assets folder, of the stage tile's template (a view carrying a Tile component).
    std::string Tile;
    int EnemyGoal = 1;
};

}  // namespace TheGame::Configurations
