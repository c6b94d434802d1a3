#pragma once

// Registers the unit mechanics' components with scene data.

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// Movement, Control, UnitAnimation, Mask, Target, UnitDetector, Ragdoll and UnitSkinChanger.
void RegisterUnitTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
