#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The hero's ways up the skyscraper and back down that scene data can name: the hook, the
/// skyscraper trigger and the jump trigger.
void RegisterClimbTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
