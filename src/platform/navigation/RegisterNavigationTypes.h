#pragma once

// The navigation types that scene data can name: the surface and the agent.

namespace Engine {

class TypeRegistry;

void RegisterNavigationTypes(TypeRegistry& registry);

}  // namespace Engine
