#pragma once

// A physics body on a scene node: units slide and turn through it, ragdoll bones fall with it.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "platform/physics/BodyConstraints.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

class PhysicsWorld;
struct PhysicsEntry;

/// A rigid body simulated by the context's PhysicsWorld. Its shape is made of the colliders on its
/// own node (a body without colliders moves but touches nothing). The body's position is its node's
/// origin; it turns about the middle of its colliders, its centre of mass, so a bone whose origin is
/// its joint hangs from it under its own weight. A node carries at most one body at a time; a second one
/// waits and takes over when the first is destroyed.
///
/// A dynamic body is moved by the simulation: after each fixed step the body writes its node's world
/// position and rotation. A kinematic body follows its node, which code or animation moves. A node of
/// either kind that code moves directly carries its body with it before the next step.
///
/// Settings take effect at the next step; velocities are read and written at once.
class RigidBody : public Behaviour {
public:
    /// The body's position and rotation: the node's world placement, which the body and its node
    /// share between steps.
    glm::vec3 Position() const;
    glm::quat Rotation() const;

    /// Linear velocity of the centre of mass in world units per second. Components along frozen
    /// position axes are dropped.
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    /// Angular velocity in radians per second about world axes.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);

    /// Asks the body to be at `position` (or turned to `rotation`) at the next physics step; until
    /// then Position() and Rotation() still give the old placement. A later request replaces an
    /// earlier one of the same step. A turn given this way is where the body ends that step: contacts
    /// do not spin it during the step, and any spin it had is dropped.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);
    /// Asks a dynamic body to travel to `position` during the next physics step, as if at the one
    /// speed that gets it there in that step: what it collides with on the way stops it, so a unit
    /// knocked against a wall ends at the wall instead of inside or beyond it. Axes its position is
    /// frozen on stay where they are. After the step the body has the velocity it had before. A
    /// kinematic body is placed there, as by MovePosition. A later request (of either kind) replaces
    /// an earlier one of the same step.
    void SlideTo(const glm::vec3& position);

    /// Asleep: at rest for a while, so the simulation leaves it alone until something touches it or
    /// code moves it (see PhysicsWorld::AwakeBodyCount). False while it is not simulated.
    bool IsSleeping() const;

    /// Kinematic: moved only by its node (animation or code), ignoring forces; pushes dynamic bodies.
    bool IsKinematic() const { return kinematic; }
    void SetKinematic(bool value);

    BodyConstraints Constraints() const { return constraints; }
    void SetConstraints(BodyConstraints value);

    /// Mass in kilograms; values of zero or below are taken as a very small mass.
    float Mass() const { return mass; }
    void SetMass(float value);
    /// Drag slows a moving body: every step its velocity is divided by (1 + step × drag).
    float Drag() const { return drag; }
    void SetDrag(float value);
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float value);
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool value);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    void SettingsChanged();

    PhysicsWorld* world = nullptr;  // the context's service; it outlives every node
    // What the world simulates for the node while this is the node's body (found without a look-up).
    PhysicsEntry* entry = nullptr;
    bool kinematic = false;
    BodyConstraints constraints = BodyConstraints::None;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Velocities given before the simulation has built the body.
    glm::vec3 pendingVelocity{0.0f};
    glm::vec3 pendingAngularVelocity{0.0f};
    std::optional<glm::vec3> movePosition;
    bool moveSlides = false;  // movePosition is travelled to, not jumped to
    std::optional<glm::quat> moveRotation;
};

}  // namespace Engine
