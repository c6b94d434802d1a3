#pragma once

// A row of the power upgrade table: the hero's damage and health and the outfit he wears.

#include <string>

#include "progress/Upgrades.h"

namespace TheGame::Configurations {

/// Power at one level. The four skins are mesh names of the mesh catalogue.
struct UpgradesLevel : Upgrades {
    int ModDamage = 0;
    int ModHealth = 0;
    std::string Skin;
    std::string SkinOutline;
    std::string SkinCloak;
    std::string SkinCloakOutline;
};

}  // namespace TheGame::Configurations
