#pragma once

// The engine's own types that scene data can name: the joystick, and whatever each engine subsystem
// adds (one line each in RegisterEngineTypes).

namespace Engine {

class TypeRegistry;

void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace Engine
