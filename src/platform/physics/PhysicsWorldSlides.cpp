// The physics world's bodies that travel to a goal and stop short of what they meet; turns held through a
// step (the rest of PhysicsWorld::Impl: PhysicsWorldImpl.h).

#include <algorithm>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

namespace {

/// A sliding body stops this far short of what it runs into.
constexpr btScalar kSlideGap = 0.01f;
/// A hit counts as in the way only when its normal opposes the motion by more than this cosine.
constexpr btScalar kSlideGrazing = 0.01f;

}  // namespace

/// Keeps the nearest hit that the sweeping body runs into.
struct PhysicsWorld::Impl::SlideCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SlideCallback(const btCollisionObject* self, const Node& mover, const btVector3& from,
                  const btVector3& to)
        : ClosestConvexResultCallback(from, to),
          self(self),
          mover(&mover),
          direction((to - from).normalized()) {
        const btBroadphaseProxy* proxy = self->getBroadphaseHandle();
        m_collisionFilterGroup = proxy->m_collisionFilterGroup;
        m_collisionFilterMask = proxy->m_collisionFilterMask;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self || !ClosestConvexResultCallback::needsCollision(proxy)) {
            return false;
        }
        // What hangs below the body (a unit's own bones, what he carries) travels with it.
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* other = static_cast<const Entry*>(object->getUserPointer());
        const Node* node = other != nullptr ? other->node.Get() : nullptr;
        return node == nullptr || !node->IsDescendantOf(*mover);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(direction) > -kSlideGrazing) {
            return m_closestHitFraction;  // grazed or moving away: not in the way
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const btCollisionObject* self;
    const Node* mover;
    btVector3 direction;
};

void PhysicsWorld::Impl::ApplySlides() {
    if (slides.empty()) {
        return;
    }
    for (const Slide& slide : slides) {
        Entry& entry = *slide.entry;
        Node& node = *entry.node.Get();
        const RigidBody* body = entry.LiveBody();
        glm::vec3 goal = slide.goal;
        const glm::vec3 from = node.Position();
        if (body != nullptr) {
            const BodyConstraints c = body->Constraints();
            for (const auto& [axis, flag] : {std::pair{0, BodyConstraints::FreezePositionX},
                                             std::pair{1, BodyConstraints::FreezePositionY},
                                             std::pair{2, BodyConstraints::FreezePositionZ}}) {
                if (HasConstraint(c, flag)) {
                    goal[axis] = from[axis];
                }
            }
        }
        if (const btBroadphaseProxy* proxy = entry.rigid->getBroadphaseHandle()) {
            RefreshBounds(static_cast<LayerMask>(proxy->m_collisionFilterMask));
        }
        node.SetPosition(from + (goal - from) * SlideFraction(entry, from, goal));
        PlaceFromNode(entry);
    }
    slides.clear();
}

btScalar PhysicsWorld::Impl::SlideFraction(Entry& entry, const glm::vec3& from, const glm::vec3& to) {
    const btVector3 motion = ToBt(to - from);
    const btScalar length = motion.length();
    if (length < btScalar(1e-6) || entry.rigid == nullptr || entry.rigid->getBroadphaseHandle() == nullptr) {
        return 1;
    }
    const btTransform start = entry.PlacementFor(from, entry.node.Get()->Rotation());
    btScalar fraction = 1;
    const auto sweep = [&](const btCollisionShape* child, const btTransform& offset) {
        if (!child->isConvex()) {
            return;
        }
        const btTransform childStart = start * offset;
        btTransform childEnd = childStart;
        childEnd.setOrigin(childStart.getOrigin() + motion);
        SlideCallback callback(entry.rigid.get(), *entry.node.Get(), childStart.getOrigin(),
                               childEnd.getOrigin());
        world.convexSweepTest(static_cast<const btConvexShape*>(child), childStart, childEnd, callback);
        if (callback.hasHit()) {
            fraction = std::min(fraction, callback.m_closestHitFraction);
        }
    };
    if (entry.shape != nullptr) {
        for (int i = 0; i < entry.shape->getNumChildShapes(); ++i) {
            sweep(entry.shape->getChildShape(i), entry.shape->getChildTransform(i));
        }
    } else if (entry.simulated != nullptr) {
        sweep(entry.simulated, btTransform::getIdentity());  // one collider, in the middle of its body
    }
    if (fraction >= 1) {
        return 1;
    }
    return std::max(btScalar(0), fraction - kSlideGap / length);
}

void PhysicsWorld::Impl::HoldTurn(Entry& entry) {
    if (!entry.IsDynamic()) {
        return;
    }
    entry.rigid->setAngularVelocity(btVector3(0, 0, 0));
    entry.rigid->setAngularFactor(btVector3(0, 0, 0));
    heldTurns.push_back(&entry);
}

void PhysicsWorld::Impl::ReleaseTurns() {
    for (Entry* entry : heldTurns) {
        if (const RigidBody* body = entry->LiveBody()) {
            entry->rigid->setAngularFactor(AngularFactor(body->Constraints()));
        }
    }
    heldTurns.clear();
}

}  // namespace Engine
