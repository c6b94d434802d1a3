#include "platform/scenedata/RegisterEngineTypes.h"

#include "platform/navigation/RegisterNavigationTypes.h"
#include "platform/scenedata/RegisterCharacterTypes.h"
#include "platform/scenedata/RegisterScreenTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"

namespace Engine {

void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Behaviour<Joystick>("Joystick");
    // Each engine subsystem adds its own registration here, one line each.
    RegisterScreenTypes(registry);
    RegisterCharacterTypes(registry);
    RegisterNavigationTypes(registry);
}

}  // namespace Engine
