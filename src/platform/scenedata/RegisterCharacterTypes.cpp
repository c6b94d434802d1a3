/*
 * Makes physics, animation and skinned-mesh classes known to the type registry, so that scene data
 * can name them and set them up. `registry.Behaviour` returns a builder; Property and Field pair a
 * setting's name with a getter and setter or with a data member, and calls such as Doc, Range or
 * Required apply to the setting added just before them. Two helpers, Freeze and ColliderBasics,
 * add settings that would otherwise be written out several times. The code keeps no state of its
 * own: what it records goes into the registry passed in.
 */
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
TypeBuilder<RigidBody>& Freeze(TypeBuilder<RigidBody>& builder, const char* name) {
    // `Flag` is a template argument, so neither lambda captures anything and each axis gets its
    // own getter and setter.
    return builder.Property(
        name, [](const RigidBody& body) { return HasConstraint(body.Constraints(), Flag); },
        [](RigidBody& body, bool frozen) {
            // Changes this flag alone and writes the rest of the mask back, so the six freeze
            // settings of one body add up in whatever order they are assigned. With bits 0101 and
            // flag 0010, true gives 0111, and false then gives 0101 again.
            const auto bits = static_cast<std::uint32_t>(body.Constraints());
            const auto flag = static_cast<std::uint32_t>(Flag);
            body.SetConstraints(static_cast<BodyConstraints>(frozen ? bits | flag : bits & ~flag));
        });
}

// `T` must derive from Collider, since the accessors are the base class's. Layers count from zero,
// hence the bound `kLayerCount - 1`; the doc text spells that bound out as 31, so change both
// together.
template <typename T>
void ColliderBasics(TypeBuilder<T>& builder) {
    builder.Property("layer", &Collider::Layer, &Collider::SetLayer)
        .Doc("Physics layer, 0 to 31 (0 is the scenery the navigation is built from).")
        .Range(0, kLayerCount - 1)
        .Property("center", &Collider::Center, &Collider::SetCenter)
        .Doc("The shape's centre in the node's own frame.");
}

}  // namespace

// The quoted names are what scene files contain: renaming one breaks the files that use it, while
// the C++ accessor behind it can be renamed freely.
void RegisterCharacterTypes(TypeRegistry& registry) {
    // Held in a variable because Freeze takes the builder by non-const reference, which cannot
    // bind to a temporary.
    auto body = registry.Behaviour<RigidBody>("RigidBody");
    body.Property("mass", &RigidBody::Mass, &RigidBody::SetMass)
        .Doc("Mass in kilograms.")
        .Property("drag", &RigidBody::Drag, &RigidBody::SetDrag)
        .Doc("How fast motion dies away by itself.")
        .Property("angularDrag", &RigidBody::AngularDrag, &RigidBody::SetAngularDrag)
        .Doc("How fast turning dies away by itself.")
        .Property("useGravity", &RigidBody::UseGravity, &RigidBody::SetUseGravity)
        .Doc("Whether gravity pulls the body.")
        .Property("isKinematic", &RigidBody::IsKinematic, &RigidBody::SetKinematic)
        .Doc("Moved by code only, never by forces or hits.");
    // Freeze returns the builder, so the Doc chained here describes the freeze setting it has just
    // added.
    Freeze<BodyConstraints::FreezePositionX>(body, "freezePositionX")
        .Doc("Physics never moves the body along x.");
    Freeze<BodyConstraints::FreezePositionY>(body, "freezePositionY")
        .Doc("Physics never moves the body along y.");
    Freeze<BodyConstraints::FreezePositionZ>(body, "freezePositionZ")
        .Doc("Physics never moves the body along z.");
    Freeze<BodyConstraints::FreezeRotationX>(body, "freezeRotationX")
        .Doc("Physics never turns the body about x.");
    Freeze<BodyConstraints::FreezeRotationY>(body, "freezeRotationY")
        .Doc("Physics never turns the body about y.");
    Freeze<BodyConstraints::FreezeRotationZ>(body, "freezeRotationZ")
        .Doc("Physics never turns the body about z.");

    auto box = registry.Behaviour<BoxCollider>("BoxCollider");
    ColliderBasics(box);
    box.Property("size", &BoxCollider::Size, &BoxCollider::SetSize)
        .Doc("The box's full size along x, y and z.");

    auto sphere = registry.Behaviour<SphereCollider>("SphereCollider");
    ColliderBasics(sphere);
    sphere.Property("radius", &SphereCollider::Radius, &SphereCollider::SetRadius)
        .Doc("The sphere's radius.");

    // These three names belong with the `Range(0, 2)` on `direction` below; another axis would
    // need both extended.
    registry.EnumNames<CapsuleCollider::Axis>({"X", "Y", "Z"});
    auto capsule = registry.Behaviour<CapsuleCollider>("CapsuleCollider");
    ColliderBasics(capsule);
    capsule.Property("radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius)
        .Doc("The capsule's radius.")
        .Property("height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight)
        .Doc("The capsule's full height, end caps included.")
        .Property("direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection)
        .Doc("The axis the capsule stands along.")
        .Range(0, 2);

    // Required belongs to `connectedBody` alone, the setting before it; the anchor, axis and
    // limits may be left out.
    registry.Behaviour<BoneJoint>("BoneJoint")
        .Property("connectedBody", &BoneJoint::ConnectedBody, &BoneJoint::SetConnectedBody)
        .Doc("The bone's parent body, which this joint hangs from.")
        .Required()
        .Property("anchor", &BoneJoint::Anchor, &BoneJoint::SetAnchor)
        .Doc("Where the joint is, in the bone's own frame.")
        .Property("axis", &BoneJoint::Axis, &BoneJoint::SetAxis)
        .Doc("The twist axis, in the bone's own frame.")
        .Property("swingLimit", &BoneJoint::SwingLimit, &BoneJoint::SetSwingLimit)
        .Doc("How far the bone swings off the axis, in degrees.")
        .Range(0, 180)
        .Property("twistLimit", &BoneJoint::TwistLimit, &BoneJoint::SetTwistLimit)
        .Doc("How far the bone twists about the axis, in degrees.")
        .Range(0, 180);

    // Describes the struct that the `ignoredLayerPairs` list of PhysicsSettings below is made of.
    registry.Struct<LayerPair>("LayerPair")
        .Field("a", &LayerPair::a)
        .Doc("One layer of the pair.")
        .Range(0, 31)
        .Field("b", &LayerPair::b)
        .Doc("The other layer of the pair.")
        .Range(0, 31);
    // Fields are bound to data members, so no setter runs when a value is assigned. The closing
    // Range bounds the layer numbers in `skeletonsApartLayers`.
    registry.Behaviour<PhysicsSettings>("PhysicsSettings")
        .Field("gravity", &PhysicsSettings::gravity)
        .Doc("Gravity in metres a second squared.")
        .Field("ignoredLayerPairs", &PhysicsSettings::ignoredLayerPairs)
        .Doc("Pairs of layers whose colliders pass through each other.")
        .Field("skeletonsApartLayers", &PhysicsSettings::skeletonsApartLayers)
        .Doc("Layers whose ragdoll bones pass through other ragdolls' bones.")
        .Range(0, 31);

    // Has no settings, only a way to be triggered: a FireTrigger action in scene data carries its
    // type's trigger function and the trigger's name, and this lambda passes that name to the
    // animator.
    registry.Behaviour<Animator>("Animator").OnTrigger([](Animator& animator, const std::string& trigger) {
        animator.SetTrigger(trigger);
    });

    registry.Behaviour<SpringBoneChain>("SpringBoneChain")
        .Property("root", &SpringBoneChain::Root, &SpringBoneChain::SetRoot)
        .Doc("The first bone of the springy chain (a cloak, a tail).")
        .Property("exclusions", &SpringBoneChain::Exclusions, &SpringBoneChain::SetExclusions)
        .Doc("Bones below the root that stay stiff.");

    // The kind given to NameOf is the one MeshRenderer's `mesh` setting uses too, so both take
    // their names from the same catalogue.
    registry.Behaviour<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .Property("mesh", &SkinnedMeshRenderer::SharedMesh, &SkinnedMeshRenderer::SetSharedMesh)
        .Doc("The mesh worn, by its name in the mesh catalogue (assets/meshes/catalogue.json).")
        .NameOf("mesh");
}

}  // namespace Engine
