/*
 * Tests a unit's kind against a detector's list and describes the kind to scene data.
 */
#include "units/Mask.h"

#include <algorithm>

#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

// A linear search of the list; an empty list matches no unit.
bool Mask::IsValid(const std::vector<MaskType>& types) const {
    return std::find(types.begin(), types.end(), mask) != types.end();
}

void Mask::Describe(Engine::TypeRegistry& registry) {
    // Names stand in MaskType's numeric order, Player 0 to Spawn 8.
    registry.EnumNames<MaskType>({"Player", "Bot", "UI", "UnstackPoint", "Building", "UpgradePoint",
                                  "Skyscraper", "JumpPoint", "Spawn"});
    registry.Component<Mask>("Mask")
        .Field("mask", &Mask::mask)
        .Doc("What kind of thing this unit is, which detectors look for.")
        .Range(0, 8);
}

}  // namespace TheGame::Components
