/*
 * Fills a single registry by handing it to each registration function in turn, the engine's first,
 * then the framework's, then the subsystems'. The functions share nothing else here, and no result
 * comes back from them.
 */
#include "game/RegisterGameTypes.h"

#include "boss/RegisterBossTypes.h"
#include "boss/RegisterClimbTypes.h"
#include "camera/RegisterCameraTypes.h"
#include "carry/RegisterCarryTypes.h"
#include "combat/RegisterCombatTypes.h"
#include "framework/RegisterFrameworkTypes.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/RegisterProgressTypes.h"
#include "ui/RegisterUITypes.h"
#include "units/RegisterUnitTypes.h"

namespace TheGame {

void RegisterGameTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterFrameworkTypes(registry);
    RegisterUnitTypes(registry);
    RegisterCameraTypes(registry);
    RegisterCombatTypes(registry);
    RegisterUITypes(registry);
    RegisterCarryTypes(registry);
    RegisterProgressTypes(registry);
    RegisterBossTypes(registry);
    // The boss directory supplies two registration functions, this one and the one before it, so
    // it takes two lines.
    RegisterClimbTypes(registry);
    // One line per subsystem, e.g. RegisterUnitTypes(registry); (src/units/RegisterUnitTypes.h).
}

}  // namespace TheGame
