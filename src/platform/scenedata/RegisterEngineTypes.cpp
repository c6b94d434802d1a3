#include "platform/scenedata/RegisterEngineTypes.h"

#include "platform/render/ParticleEffect.h"
#include "platform/scenedata/RegisterCharacterTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

namespace Engine {

void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Behaviour<Joystick>("Joystick");
    registry.Behaviour<Button>("Button").Property("interactable", &Button::Interactable,
                                                  &Button::SetInteractable);
    registry.Behaviour<ParticleEffect>("ParticleEffect");
    // Each engine subsystem adds its own registration here, one line each.
    RegisterCharacterTypes(registry);
}

}  // namespace Engine
