#pragma once

// Which pairs of objects Bullet looks at, private to physics/: the layers that touch, the skeletons
// whose bones pass through one another, and the pairs that could never push each other.

#include <btBulletDynamicsCommon.h>

namespace Engine {

/// What the pair filter knows of an object besides its layers, kept in its user indices: the
/// skeleton it belongs to, and whether all its colliders lie on layers where skeletons pass
/// through one another.
struct PairIdentity {
    int skeleton = 0;
    bool apart = false;

    void WriteTo(btCollisionObject& object) const {
        object.setUserIndex2(skeleton);
        object.setUserIndex3(apart ? 1 : 0);
    }
    static bool Touch(const btCollisionObject& one, const btCollisionObject& other) {
        return one.getUserIndex3() != 1 || other.getUserIndex3() != 1 ||
               one.getUserIndex2() == other.getUserIndex2();
    }
};

/// Keeps pairs that can never push each other (both static or kinematic) out of the broadphase,
/// besides the pairs of layers that pass through each other and bones of different skeletons on
/// layers where skeletons pass through one another.
struct MovablePairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) {
            return false;
        }
        const auto* first = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* second = static_cast<const btCollisionObject*>(b->m_clientObject);
        if (first->isStaticOrKinematicObject() && second->isStaticOrKinematicObject()) {
            return false;
        }
        return PairIdentity::Touch(*first, *second);
    }
};

/// Wakes the dynamic bodies whose bounds meet a box and that could touch `mover`: what rests on
/// static scenery that code moves, or on an object that leaves the world. Bodies it passes through
/// (layers that do not collide, bones of another skeleton) lost no support and sleep on: a body
/// dropped on a pile of sleeping bandits does not wake them.
struct WakeInBox final : btBroadphaseAabbCallback {
    WakeInBox(const btOverlapFilterCallback& filter, btBroadphaseProxy* mover)
        : filter(filter), mover(mover) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!object->isStaticOrKinematicObject() && proxy != mover &&
            filter.needBroadphaseCollision(mover, const_cast<btBroadphaseProxy*>(proxy))) {
            object->activate(true);
        }
        return true;
    }

    const btOverlapFilterCallback& filter;
    btBroadphaseProxy* mover;
};

}  // namespace Engine
