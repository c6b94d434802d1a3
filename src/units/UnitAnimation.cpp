/*
 * Passes movement, triggers, flags and the on/off switch to one animator. Each call fetches the
 * pointer from the reference and drops it on return, so no raw pointer is kept that could outlive
 * the controller.
 */
#include "units/UnitAnimation.h"

#include <string>

#include "platform/animation/Animator.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

const Engine::AnimatorParameter& UnitAnimation::MovementAxisX() {
    // Built on the first call and kept for the rest of the run, so callers may hold the reference
    // and static initialisation order does not matter.
    static const Engine::AnimatorParameter parameter("MovementAxisX");
    return parameter;
}

const Engine::AnimatorParameter& UnitAnimation::MovementAxisY() {
    static const Engine::AnimatorParameter parameter("MovementAxisY");
    return parameter;
}

// A ground direction lying in x and z has to be turned into x and y by the caller: (1, 0, -1)
// would send 1 and 0, losing the second axis.
void UnitAnimation::SetMovementDirection(const glm::vec3& direction) {
    if (Engine::Animator* controller = animator.Get()) {
        controller->SetFloat(MovementAxisX(), direction.x);
        controller->SetFloat(MovementAxisY(), direction.y);
    }
}

void UnitAnimation::SetTrigger(std::string_view name) {
    if (Engine::Animator* controller = animator.Get()) {
        controller->SetTrigger(name);
    }
}

void UnitAnimation::SetBool(std::string_view name, bool value) {
    if (Engine::Animator* controller = animator.Get()) {
        controller->SetBool(name, value);
    }
}

void UnitAnimation::Disable() {
    if (Engine::Animator* controller = animator.Get()) {
        controller->SetEnabled(false);
    }
}

void UnitAnimation::Enable() {
    if (Engine::Animator* controller = animator.Get()) {
        controller->SetEnabled(true);
    }
}

void UnitAnimation::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitAnimation>("UnitAnimation")
        .Field("animator", &UnitAnimation::animator)
        .Doc("The animator the unit's animations play on.")
        .Required();
}

}  // namespace TheGame::Components
