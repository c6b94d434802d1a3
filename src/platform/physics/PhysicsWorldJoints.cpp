// The physics world's bone joints and skeletons (the rest of PhysicsWorld::Impl: PhysicsWorldImpl.h).

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

// Keeps Bullet's cone-twist constraints and the bodies' skeleton numbers in step with the bone
// joints. AddJoint, RemoveJoint and JointChanged register, detach and mark jointsDirty;
// UpdateJoints then drops the entries of dead joints and has UpdateJoint make or detach each
// remaining constraint. The frames kept in a JointEntry outlive its constraint, so a joint can be
// detached and made again with the same rest pose. JoinJointedSkeletons merges the skeletons of
// jointed bodies, and LeaveSkeleton takes a body out again. Changes that bear on parking set
// parkingDirty.
void PhysicsWorld::Impl::DetachConstraint(JointEntry& joint) {
    if (joint.constraint != nullptr) {
        world.removeConstraint(joint.constraint.get());
        joint.constraint.reset();
        parkingDirty = true;
        --joint.a->attachedJoints;
        --joint.b->attachedJoints;
    }
    joint.a = nullptr;
    joint.b = nullptr;
    jointsDirty = true;
}

// joint.a and joint.b are set only while a constraint exists, so a count of zero means no joint
// can match.
void PhysicsWorld::Impl::DetachJointsOf(const Entry& entry) {
    if (entry.attachedJoints == 0) {
        return;
    }
    for (auto& joint : joints) {
        if (joint->a == &entry || joint->b == &entry) {
            DetachConstraint(*joint);
        }
    }
}

void PhysicsWorld::Impl::UpdateJoints() {
    jointsDirty = false;
    for (auto& joint : joints) {
        // Dead joints are detached before their entries are erased: the world holds a plain
        // pointer to the constraint that the entry owns.
        if (!joint->joint.Alive()) {
            DetachConstraint(*joint);
        }
    }
    std::erase_if(joints, [this](const std::unique_ptr<JointEntry>& joint) {
        if (joint->joint.Alive()) {
            return false;
        }
        // RemoveJoint may have dropped the key already, so only a mapping that still leads to this
        // very entry is erased.
        if (auto it = jointsByKey.find(joint->key); it != jointsByKey.end() && it->second == joint.get()) {
            jointsByKey.erase(it);
        }
        return true;
    });
    for (auto& joint : joints) {
        UpdateJoint(*joint);
    }
    // Cleared again because DetachConstraint sets it during the passes above, which would cause a
    // needless second round.
    jointsDirty = false;
}

// Expects a live joint, which UpdateJoints ensures by erasing dead ones first.
void PhysicsWorld::Impl::UpdateJoint(JointEntry& joint) {
    BoneJoint* bone = joint.joint.Get();
    Entry* a = bone->IsActiveAndEnabled() ? FindEntry(bone->GetNode()) : nullptr;
    const RigidBody* other = bone->ConnectedBody().Get();
    Entry* b = other != nullptr ? FindEntry(other->GetNode()) : nullptr;
    const bool simulated = a != nullptr && b != nullptr && a != b && a->inWorld && b->inWorld &&
                           a->builtAsBody && b->builtAsBody && b->body.Get() == other;
    if (joint.constraint != nullptr &&
        (!simulated || joint.a != a || joint.b != b || (!a->IsDynamic() && !b->IsDynamic()))) {
        DetachConstraint(joint);
    }
    if (!simulated) {
        return;
    }
    // The frames below are read from the Bullet transforms, which for a parked body may lag behind
    // its node.
    Unpark(*a);
    Unpark(*b);
    if (!joint.framesKnown) {
        const Node& node = bone->GetNode();
        const glm::vec3 anchorWorld = glm::vec3(node.WorldMatrix() * glm::vec4(bone->Anchor(), 1.0f));
        const glm::quat frameRotation = node.Rotation() * TwistFrame(bone->Axis());
        const btTransform worldFrame(ToBt(frameRotation), ToBt(anchorWorld));
        // The inverse takes the world frame into the object's space, and FromCentre shifts it to
        // the node's. With a centre of (0,1,0), an anchor 0.5 above the middle is stored at
        // (0,1.5,0); rebuilt with a centre of (0,2,0), it becomes (0,-0.5,0) from the new middle,
        // the same point on the node.
        joint.frameA = FromCentre(*a) * a->rigid->getWorldTransform().inverse() * worldFrame;
        joint.frameB = FromCentre(*b) * b->rigid->getWorldTransform().inverse() * worldFrame;
        joint.framesKnown = true;
    }
    // Comes after the frames are taken, so two kinematic bones fix their rest pose now, not when
    // one turns dynamic.
    if (joint.constraint != nullptr || (!a->IsDynamic() && !b->IsDynamic())) {
        return;
    }
    // Both bones are in Bullet's world while the joint is solved.
    if (a->parked) {
        LeaveParking(*a);
    }
    if (b->parked) {
        LeaveParking(*b);
    }
    joint.constraint =
        std::make_unique<btConeTwistConstraint>(*a->rigid, *b->rigid, FromCentre(*a).inverse() * joint.frameA,
                                                FromCentre(*b).inverse() * joint.frameB);
    const float swing = glm::radians(bone->SwingLimit());
    joint.constraint->setLimit(swing, swing, glm::radians(bone->TwistLimit()));
    // The true stops the two jointed bodies from colliding with each other.
    world.addConstraint(joint.constraint.get(), true);
    parkingDirty = true;  // a parked bone held to a dynamic one is simulated again
    joint.a = a;
    joint.b = b;
    // A count above zero also keeps a kinematic bone from being parked by UpdateParking.
    ++a->attachedJoints;
    ++b->attachedJoints;
    a->rigid->activate(true);
    b->rigid->activate(true);
}

btTransform PhysicsWorld::Impl::FromCentre(const Entry& entry) {
    return btTransform(btQuaternion::getIdentity(), ToBt(entry.centre));
}

// The lower number is kept: joining 3 and 7 renumbers only the members of 7.
void PhysicsWorld::Impl::JoinSkeletons(Entry& a, Entry& b) {
    const int one = a.identity.skeleton;
    const int other = b.identity.skeleton;
    if (one == other) {
        return;
    }
    const int kept = std::min(one, other);
    const int gone = std::max(one, other);
    // A skeleton of one body is not listed: its only body is the one of the two named after it.
    const auto membersOf = [&](int skeleton) {
        // Moving the list out is fine, as the kept one is assigned anew below and the other
        // erased.
        if (auto it = skeletons.find(skeleton); it != skeletons.end()) {
            return std::move(it->second);
        }
        Entry* only = a.identity.skeleton == skeleton ? &a : &b;
        return std::vector<Entry*>{only};
    };
    std::vector<Entry*> keptMembers = membersOf(kept);
    const std::vector<Entry*> goneMembers = membersOf(gone);
    skeletons.erase(gone);
    const auto bySerial = [](const Entry* x, const Entry* y) { return x->serial < y->serial; };
    std::vector<Entry*> joined;
    joined.reserve(keptMembers.size() + goneMembers.size());
    // The merge relies on both lists being sorted by serial and keeps them so: 1, 5 and 2, 9 give
    // 1, 2, 5, 9.
    std::merge(keptMembers.begin(), keptMembers.end(), goneMembers.begin(), goneMembers.end(),
               std::back_inserter(joined), bySerial);
    skeletons[kept] = std::move(joined);
    // In creation order, as Bullet sees the objects.
    for (Entry* entry : goneMembers) {
        entry->identity.skeleton = kept;
        parkingDirty = true;
        if (entry->rigid != nullptr) {
            entry->identity.WriteTo(*entry->rigid);
            if (entry->inWorld && !entry->parked && skeletonsApart != 0) {
                // The broadphase turned away its pairs with the other skeleton: it looks again.
                world.refreshBroadphaseProxy(entry->rigid.get());
            }
        }
    }
}

// The bodies that stay keep their skeleton number, even if the body it was named after is the one
// leaving.
void PhysicsWorld::Impl::LeaveSkeleton(const Entry& entry) {
    auto it = skeletons.find(entry.identity.skeleton);
    if (it == skeletons.end()) {
        return;
    }
    std::erase(it->second, &entry);
    if (it->second.empty()) {
        skeletons.erase(it);
    }
}

// Runs over chains in any order: joints between 1 and 2, then 2 and 3, leave all three bodies in
// skeleton 1.
void PhysicsWorld::Impl::JoinJointedSkeletons() {
    for (const auto& joint : joints) {
        const BoneJoint* bone = joint->joint.Get();
        const RigidBody* other = bone != nullptr ? bone->ConnectedBody().Get() : nullptr;
        if (other == nullptr) {
            continue;
        }
        Entry* a = FindEntry(bone->GetNode());
        Entry* b = FindEntry(other->GetNode());
        if (a != nullptr && b != nullptr && a != b) {
            JoinSkeletons(*a, *b);
        }
    }
}

// The axis must not have zero length. For (0,1,0) the cosine is 0 and the cross product (0,0,1),
// giving a quarter turn about z.
glm::quat PhysicsWorld::Impl::TwistFrame(const glm::vec3& axis) {
    const glm::vec3 x(1, 0, 0);
    const glm::vec3 to = glm::normalize(axis);
    const float cosine = glm::dot(x, to);
    // Within about 0.8 degrees of x the cross product is too short to normalize reliably; near -x,
    // a half turn about y serves instead.
    if (cosine > 0.9999f) {
        return {1, 0, 0, 0};
    }
    if (cosine < -0.9999f) {
        return glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    }
    return glm::angleAxis(std::acos(cosine), glm::normalize(glm::cross(x, to)));
}

bool PhysicsWorld::SkeletonsCollide(int layer) const {
    if (layer < 0 || layer >= kLayerCount) {
        return false;
    }
    return (impl->skeletonsApart & LayerBit(layer)) == 0;
}

void PhysicsWorld::SetSkeletonsCollide(int layer, bool collide) {
    if (layer < 0 || layer >= kLayerCount || SkeletonsCollide(layer) == collide) {
        return;
    }
    // A set bit means apart, the opposite of collide. Flipping is right because the check above
    // returned if nothing would change.
    impl->skeletonsApart ^= LayerBit(layer);
    impl->layersChanged = true;  // every object leaves the world and comes back with its new pairs
}

// Flushes first so that pending joint changes are counted; joints between two kinematic bones have
// no constraint and are left out.
int PhysicsWorld::SolvedJointCount() {
    impl->Flush(false, 0.0f);
    return impl->world.getNumConstraints();
}

void PhysicsWorld::AddJoint(BoneJoint& joint) {
    auto entry = std::make_unique<Impl::JointEntry>();
    entry->joint = Ref<BoneJoint>(&joint);
    entry->key = Impl::KeyOf(joint);
    impl->jointsByKey.emplace(entry->key, entry.get());
    impl->joints.push_back(std::move(entry));
    impl->jointsDirty = true;
}

void PhysicsWorld::RemoveJoint(BoneJoint& joint) {
    if (auto it = impl->jointsByKey.find(Impl::KeyOf(joint)); it != impl->jointsByKey.end()) {
        impl->DetachConstraint(*it->second);
        impl->jointsByKey.erase(it);  // the entry itself leaves at the next update
    }
    impl->jointsDirty = true;
}

void PhysicsWorld::JointChanged(BoneJoint& joint) {
    if (auto it = impl->jointsByKey.find(Impl::KeyOf(joint)); it != impl->jointsByKey.end()) {
        impl->DetachConstraint(*it->second);
        // The anchor or axis may differ now, so the rest pose is taken afresh from where the
        // bodies stand at the next update that simulates both.
        it->second->framesKnown = false;
    }
    impl->jointsDirty = true;
}

}  // namespace Engine
