#pragma once

// What kind of thing a unit is, for detectors to choose what they see. Scene data stores the kinds
// as ints 0 to 8; the numbers must never change.

namespace TheGame::Components {

enum class MaskType : int {
    Player = 0,
    Bot = 1,
    UI = 2,
    UnstackPoint = 3,
    Building = 4,
    UpgradePoint = 5,
    Skyscraper = 6,
    JumpPoint = 7,
    Spawn = 8,
};

}  // namespace TheGame::Components
