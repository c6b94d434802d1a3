#pragma once

// A row of the speed upgrade table: how fast every moving unit walks at this level.

#include "progress/Upgrades.h"

namespace TheGame::Configurations {

/// Speed at one level, for every Movement component.
struct UpgradesSpeed : Upgrades {
    float ModSpeed = 0.0f;
};

}  // namespace TheGame::Configurations
