#pragma once

// The small configuration tables the saved-record targets load records against, and the test that
// a stored level lies in its table.

#include <cstddef>

#include "progress/GameConfig.h"

namespace Fuzz {

/// Tables of different lengths, so that a level brought into the wrong table shows.
inline TheGame::Configurations::GameConfig RecordTables() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(3);
    config.UpgradesLevel.resize(4);
    config.UpgradesSpeed.resize(5);
    config.UpgradesStack.resize(2);
    config.UpgradesIncome.resize(6);
    return config;
}

inline bool InTable(int level, std::size_t rows) {
    return level >= 0 && static_cast<std::size_t>(level) < rows;
}

}  // namespace Fuzz
