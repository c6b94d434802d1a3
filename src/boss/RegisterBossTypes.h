#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The boss district's types that scene data can name.
void RegisterBossTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
