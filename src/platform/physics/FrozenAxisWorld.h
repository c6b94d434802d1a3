#pragma once

// Bullet's world as the physics world steps it, private to physics/.

#include <btBulletDynamicsCommon.h>

namespace Engine {

/// Bullet's world with one rule added before each solve. An overlap that only a frozen axis could
/// resolve (a unit whose height is frozen, sunk a little into the ground) would otherwise be pushed
/// against harder every iteration without ever moving, and the friction of that growing push
/// brakes the body to a stop. Such an overlap counts only by the share the bodies can resolve.
/// Besides, a few of Bullet's passes over every body leave out the bodies for which they would
/// only work out again what the bodies already hold; each step ends exactly as Bullet's own would.
class FrozenAxisWorld final : public btDiscreteDynamicsWorld {
    // What an object's user index (unused otherwise) records: -1, nothing.
    static constexpr int kLookedAheadAsleep = 1;  // a dynamic body's look-ahead is worked out for this sleep
    static constexpr int kSpeedOfStillness = 2;   // a kinematic body's speed is reckoned from standing still

public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    /// Takes every pair, constraint and object out, for a world that goes as a whole. Bullet looks
    /// for each body it removes from the front of its list of moving bodies and cleans its pairs
    /// by a walk of all pairs, so removing them one by one in any other order takes the square of
    /// their number (some seconds for ten thousand units).
    void RemoveEverything();

protected:
    void solveConstraints(btContactSolverInfo& info) override;

    /// A dynamic body looks ahead to where it drifts in the step (Bullet's pass, which every step
    /// does for every dynamic body, asleep or not). A sleeping body stands still with no speed:
    /// nothing moves it while it sleeps, and whatever moves it or gives it a speed wakes it. So its
    /// look-ahead is the same in every step of one sleep, and it is worked out once, in the first
    /// step it is found asleep; the object's user index (unused otherwise) tells that it was.
    void predictUnconstraintMotion(btScalar timeStep) override;

    /// Bullet reckons a kinematic body's speed each step from where it stood at the last step to
    /// where its motion state puts it now, and keeps that speed twice (the second copy, its
    /// interpolation speed, nothing else writes). A body that stood still at the last reckoning
    /// and has not moved since would get the speed it has again, as long as nothing wrote a
    /// speed over it since (the solver writes one back to a body it met); only then is it left
    /// as it is. The world places a body anew by resetting its user index (see PlaceFromNode).
    void saveKinematicState(btScalar timeStep) override;

    /// A dynamic body's node is written from the body itself (see WriteBack), so nothing reads the
    /// placement Bullet would hand its motion state after each step; a body turned kinematic gets
    /// its placement when it turns (see ApplySettings).
    void synchronizeMotionStates() override {}

    /// Contacts ahead of a fast body are looked for only for bodies given a motion threshold for
    /// continuous collision, which none is by default: Bullet's pass would still work out where every
    /// awake body goes and drop it. A body with such a threshold gets Bullet's own look.
    void createPredictiveContacts(btScalar timeStep) override;

private:
    static bool SamePlacement(const btTransform& a, const btTransform& b);
    /// The three coordinates bit for bit (a zero's sign included; the fourth float is not always set).
    static bool SameBits(const btVector3& a, const btVector3& b);

    btScalar lastKinematicStep = 0;
};

}  // namespace Engine
