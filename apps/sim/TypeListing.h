#pragma once

// thegame-sim --list-types: every type scene files can name, with its settings and their defaults.

#include <ostream>

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Sim {

/// Writes each registered type (behaviour, component or struct), its fields with their kinds, counts,
/// requirements and defaults, and the types it needs beside it.
void ListTypes(const Engine::TypeRegistry& registry, std::ostream& out);

}  // namespace TheGame::Sim
