#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The boss district's types that scene data can name: the boss's fight and his projectile.
void RegisterBossTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
