/*
 * Replaces a few passes of Bullet's step to spare work and to tame overlaps that frozen axes
 * cannot resolve. Contact depths are scaled just before the solver reads them, while the passes
 * for look-ahead and kinematic speed skip bodies whose last result still holds. Those two passes
 * share each object's user index as their mark, so other code may only reset it to -1, which makes
 * the next step work the body out afresh.
 */
#include "platform/physics/FrozenAxisWorld.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {

/// How much of a contact's push the bodies of a pair can take: a body moves only along the axes
/// its position is free on, so the part of the normal along frozen axes pushes nothing. 1 when a
/// body of the pair is free along the whole normal, 0 when none can move along it at all.
btScalar ResolvableShare(const btPersistentManifold& manifold, const btVector3& normal) {
    // The larger share of the two bodies counts, since one that can move is enough to part them.
    // With y frozen, a normal of (0.6, 0.8, 0) leaves (0.6, 0, 0), a share of 0.36; a normal
    // straight up leaves 0.
    btScalar share = 0;
    for (const btCollisionObject* object : {manifold.getBody0(), manifold.getBody1()}) {
        const btRigidBody* body = btRigidBody::upcast(object);
        if (body != nullptr && !body->isStaticOrKinematicObject()) {
            share = std::max(share, (normal * body->getLinearFactor()).length2());
        }
    }
    // Rounding can make a normal slightly longer than 1, and a share above 1 would deepen the
    // overlap.
    return std::min(share, btScalar(1));
}

}  // namespace

void FrozenAxisWorld::RemoveEverything() {
    // Pairs go first, so that removing the bodies below finds none left to walk through.
    btOverlappingPairCache& pairs = *getPairCache();
    while (pairs.getNumOverlappingPairs() > 0) {
        btBroadphasePair& last = pairs.getOverlappingPairArray()[pairs.getNumOverlappingPairs() - 1];
        pairs.removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, getDispatcher());
    }
    while (getNumConstraints() > 0) {
        removeConstraint(getConstraint(0));
    }
    while (m_nonStaticRigidBodies.size() > 0) {
        removeRigidBody(m_nonStaticRigidBodies[0]);
    }
    // What remains was not in the list of moving bodies, such as static scenery.
    while (m_collisionObjects.size() > 0) {
        btCollisionWorld::removeCollisionObject(m_collisionObjects[m_collisionObjects.size() - 1]);
    }
}

void FrozenAxisWorld::solveConstraints(btContactSolverInfo& info) {
    btDispatcher& dispatcher = *getDispatcher();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            btManifoldPoint& point = manifold.getContactPoint(p);
            // Only overlaps are negative; a gap stays as it is. A depth of -0.1 with a share of
            // 0.36 reaches the solver as -0.036.
            if (point.m_distance1 < 0) {
                // Recomputed from the bodies' placement by the next collision pass.
                point.m_distance1 *= ResolvableShare(manifold, point.m_normalWorldOnB);
            }
        }
    }
    btDiscreteDynamicsWorld::solveConstraints(info);
}

void FrozenAxisWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) {
            continue;
        }
        const bool asleep = !body->isActive();
        if (asleep && body->getUserIndex() == kLookedAheadAsleep) {
            continue;
        }
        // An awake body loses its mark here, so its next sleep gets a look-ahead of its own.
        body->setUserIndex(asleep ? kLookedAheadAsleep : -1);
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

void FrozenAxisWorld::saveKinematicState(btScalar timeStep) {
    // Speed is distance over step length, so a kept result holds only for a step of the same
    // length.
    const bool sameStep = timeStep == lastKinematicStep;
    lastKinematicStep = timeStep;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) {
            continue;
        }
        const btMotionState* motion = body->getMotionState();
        if (motion == nullptr) {
            body->saveKinematicState(timeStep);
            continue;
        }
        btTransform now;
        motion->getWorldTransform(now);
        const bool still = SamePlacement(now, body->getInterpolationWorldTransform());
        if (still && sameStep && body->getUserIndex() == kSpeedOfStillness &&
            SameBits(body->getLinearVelocity(), body->getInterpolationLinearVelocity()) &&
            SameBits(body->getAngularVelocity(), body->getInterpolationAngularVelocity())) {
            continue;
        }
        body->saveKinematicState(timeStep);
        // If step 1 finds a new placement, it writes -1; step 2 finds the body still but unmarked
        // and reckons once more; from step 3 on it can be skipped.
        body->setUserIndex(still ? kSpeedOfStillness : -1);
    }
}

// All three rows of the turn are compared too, so a body that turns on the spot counts as moved.
bool FrozenAxisWorld::SamePlacement(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
           SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}

bool FrozenAxisWorld::SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

void FrozenAxisWorld::createPredictiveContacts(btScalar timeStep) {
    // The last step's contacts are released even when no body asks for new ones, or they would
    // linger into this step.
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1);
        if (body->getCcdSquareMotionThreshold() != 0) {
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
        }
    }
}

}  // namespace Engine
