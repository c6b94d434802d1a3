// The physics world's kinematic bodies that no dynamic body could touch, left out of the step until something
// looks at them (the rest of PhysicsWorld::Impl: PhysicsWorldImpl.h).

#include <cstddef>
#include <cstdint>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

bool PhysicsWorld::Impl::CouldPair(const Entry& kinematic, const Entry& dynamic) {
    const btBroadphaseProxy* k = kinematic.rigid->getBroadphaseHandle();
    const btBroadphaseProxy* d = dynamic.rigid->getBroadphaseHandle();
    if (k == nullptr || d == nullptr) {
        return true;
    }
    return (k->m_collisionFilterGroup & d->m_collisionFilterMask) != 0 &&
           (d->m_collisionFilterGroup & k->m_collisionFilterMask) != 0 &&
           PairIdentity::Touch(*kinematic.rigid, *dynamic.rigid);
}

void PhysicsWorld::Impl::UpdateParking() {
    if (!parkingDirty) {
        return;
    }
    parkingDirty = false;
    dynamicInWorld.clear();
    for (const auto& entry : entries) {
        if (entry->inWorld && entry->IsDynamic()) {
            dynamicInWorld.push_back(entry.get());
        }
    }
    for (const auto& owned : entries) {
        Entry& entry = *owned;
        if (!entry.inWorld || !entry.builtAsBody || entry.IsDynamic()) {
            continue;
        }
        bool parkable = entry.attachedJoints == 0;
        for (std::size_t i = 0; parkable && i < dynamicInWorld.size(); ++i) {
            parkable = !CouldPair(entry, *dynamicInWorld[i]);
        }
        if (parkable && !entry.parked) {
            entry.parked = true;
            entry.parkedMoved = false;
            entry.parkedSeen = entry.syncedPlacement;  // a move after its sync is still seen
            entry.parkedPlacement = entry.nodeObject->WorldMatrix();
            ToSync(entry);  // a move since its sync is noted at the next sync
        } else if (!parkable && entry.parked) {
            Unpark(entry);
            entry.parked = false;
            ToSync(entry);  // a move that was only noted while parked is carried out at the next sync
        }
    }
}

void PhysicsWorld::Impl::Unpark(Entry& entry) {
    if (!entry.parked) {
        return;
    }
    NoteParkedMove(entry);
    if (!entry.parkedMoved) {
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
    world.updateSingleAabb(entry.rigid.get());
    // Moved before step parkedMoveStep: woken then, and still for every step since.
    btRigidBody& rigid = *entry.rigid;
    rigid.activate(true);
    btScalar still = 0;
    for (std::uint64_t step = entry.parkedMoveStep; step < stepsDone; ++step) {
        still += lastStepLength;
        if (still > gDeactivationTime) {
            rigid.setActivationState(ISLAND_SLEEPING);
            return;
        }
    }
    rigid.setDeactivationTime(still);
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
