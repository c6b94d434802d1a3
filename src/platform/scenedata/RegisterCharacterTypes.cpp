#include "platform/scenedata/RegisterCharacterTypes.h"

#include "platform/animation/Animator.h"
#include "platform/animation/SpringBoneChain.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scenedata/TypeRegistry.h"

namespace Engine {

namespace {

/// A body's axis lock as one bool setting.
template <BodyConstraints Flag>
void Freeze(TypeBuilder<RigidBody>& builder, const char* name) {
    builder.Property(
        name, [](const RigidBody& body) { return HasConstraint(body.Constraints(), Flag); },
        [](RigidBody& body, bool frozen) {
            const auto bits = static_cast<std::uint32_t>(body.Constraints());
            const auto flag = static_cast<std::uint32_t>(Flag);
            body.SetConstraints(static_cast<BodyConstraints>(frozen ? bits | flag : bits & ~flag));
        });
}

template <typename T>
void ColliderBasics(TypeBuilder<T>& builder) {
    builder.Property("layer", &Collider::Layer, &Collider::SetLayer)
        .Range(0, kLayerCount - 1)
        .Property("center", &Collider::Center, &Collider::SetCenter);
}

}  // namespace

void RegisterCharacterTypes(TypeRegistry& registry) {
    auto body = registry.Behaviour<RigidBody>("RigidBody");
    body.Property("mass", &RigidBody::Mass, &RigidBody::SetMass)
        .Property("drag", &RigidBody::Drag, &RigidBody::SetDrag)
        .Property("angularDrag", &RigidBody::AngularDrag, &RigidBody::SetAngularDrag)
        .Property("useGravity", &RigidBody::UseGravity, &RigidBody::SetUseGravity)
        .Property("isKinematic", &RigidBody::IsKinematic, &RigidBody::SetKinematic);
    Freeze<BodyConstraints::FreezePositionX>(body, "freezePositionX");
    Freeze<BodyConstraints::FreezePositionY>(body, "freezePositionY");
    Freeze<BodyConstraints::FreezePositionZ>(body, "freezePositionZ");
    Freeze<BodyConstraints::FreezeRotationX>(body, "freezeRotationX");
    Freeze<BodyConstraints::FreezeRotationY>(body, "freezeRotationY");
    Freeze<BodyConstraints::FreezeRotationZ>(body, "freezeRotationZ");

    auto box = registry.Behaviour<BoxCollider>("BoxCollider");
    ColliderBasics(box);
    box.Property("size", &BoxCollider::Size, &BoxCollider::SetSize);

    auto sphere = registry.Behaviour<SphereCollider>("SphereCollider");
    ColliderBasics(sphere);
    sphere.Property("radius", &SphereCollider::Radius, &SphereCollider::SetRadius);

    auto capsule = registry.Behaviour<CapsuleCollider>("CapsuleCollider");
    ColliderBasics(capsule);
    capsule.Property("radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius)
        .Property("height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight)
        .Property("direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection)
        .Range(0, 2);

    registry.Behaviour<BoneJoint>("BoneJoint")
        .Property("connectedBody", &BoneJoint::ConnectedBody, &BoneJoint::SetConnectedBody)
        .Required()
        .Property("anchor", &BoneJoint::Anchor, &BoneJoint::SetAnchor)
        .Property("axis", &BoneJoint::Axis, &BoneJoint::SetAxis)
        .Property("swingLimit", &BoneJoint::SwingLimit, &BoneJoint::SetSwingLimit)
        .Range(0, 180)
        .Property("twistLimit", &BoneJoint::TwistLimit, &BoneJoint::SetTwistLimit)
        .Range(0, 180);

    registry.Struct<LayerPair>("LayerPair")
        .Field("a", &LayerPair::a)
        .Range(0, 31)
        .Field("b", &LayerPair::b)
        .Range(0, 31);
    registry.Behaviour<PhysicsSettings>("PhysicsSettings")
        .Field("gravity", &PhysicsSettings::gravity)
        .Field("ignoredLayerPairs", &PhysicsSettings::ignoredLayerPairs)
        .Field("skeletonsApartLayers", &PhysicsSettings::skeletonsApartLayers)
        .Range(0, 31);

    registry.Behaviour<Animator>("Animator").OnTrigger([](Animator& animator, const std::string& trigger) {
        animator.SetTrigger(trigger);
    });

    registry.Behaviour<SpringBoneChain>("SpringBoneChain")
        .Property("root", &SpringBoneChain::Root, &SpringBoneChain::SetRoot)
        .Property("exclusions", &SpringBoneChain::Exclusions, &SpringBoneChain::SetExclusions);

    registry.Behaviour<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .Property("mesh", &SkinnedMeshRenderer::SharedMesh, &SkinnedMeshRenderer::SetSharedMesh)
        .NameOf("mesh");
}

}  // namespace Engine
