// The physics world's kinematic bodies that no dynamic body could touch, kept out of Bullet's world until
// one could, and brought up to date only when something looks at them (the rest of PhysicsWorld::Impl:
// PhysicsWorldImpl.h).

#include <algorithm>
#include <cstdint>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

void PhysicsWorld::Impl::UpdateParking() {
    if (!parkingDirty) {
        return;
    }
    parkingDirty = false;
    // The dynamic bodies by what the pair filter reads of them: their filter's group
    // and mask, whether they pass through other skeletons and, for those that do, their skeleton.
    // A world holds many bodies but few kinds, so a kinematic body is weighed against each kind
    // instead of each body.
    dynamicKinds.clear();
    bool anyWithoutProxy = false;
    bool anyDynamic = false;
    for (const auto& entry : entries) {
        if (!entry->inWorld || !entry->IsDynamic()) {
            continue;
        }
        anyDynamic = true;
        const btBroadphaseProxy* proxy = entry->rigid->getBroadphaseHandle();
        if (proxy == nullptr) {
            anyWithoutProxy = true;
            continue;
        }
        const bool apart = entry->rigid->getUserIndex3() == 1;
        const auto same = [&](const DynamicKind& kind) {
            return kind.group == proxy->m_collisionFilterGroup && kind.mask == proxy->m_collisionFilterMask &&
                   kind.apart == apart;
        };
        auto kind = std::find_if(dynamicKinds.begin(), dynamicKinds.end(), same);
        if (kind == dynamicKinds.end()) {
            kind = dynamicKinds.insert(
                dynamicKinds.end(), {proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask, apart, {}});
        }
        if (apart) {
            kind->skeletons.insert(entry->rigid->getUserIndex2());
        }
    }
    for (const auto& owned : entries) {
        Entry& entry = *owned;
        if (!entry.inWorld || !entry.builtAsBody || entry.IsDynamic()) {
            continue;
        }
        const bool parkable = entry.attachedJoints == 0 && !CouldPairAny(entry, anyDynamic, anyWithoutProxy);
        if (parkable && !entry.parked) {
            // Nothing dynamic could touch it, so it has no pairs and holds nothing up.
            world.removeRigidBody(entry.rigid.get());
            entry.parked = true;
            entry.parkedMoved = false;
            entry.parkedSeen = entry.syncedPlacement;  // a move after its sync is still seen
            entry.parkedPlacement = entry.nodeObject->WorldMatrix();
            entry.parkedClock = stepsDone;
        } else if (!parkable && entry.parked) {
            LeaveParking(entry);
        }
    }
}

bool PhysicsWorld::Impl::CouldPairAny(const Entry& kinematic, bool anyDynamic, bool anyWithoutProxy) const {
    if (!anyDynamic) {
        return false;
    }
    if (anyWithoutProxy) {
        return true;
    }
    const bool apart = kinematic.rigid->getUserIndex3() == 1;
    for (const DynamicKind& kind : dynamicKinds) {
        if ((kinematic.filterGroup & kind.mask) == 0 || (kind.group & kinematic.filterMask) == 0) {
            continue;
        }
        // PairIdentity::Touch: bodies of different skeletons pass through each other only when
        // both are set to.
        if (!apart || !kind.apart || kind.skeletons.contains(kinematic.rigid->getUserIndex2())) {
            return true;
        }
    }
    return false;
}

void PhysicsWorld::Impl::Unpark(Entry& entry) {
    if (!entry.parked) {
        return;
    }
    NoteParkedMove(entry);
    if (!entry.parkedMoved) {
        AdvanceParkedClock(entry, entry.parkedClock);
        return;
    }
    Node& node = *entry.nodeObject;
    entry.parkedMoved = false;
    if (node.Position() != entry.syncedPosition || node.Rotation() != entry.syncedRotation) {
        PlaceFromNode(entry);
    } else {
        node.WorldMatrix();
        entry.syncedPlacement = node.PlacementVersion();
    }
    entry.parkedSeen = entry.syncedPlacement;
    entry.parkedPlacement = node.WorldMatrix();
    // Moved before step parkedMoveStep: woken then, and still for every step since.
    entry.rigid->activate(true);
    AdvanceParkedClock(entry, entry.parkedMoveStep);
}

void PhysicsWorld::Impl::AdvanceParkedClock(Entry& entry, std::uint64_t from) {
    entry.parkedClock = stepsDone;
    btRigidBody& rigid = *entry.rigid;
    const int state = rigid.getActivationState();
    if (from >= stepsDone || state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) {
        return;
    }
    // An awake kinematic body's speed is reckoned at each step from how far its motion state moved
    // it, and a parked one's stands where the body is.
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    rigid.setAngularVelocity(btVector3(0, 0, 0));
    rigid.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rigid.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rigid.setUserIndex(-1);
    btScalar still = rigid.getDeactivationTime();
    for (std::uint64_t step = from; step < stepsDone; ++step) {
        still += lastStepLength;
        if (still > gDeactivationTime) {
            rigid.setActivationState(ISLAND_SLEEPING);
            return;
        }
    }
    rigid.setDeactivationTime(still);
}

void PhysicsWorld::Impl::LeaveParking(Entry& entry) {
    Unpark(entry);
    entry.parked = false;
    entry.rigid->setUserIndex(-1);
    world.addRigidBody(entry.rigid.get(), entry.filterGroup, entry.filterMask);
}

void PhysicsWorld::Impl::NoteParkedMove(Entry& entry) {
    const Node& node = *entry.nodeObject;
    if (node.PlacementVersion() == entry.parkedSeen) {
        return;
    }
    const glm::mat4& placement = node.WorldMatrix();
    entry.parkedSeen = node.PlacementVersion();
    if (placement != entry.parkedPlacement) {
        entry.parkedPlacement = placement;
        entry.parkedMoved = true;
        entry.parkedMoveStep = stepsDone;
    }
}

void PhysicsWorld::Impl::UnparkOn(LayerMask mask) {
    for (const auto& entry : entries) {
        if (entry->parked && (entry->layers & mask) != 0) {
            Unpark(*entry);
        }
    }
}

}  // namespace Engine
