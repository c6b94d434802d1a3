#pragma once

// Moves and turns a unit through a physics body and keeps the unit's last known position and
// facing for others to read (the camera, the boss, the hook and jump triggers).
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Node;
class RigidBody;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class UnitAnimation;

/// In OnInit it adds a body to the view's node that slides only horizontally and turns only about
/// the vertical axis, and follows the saved speed level: a purchase changes the speed at once.
class Movement : public Component {
public:
    Movement() = default;

    /// The position as last known to movement: refreshed by MoveDirection, ReapplyPosition and
    /// SetPosition.
    const glm::vec3& CurrentPosition() const { return currentPosition; }
    /// The facing the turning blend starts from; all zero until the first turn.
    const glm::quat& CurrentRotation() const { return currentRotation; }

    /// Velocity ← direction × (speed × deltaTime), in world axes; the step length is part of the
    /// product, so the speed in world units per second is speed × step × deflection.
    void MoveDirection(const glm::vec3& localDirection, float deltaTime);
    /// Turns toward a horizontal direction in world axes, blending by speed × deltaTime; the body
    /// takes the new facing at the next physics step. The first turn after creation is immediate.
    void UpdateLookDirection(const glm::vec3& localDirection, float deltaTime);
    void StopNow();
    /// For callers that moved the node directly: CurrentPosition ← the node's world position.
    void ReapplyPosition();
    /// CurrentPosition ← pos at once; the body travels there during the next physics step and
    /// stops at whatever it runs into on the way (a unit knocked against a wall ends at the wall).
    /// Its height stays. Callers that move it a step at a time read where it really got to with
    /// ReapplyPosition.
    void SetPosition(const glm::vec3& pos);
    /// CurrentPosition ← pos at once; the body is put there at the next physics step, whatever
    /// stands between, at that height too (a revive brings the unit back where it started).
    void Teleport(const glm::vec3& pos);

    /// The speed factor of the saved speed level.
    float CurrentSpeed() const { return currentSpeed; }
    const Engine::Ref<Engine::RigidBody>& Body() const { return rigidbody; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    void ApplySpeed(int level);

    glm::vec3 currentPosition{0.0f};
    glm::quat currentRotation{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Ref<Engine::Node> viewTransform;
    UnitAnimation* animation = nullptr;  // a sibling: it lives exactly as long as this component
    Engine::Ref<Engine::RigidBody> rigidbody;
    float currentSpeed = 0.0f;
};

}  // namespace TheGame::Components
