// The physics world's line casts, and the objects of the world by layer (the rest of PhysicsWorld::Impl:
// PhysicsWorldImpl.h).

#include <optional>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

namespace {

/// A ray callback that keeps the nearest hit on a collider whose layer is in the mask.
struct LayerRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask)
        : ClosestRayResultCallback(from, to), mask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const btCollisionShape* shape = result.m_collisionObject->getCollisionShape();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && result.m_localShapeInfo != nullptr) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            // For a compound, Bullet reports the child's index as the triangle index.
            const int child = result.m_localShapeInfo->m_triangleIndex;
            if (child >= 0 && child < compound->getNumChildShapes()) {
                const int layer = compound->getChildShape(child)->getUserIndex();
                if ((LayerBit(layer) & mask) == 0) {
                    return m_closestHitFraction;
                }
            }
        }
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    LayerMask mask;
};

}  // namespace

const PhysicsWorld::Impl::LayerList& PhysicsWorld::Impl::InWorldOn(LayerMask mask) {
    LayerList* list = nullptr;
    for (LayerList& candidate : layerLists) {
        if (candidate.mask == mask) {
            list = &candidate;
            break;
        }
    }
    if (list == nullptr) {
        list = &layerLists[nextLayerList];
        nextLayerList = (nextLayerList + 1) % layerLists.size();
        list->mask = mask;
        list->version = ~membershipVersion;
    }
    if (list->version != membershipVersion) {
        list->version = membershipVersion;
        list->entries.clear();
        for (const auto& entry : entries) {
            if (entry->inWorld && (entry->layers & mask) != 0) {
                list->entries.push_back(entry.get());
            }
        }
    }
    return *list;
}

void PhysicsWorld::Impl::CastRay(const btVector3& from, const btVector3& to, LayerMask mask,
                                 btCollisionWorld::RayResultCallback& callback) {
    // As Bullet's single-ray walk sets itself up.
    btVector3 direction = to - from;
    direction.normalize();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
        signs[i] = inverse[i] < btScalar(0) ? 1u : 0u;
    }
    const btScalar lambdaMax = direction.dot(to - from);
    btCollisionObject* met = nullptr;
    bool several = false;  // the ray meets the bounds of more than one
    metParked.clear();     // parked objects whose bounds it meets: Bullet's walk does not see them
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    for (const Entry* entry : InWorldOn(mask).entries) {
        btVector3 bounds[2];
        if (entry->parked) {
            // The bounds Bullet would give it, from where it stands now.
            entry->rigid->getCollisionShape()->getAabb(entry->rigid->getWorldTransform(), bounds[0],
                                                       bounds[1]);
            bounds[0] -= threshold;
            bounds[1] += threshold;
        } else {
            const auto* proxy = static_cast<const btDbvtProxy*>(entry->rigid->getBroadphaseHandle());
            if (proxy == nullptr || proxy->leaf == nullptr) {
                several = true;  // Bullet's walk decides
                continue;
            }
            bounds[0] = proxy->leaf->volume.Mins();
            bounds[1] = proxy->leaf->volume.Maxs();
        }
        btScalar near = 1;
        if (!btRayAabb2(from, inverse, signs, bounds, near, 0, lambdaMax)) {
            continue;
        }
        if (entry->parked) {
            metParked.push_back(entry->rigid.get());
        }
        several = several || met != nullptr;
        met = entry->rigid.get();
    }
    btTransform fromPlacement;
    fromPlacement.setIdentity();
    fromPlacement.setOrigin(from);
    btTransform toPlacement;
    toPlacement.setIdentity();
    toPlacement.setOrigin(to);
    const auto testOne = [&](btCollisionObject* object) {
        btCollisionWorld::rayTestSingle(fromPlacement, toPlacement, object, object->getCollisionShape(),
                                        object->getWorldTransform(), callback);
    };
    if (!several) {
        if (met != nullptr) {
            testOne(met);
        }
        return;
    }
    // Among the objects in Bullet's world, its walk decides which of two equally near hits is kept;
    // a parked object's hit counts only where it is nearer.
    world.rayTest(from, to, callback);
    for (btCollisionObject* object : metParked) {
        testOne(object);
    }
}

void PhysicsWorld::Impl::RefreshBounds(LayerMask mask) {
    for (Entry* entry : InWorldOn(mask).entries) {
        if (entry->parked) {
            Unpark(*entry);
        } else if (entry->rigid->isActive()) {
            world.updateSingleAabb(entry->rigid.get());
        }
    }
}

std::optional<LineCastHit> PhysicsWorld::LineCast(const glm::vec3& from, const glm::vec3& to,
                                                  LayerMask mask) {
    const float length = glm::length(to - from);
    if (!(length > 0.0f) || mask == 0) {
        return std::nullopt;
    }
    impl->Flush(false, 0.0f, mask);
    impl->RefreshBounds(mask);
    LayerRayCallback callback(ToBt(from), ToBt(to), mask);
    impl->CastRay(ToBt(from), ToBt(to), mask, callback);
    if (!callback.hasHit() || callback.m_collisionObject == nullptr) {
        return std::nullopt;
    }
    const auto* entry = static_cast<const Impl::Entry*>(callback.m_collisionObject->getUserPointer());
    LineCastHit hit;
    hit.node = entry->node;
    hit.point = ToGlm(callback.m_hitPointWorld);
    const btVector3 normal = callback.m_hitNormalWorld;
    hit.normal = normal.length2() > 0.0f ? ToGlm(normal.normalized()) : glm::vec3(0.0f);
    hit.distance = callback.m_closestHitFraction * length;
    return hit;
}

}  // namespace Engine
