#pragma once

// The designer's tuning values of the whole game: where the level scenes begin, the stages of a
// level, base speeds and rates, and the four upgrade tables. There is one instance, read from the
// configuration asset and handed out by GameConfigLoader; every reader asks for it when it needs a
// value and nobody writes to it.

#include <vector>

#include "progress/LevelSpawnSetting.h"
#include "progress/UpgradesIncome.h"
#include "progress/UpgradesLevel.h"
#include "progress/UpgradesSpeed.h"
#include "progress/UpgradesStack.h"

namespace TheGame::Configurations {

/// The game configuration. Each upgrade table has at least one row and is indexed by the upgrade
/// level of the saved progress; its highest level is its row count - 1.
struct GameConfig {
    int DefaultSceneIndex = 1;
    std::vector<LevelSpawnSetting> LevelProgression;
    float DefaultCameraSpeed = 5.0f;
    float DefaultMoveSpeed = 5.0f;
    float DefaultAttackRate = 1.0f;
    int DefaultAttackPower = 1;
    std::vector<Configurations::UpgradesLevel> UpgradesLevel;
    std::vector<Configurations::UpgradesSpeed> UpgradesSpeed;
    std::vector<Configurations::UpgradesStack> UpgradesStack;
    std::vector<Configurations::UpgradesIncome> UpgradesIncome;
};

}  // namespace TheGame::Configurations
