#pragma once

// The physics simulation of one engine context: bodies, static scenery, joints and line casts.
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "platform/physics/Collider.h"
#include "platform/physics/LineCastHit.h"

namespace Engine {

class BoneJoint;
class Context;
class RigidBody;

/// The one physics world of a context (`context.Service<PhysicsWorld>()`), made when the first
/// body, collider or joint appears. It steps once per fixed step, after every behaviour's fixed
/// step, by exactly the fixed step length, so a run never depends on the wall clock.
///
/// Each step: the bodies and colliders that changed are rebuilt; nodes of kinematic bodies and of
/// static colliders, and nodes that code moved, carry their bodies along; requested moves apply;
/// the simulation advances; dynamic bodies that are awake write their nodes' world placement
/// (parents before children). The step looks only at what changed or moved: a body's node is
/// looked at when its placement count changed (Node::PlacementVersion), every entry only when
/// something was shown, hidden, switched or destroyed. A contact pushes a body only along the axes its
/// position is free on: an overlap that only a frozen axis could resolve (a unit whose height is frozen, a
/// little into the ground) does not push or brake it.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Context& context);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    glm::vec3 Gravity() const;
    void SetGravity(const glm::vec3& gravity);

    /// Whether colliders of the two layers touch each other; all pairs do at first.
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

    /// Whether bodies of different skeletons touch each other on this layer; they do at first. A
    /// skeleton is a set of bodies joined by bone joints (a body without joints is one of its own);
    /// when this is off for a layer, two bodies of different skeletons whose colliders all lie on
    /// such layers pass through each other, while the bones of one skeleton still meet. Bodies once
    /// joined stay one skeleton for as long as they are simulated.
    bool SkeletonsCollide(int layer) const;
    void SetSkeletonsCollide(int layer, bool collide);

    /// The first collider on a layer of `mask` that the segment from `from` to `to` passes through,
    /// nearest to `from`. Sees the world as it is now: nodes moved since the last step are where
    /// they are now. A collider that the segment starts inside is not hit.
    std::optional<LineCastHit> LineCast(const glm::vec3& from, const glm::vec3& to,
                                        LayerMask mask = kAllLayers);

    /// Bodies and static shapes currently simulated (shown, with their shapes built).
    int SimulatedObjectCount();
    /// Simulated bodies that are awake. A body at rest sleeps after two seconds; it wakes when an
    /// awake body touches it, when code moves it, turns it or sets its velocity, or when the static
    /// scenery it lies on is moved or leaves the world. What it passes through (layers that do not
    /// collide, bones of another skeleton) does not wake it.
    int AwakeBodyCount();
    /// Joints in the solver: those with a bone that the simulation moves. A joint between two
    /// kinematic bones holds nothing and stays out.
    int SolvedJointCount();
    /// Pairs of objects whose bounds overlap, as the last step found them; pairs that can never
    /// push each other (both static or kinematic) are not among them.
    int PairCount() const;

private:
    friend class RigidBody;
    friend class Collider;
    friend class BoneJoint;
    struct Impl;

    void Step(float fixedStep);

    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void BodySettingsChanged(RigidBody& body);
    void BodyMoveRequested(RigidBody& body);
    bool BodySleeping(const RigidBody& body) const;
    glm::vec3 BodyVelocity(const RigidBody& body) const;
    void SetBodyVelocity(RigidBody& body, const glm::vec3& velocity);
    glm::vec3 BodyAngularVelocity(const RigidBody& body) const;
    void SetBodyAngularVelocity(RigidBody& body, const glm::vec3& velocity);

    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);

    void AddJoint(BoneJoint& joint);
    void RemoveJoint(BoneJoint& joint);
    void JointChanged(BoneJoint& joint);

    std::unique_ptr<Impl> impl;
};

}  // namespace Engine
