#pragma once

// Switches a character between animated and limp: the physics bodies on its skeleton follow the
// animation while it lives and fall under physics when it dies.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class RigidBody;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class UnitAnimation;

/// The skeleton's bodies are those on the `hips` node and on all its descendants that are shown when
/// OnInit runs. Nothing keeps count: every operation sets the kinematic flags outright.
class Ragdoll : public Component {
public:
    Ragdoll() = default;
    Ragdoll(Engine::Ref<Engine::RigidBody> hips, std::vector<Engine::Ref<Engine::RigidBody>> freezable)
        : hips(hips), freezable(std::move(freezable)) {}

    /// Go limp: every body to physics, the animation controller off.
    void Activate();
    /// Back to animated: every bone back in the pose it had at OnInit (the pose the animation holds;
    /// headless there is no other), every body kinematic, the animation controller on.
    void Deactivate();
    /// `freezable` and then the hips kinematic (a body carried on the hero's back).
    void FreezeRootBone();
    /// `freezable` and then the hips back to physics.
    void UnfreezeRootBone();
    /// Sets the hips node's local position, then its local rotation.
    void MoveRootBone(const glm::vec3& position, const glm::quat& rotation);

    /// The body on the skeleton's root bone; the carried stack attaches its node to the hero.
    const Engine::Ref<Engine::RigidBody>& Hips() const { return hips; }
    /// Every body of the skeleton, collected in OnInit, the hips first.
    const std::vector<Engine::Ref<Engine::RigidBody>>& Bodies() const { return rb; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    static void SetKinematic(const Engine::Ref<Engine::RigidBody>& body, bool kinematic);

    Engine::Ref<Engine::RigidBody> hips;
    std::vector<Engine::Ref<Engine::RigidBody>> freezable;
    std::vector<Engine::Ref<Engine::RigidBody>> rb;
    /// The local placement of each body's node in `rb` at OnInit.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Pose> restPose;
    UnitAnimation* animation = nullptr;  // a sibling: it lives exactly as long as this component
};

}  // namespace TheGame::Components
