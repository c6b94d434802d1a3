#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The user-interface components that scene data can name.
void RegisterUITypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
