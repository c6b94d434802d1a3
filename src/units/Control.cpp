#include "units/Control.h"

#include <glm/geometric.hpp>

#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "units/Movement.h"

namespace TheGame::Components {

namespace {
// Below this deflection the stick moves the unit but does not turn it.
constexpr float kTurnThreshold = 0.1f;
}  // namespace

void Control::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(movement);
    }
}

void Control::OnFixedUpdate(float deltaTime) {
    if (movement == nullptr) {
        return;
    }
    if (!BlockPosition.Held()) {
        // A joystick that is gone reads as a released stick.
        const Engine::Joystick* stick = joystick.Get();
        direction.x = stick != nullptr ? stick->Horizontal() : 0.0f;
        direction.z = stick != nullptr ? stick->Vertical() : 0.0f;
        movement->MoveDirection(direction, deltaTime);
    }
    if (glm::length(direction) < kTurnThreshold || BlockRotation.Held()) {
        return;
    }
    movement->UpdateLookDirection(direction, deltaTime);
}

void Control::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Control>("Control")
        .Field("joystick", &Control::joystick)
        .Doc("The on-screen joystick that steers this unit (the hero).")
        .Required();
}

}  // namespace TheGame::Components
