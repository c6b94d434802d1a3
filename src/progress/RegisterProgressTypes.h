#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// Levels, stage tiles and level triggers that scene data can name: Level, Tile, FailTrigger,
/// WinTrigger and Tutorial.
void RegisterProgressTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
