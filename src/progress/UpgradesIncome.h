#pragma once

// A row of the income upgrade table: the coins paid for each body delivered to the police.

#include "progress/Upgrades.h"

namespace TheGame::Configurations {

/// Income at one level: coins per unit unloaded at the police point.
struct UpgradesIncome : Upgrades {
    int ModIncome = 0;
};

}  // namespace TheGame::Configurations
