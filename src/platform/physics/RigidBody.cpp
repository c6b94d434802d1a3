/*
 * Keeps a body's settings and requested moves on the component and passes changes on to the
 * PhysicsWorld it joins in OnCreate. Before that the world pointer is null: velocities go to the
 * pending fields, while settings and move requests are stored without notifying anyone. Position()
 * and Rotation() read the node. Setters store their value before calling the world, so the world
 * finds the finished state on the body it is handed.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Node.h"

namespace Engine {

namespace {
constexpr float kSmallestMass = 1e-4f;

// The last three arguments are the flags to test, so one function serves both position and
// rotation axes. With only FreezePositionY set, (3, 5, 2) becomes (3, 0, 2).
glm::vec3 DropFrozen(const glm::vec3& velocity, BodyConstraints constraints, BodyConstraints x,
                     BodyConstraints y, BodyConstraints z) {
    return {HasConstraint(constraints, x) ? 0.0f : velocity.x,
            HasConstraint(constraints, y) ? 0.0f : velocity.y,
            HasConstraint(constraints, z) ? 0.0f : velocity.z};
}
}  // namespace

void RigidBody::OnCreate() {
    world = &GetContext().Service<PhysicsWorld>();
    world->AddBody(*this);
}

void RigidBody::OnDestroy() {
    if (world != nullptr) {
        world->RemoveBody(*this);
    }
}

glm::vec3 RigidBody::Position() const {
    return GetNode().Position();
}

glm::quat RigidBody::Rotation() const {
    return GetNode().Rotation();
}

glm::vec3 RigidBody::Velocity() const {
    return world != nullptr ? world->BodyVelocity(*this) : pendingVelocity;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
    // Filtered before the branch, so a pending velocity obeys the constraints just as one given to
    // the world does.
    const glm::vec3 kept = DropFrozen(velocity, constraints, BodyConstraints::FreezePositionX,
                                      BodyConstraints::FreezePositionY, BodyConstraints::FreezePositionZ);
    if (world != nullptr) {
        world->SetBodyVelocity(*this, kept);
    } else {
        pendingVelocity = kept;
    }
}

glm::vec3 RigidBody::AngularVelocity() const {
    return world != nullptr ? world->BodyAngularVelocity(*this) : pendingAngularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
    const glm::vec3 kept = DropFrozen(velocity, constraints, BodyConstraints::FreezeRotationX,
                                      BodyConstraints::FreezeRotationY, BodyConstraints::FreezeRotationZ);
    if (world != nullptr) {
        world->SetBodyAngularVelocity(*this, kept);
    } else {
        pendingAngularVelocity = kept;
    }
}

bool RigidBody::IsSleeping() const {
    return world != nullptr && world->BodySleeping(*this);
}

void RigidBody::MovePosition(const glm::vec3& position) {
    movePosition = position;
    // MovePosition and SlideTo share one target field; without this reset an earlier SlideTo would
    // turn the jump into a slide.
    moveSlides = false;
    if (world != nullptr) {
        world->BodyMoveRequested(*this);
    }
}

void RigidBody::SlideTo(const glm::vec3& position) {
    movePosition = position;
    moveSlides = true;
    if (world != nullptr) {
        world->BodyMoveRequested(*this);
    }
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
    // Only a unit quaternion is a pure rotation. The position target is left alone, so a move and
    // a turn can be pending together.
    moveRotation = glm::normalize(rotation);
    if (world != nullptr) {
        world->BodyMoveRequested(*this);
    }
}

void RigidBody::SetKinematic(bool value) {
    if (kinematic != value) {
        kinematic = value;
        SettingsChanged();
    }
}

void RigidBody::SetConstraints(BodyConstraints value) {
    if (constraints != value) {
        // Must be stored before the velocities are written back: both velocity setters filter with
        // this field, which is what removes the newly frozen components.
        constraints = value;
        // A frozen axis stops at once, as it would have if it had been frozen all along.
        SetVelocity(Velocity());
        SetAngularVelocity(AngularVelocity());
        SettingsChanged();
    }
}

void RigidBody::SetMass(float value) {
    // The floor keeps the mass above zero: 0 and -5 both become 1e-4. Unlike the flag setters,
    // this notifies the world even when the mass is unchanged.
    mass = std::max(value, kSmallestMass);
    SettingsChanged();
}

void RigidBody::SetDrag(float value) {
    // A negative drag would make the divisor 1 + step × drag smaller than 1 and speed the body up.
    drag = std::max(value, 0.0f);
}

void RigidBody::SetAngularDrag(float value) {
    angularDrag = std::max(value, 0.0f);
}

void RigidBody::SetUseGravity(bool value) {
    if (useGravity != value) {
        useGravity = value;
        SettingsChanged();
    }
}

void RigidBody::SettingsChanged() {
    if (world != nullptr) {
        world->BodySettingsChanged(*this);
    }
}

}  // namespace Engine
