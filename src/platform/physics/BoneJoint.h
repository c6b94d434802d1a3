#pragma once

// A joint between two bones of a ragdoll: a shoulder, a knee, the neck.
#include <glm/glm.hpp>

#include "platform/physics/RigidBody.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

class PhysicsWorld;

/// Ties the RigidBody on its own node to a connected body (usually the parent bone's) at an anchor
/// point, letting it swing in a cone about the joint's axis and twist about it within limits. Both
/// bodies are placed as they are when the joint is first simulated. Two bodies joined this way do
/// not collide with each other.
class BoneJoint : public Behaviour {
public:
    const Ref<RigidBody>& ConnectedBody() const { return connectedBody; }
    void SetConnectedBody(Ref<RigidBody> body);
    /// The joint's point, in this node's local frame.
    const glm::vec3& Anchor() const { return anchor; }
    void SetAnchor(const glm::vec3& value);
    /// The twist axis, in this node's local frame; a zero axis is taken as +x.
    const glm::vec3& Axis() const { return axis; }
    void SetAxis(const glm::vec3& value);
    /// Half angle of the swing cone, in degrees (0..180).
    float SwingLimit() const { return swingLimit; }
    void SetSwingLimit(float degrees);
    /// Largest twist either way, in degrees (0..180).
    float TwistLimit() const { return twistLimit; }
    void SetTwistLimit(float degrees);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    void Changed();

    PhysicsWorld* world = nullptr;  // the context's service; it outlives every node
    Ref<RigidBody> connectedBody;
    glm::vec3 anchor{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float swingLimit = 45.0f;
    float twistLimit = 30.0f;
};

}  // namespace Engine
