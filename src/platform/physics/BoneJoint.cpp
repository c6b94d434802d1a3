/*
 * Keeps a joint registered with the physics world from creation to destruction. Each setter stores
 * its value in a usable range and then reports through Changed, so the world hears of every edit.
 */
#include "platform/physics/BoneJoint.h"

#include <algorithm>

#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

void BoneJoint::OnCreate() {
    world = &GetContext().Service<PhysicsWorld>();
    world->AddJoint(*this);
}

void BoneJoint::OnDestroy() {
    if (world != nullptr) {
        world->RemoveJoint(*this);
    }
}

void BoneJoint::SetConnectedBody(Ref<RigidBody> body) {
    connectedBody = body;
    Changed();
}

void BoneJoint::SetAnchor(const glm::vec3& value) {
    anchor = value;
    Changed();
}

void BoneJoint::SetAxis(const glm::vec3& value) {
    // A zero vector has no direction and normalizing it would give NaN, so it falls back to +x.
    axis = glm::dot(value, value) > 0.0f ? glm::normalize(value) : glm::vec3(1, 0, 0);
    Changed();
}

void BoneJoint::SetSwingLimit(float degrees) {
    swingLimit = std::clamp(degrees, 0.0f, 180.0f);
    Changed();
}

void BoneJoint::SetTwistLimit(float degrees) {
    twistLimit = std::clamp(degrees, 0.0f, 180.0f);
    Changed();
}

void BoneJoint::Changed() {
    // Before OnCreate there is no world to tell; the value is just stored.
    if (world != nullptr) {
        world->JointChanged(*this);
    }
}

}  // namespace Engine
