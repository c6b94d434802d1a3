#pragma once

// A row of the stack upgrade table: how many beaten bodies the hero can carry at this level.

#include "progress/Upgrades.h"

namespace TheGame::Configurations {

/// Stack capacity at one level.
struct UpgradesStack : Upgrades {
    int ModStack = 0;
};

}  // namespace TheGame::Configurations
