#pragma once

// The entity framework's types that scene data names: the two views with their component arrays,
// and the two controllers.

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

void RegisterFrameworkTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
