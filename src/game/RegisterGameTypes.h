#pragma once

// The one list of everything scene data can name: the engine's types, the framework's, and each
// subsystem's. A subsystem with scene types adds one line to RegisterGameTypes.

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

void RegisterGameTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
