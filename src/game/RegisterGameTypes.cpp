#include "game/RegisterGameTypes.h"

#include "framework/RegisterFrameworkTypes.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/RegisterUnitTypes.h"

namespace TheGame {

void RegisterGameTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterFrameworkTypes(registry);
    RegisterUnitTypes(registry);
    // One line per subsystem, e.g. RegisterUnitTypes(registry); (src/units/RegisterUnitTypes.h).
}

}  // namespace TheGame
