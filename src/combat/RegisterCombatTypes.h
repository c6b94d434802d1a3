#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The fighting half of the game that scene data can name: Health, Combat, AIMovement, Spawn and
/// AICivil.
void RegisterCombatTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
