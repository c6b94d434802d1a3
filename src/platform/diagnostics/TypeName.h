#pragma once

// A C++ type's own name for messages a person reads (load faults, the runner's lists and trace).

#include <string>
#include <typeindex>

namespace Engine {

/// The type's name without its namespaces: "TheGame::Messages::OpenBossRequest" gives
/// "OpenBossRequest". When the compiler's name cannot be made readable, it is returned as it is.
std::string ShortTypeName(std::type_index type);

}  // namespace Engine
