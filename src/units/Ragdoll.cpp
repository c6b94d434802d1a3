/*
 * Gathers the physics bodies under the hips once, in OnInit, with the local pose of each node, and
 * then switches them between kinematic and simulated. Activate and Deactivate work on that
 * gathered list and the sibling animation, while the freeze pair works on the configured bones and
 * the hips alone.
 */
#include "units/Ragdoll.h"

#include "framework/Model.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/UnitAnimation.h"

namespace TheGame::Components {

namespace {

/// Depth first, parents before children; hidden nodes and everything under them are left out.
void CollectBodies(const Engine::Node& node, std::vector<Engine::Ref<Engine::RigidBody>>& out) {
    // A node hidden now never enters the list, so Activate and Deactivate leave its body alone
    // even if it is shown later.
    if (!node.ActiveInHierarchy()) {
        return;
    }
    for (Engine::Behaviour* behaviour : node.Behaviours()) {
        if (auto* body = dynamic_cast<Engine::RigidBody*>(behaviour)) {
            out.emplace_back(body);
        }
    }
    for (const Engine::Node* child : node.Children()) {
        CollectBodies(*child, out);
    }
}

}  // namespace

void Ragdoll::OnInit() {
    rb.clear();
    if (const Engine::RigidBody* root = hips.Get()) {
        CollectBodies(root->GetNode(), rb);
    }
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(animation);
    }
    // Filled in step with rb: restPose[i] belongs to rb[i], and Deactivate relies on the shared
    // index.
    restPose.clear();
    for (const auto& body : rb) {
        const Engine::Node& node = body->GetNode();
        restPose.push_back({node.LocalPosition(), node.LocalRotation()});
        SetKinematic(body, true);
    }
}

void Ragdoll::SetKinematic(const Engine::Ref<Engine::RigidBody>& body, bool kinematic) {
    if (Engine::RigidBody* b = body.Get()) {
        b->SetKinematic(kinematic);
    }
}

void Ragdoll::Activate() {
    for (const auto& body : rb) {
        SetKinematic(body, false);
    }
    if (animation != nullptr) {
        animation->Disable();
    }
}

void Ragdoll::Deactivate() {
    // A body that is gone is skipped but keeps its slot, so the later poses still match their
    // bodies.
    for (std::size_t i = 0; i < rb.size(); ++i) {
        if (Engine::RigidBody* body = rb[i].Get()) {
            body->GetNode().SetLocalPosition(restPose[i].position);
            body->GetNode().SetLocalRotation(restPose[i].rotation);
        }
        SetKinematic(rb[i], true);
    }
    if (animation != nullptr) {
        animation->Enable();
    }
}

// Freezing leaves the animation and the stored poses untouched, and repeating it changes nothing,
// since the flags are set outright.
void Ragdoll::FreezeRootBone() {
    for (const auto& body : freezable) {
        SetKinematic(body, true);
    }
    SetKinematic(hips, true);
}

void Ragdoll::UnfreezeRootBone() {
    for (const auto& body : freezable) {
        SetKinematic(body, false);
    }
    SetKinematic(hips, false);
}

// Both values are relative to the parent node, so where the hips end up depends on what they are
// attached to at the call.
void Ragdoll::MoveRootBone(const glm::vec3& position, const glm::quat& rotation) {
    if (Engine::RigidBody* root = hips.Get()) {
        root->GetNode().SetLocalPosition(position);
        root->GetNode().SetLocalRotation(rotation);
    }
}

void Ragdoll::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Ragdoll>("Ragdoll")
        .Field("hips", &Ragdoll::hips)
        .Doc("The body the ragdoll hangs from, carried on a back or thrown to the police.")
        .Required()
        .Field("freezable", &Ragdoll::freezable)
        .Doc("Bones held still while the unit is carried.");
}

}  // namespace TheGame::Components
