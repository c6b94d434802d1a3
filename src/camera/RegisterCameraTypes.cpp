/*
 * Passes one registry to each camera type's Describe; LookWorldUp is in the global namespace,
 * unlike the other three.
 */
#include "camera/RegisterCameraTypes.h"

#include "camera/CameraTarget.h"
#include "camera/CameraZoom.h"
#include "camera/LookWorldUp.h"
#include "camera/ObstacleHider.h"

namespace TheGame {

void RegisterCameraTypes(Engine::TypeRegistry& registry) {
    Components::CameraTarget::Describe(registry);
    CameraZoom::Describe(registry);
    Components::ObstacleHider::Describe(registry);
    LookWorldUp::Describe(registry);
}

}  // namespace TheGame
