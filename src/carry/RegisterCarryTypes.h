#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// Carrying and delivery that scene data can name.
void RegisterCarryTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
