#pragma once

// The base of every upgrade table row: what reaching the row's level costs.

namespace TheGame::Configurations {

/// One row of an upgrade table. Row 0 is the level a new player starts at, so its price is never
/// shown; row i is reached by the i-th purchase.
struct Upgrades {
    int Price = 0;
};

}  // namespace TheGame::Configurations
