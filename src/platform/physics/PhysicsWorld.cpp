#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Context.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"

namespace Engine {

namespace {

btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

/// Identifies an engine object within its context; stable for the object's life and never reused.
std::uint64_t KeyOf(const Object& object) {
    return (std::uint64_t{object.SlotIndex()} << 32) | std::uint64_t{object.Generation()};
}

int FilterBits(LayerMask mask) {
    return static_cast<int>(mask);
}

/// Where Bullet reads a kinematic body's placement each step, so that it knows how fast it moves.
class NodeMotion final : public btMotionState {
public:
    void getWorldTransform(btTransform& out) const override { out = transform; }
    void setWorldTransform(const btTransform& in) override { transform = in; }
    btTransform transform = btTransform::getIdentity();
};

/// The scale a node's shapes take: the product of the local scales up the tree.
glm::vec3 LossyScale(const Node& node) {
    glm::vec3 scale(1.0f);
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        scale *= glm::abs(n->LocalScale());
    }
    return scale;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& shape, const glm::vec3& scale) {
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            return std::make_unique<btBoxShape>(ToBt(shape.size * scale * 0.5f));
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(shape.radius * std::max({scale.x, scale.y, scale.z}));
        case ColliderShape::Kind::Capsule: {
            const int axis = std::clamp(shape.axis, 0, 2);
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float radius = shape.radius * std::max(scale[u], scale[v]);
            const float cylinder = shape.height * scale[axis] - 2.0f * radius;
            if (cylinder <= 0.0f) {
                return std::make_unique<btSphereShape>(radius);
            }
            if (axis == 0) {
                return std::make_unique<btCapsuleShapeX>(radius, cylinder);
            }
            if (axis == 2) {
                return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            }
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
    }
    return std::make_unique<btSphereShape>(shape.radius);
}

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

/// A sliding body stops this far short of what it runs into.
constexpr btScalar kSlideGap = 0.01f;
/// A hit counts as in the way only when its normal opposes the motion by more than this cosine.
constexpr btScalar kSlideGrazing = 0.01f;

/// How much of a contact's push the bodies of a pair can take: a body moves only along the axes
/// its position is free on, so the part of the normal along frozen axes pushes nothing. 1 when a
/// body of the pair is free along the whole normal, 0 when none can move along it at all.
btScalar ResolvableShare(const btPersistentManifold& manifold, const btVector3& normal) {
    btScalar share = 0;
    for (const btCollisionObject* object : {manifold.getBody0(), manifold.getBody1()}) {
        const btRigidBody* body = btRigidBody::upcast(object);
        if (body != nullptr && !body->isStaticOrKinematicObject()) {
            share = std::max(share, (normal * body->getLinearFactor()).length2());
        }
    }
    return std::min(share, btScalar(1));
}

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

protected:
    void solveConstraints(btContactSolverInfo& info) override {
        btDispatcher& dispatcher = *getDispatcher();
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold.getNumContacts(); ++p) {
                btManifoldPoint& point = manifold.getContactPoint(p);
                if (point.m_distance1 < 0) {
                    // Recomputed from the bodies' placement by the next collision pass.
                    point.m_distance1 *= ResolvableShare(manifold, point.m_normalWorldOnB);
                }
            }
        }
        btDiscreteDynamicsWorld::solveConstraints(info);
    }

    /// A dynamic body looks ahead to where it drifts in the step (Bullet's pass, which every step
    /// does for every dynamic body, asleep or not). A sleeping body stands still with no speed:
    /// nothing moves it while it sleeps, and whatever moves it or gives it a speed wakes it. So its
    /// look-ahead is the same in every step of one sleep, and it is worked out once, in the first
    /// step it is found asleep; the object's user index (unused otherwise) tells that it was.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) {
                continue;
            }
            const bool asleep = !body->isActive();
            if (asleep && body->getUserIndex() == kLookedAheadAsleep) {
                continue;
            }
            body->setUserIndex(asleep ? kLookedAheadAsleep : -1);
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }

    /// Bullet reckons a kinematic body's speed each step from where it stood at the last step to
    /// where its motion state puts it now, and keeps that speed twice (the second copy, its
    /// interpolation speed, nothing else writes). A body that stood still at the last reckoning
    /// and has not moved since would get the speed it has again, as long as nothing wrote a
    /// speed over it since (the solver writes one back to a body it met); only then is it left
    /// as it is. The world places a body anew by resetting its user index (see PlaceFromNode).
    void saveKinematicState(btScalar timeStep) override {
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
            body->setUserIndex(still ? kSpeedOfStillness : -1);
        }
    }

    static bool SamePlacement(const btTransform& a, const btTransform& b) {
        return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
               SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
    }

    /// The three coordinates bit for bit (a zero's sign included; the fourth float is not always set).
    static bool SameBits(const btVector3& a, const btVector3& b) {
        return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
    }

    btScalar lastKinematicStep = 0;

    /// A dynamic body's node is written from the body itself (see WriteBack), so nothing reads the
    /// placement Bullet would hand its motion state after each step; a body turned kinematic gets
    /// its placement when it turns (see ApplySettings).
    void synchronizeMotionStates() override {}

    /// Contacts ahead of a fast body are looked for only for bodies given a motion threshold for
    /// continuous collision, which none is by default: Bullet's pass would still work out where every
    /// awake body goes and drop it. A body with such a threshold gets Bullet's own look.
    void createPredictiveContacts(btScalar timeStep) override {
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            body->setHitFraction(1);
            if (body->getCcdSquareMotionThreshold() != 0) {
                createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
            }
        }
    }
};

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

// A body sleeps once it (with everything it touches or is joined to) has moved slower than this
// for two seconds, Bullet's deactivation time, and wakes when something touches it or code moves
// it. A limp body at rest creeps far slower; one toppling over from rest is slower than this only
// for a fraction of a second.
constexpr float kSleepSpeed = 0.05f;         // world units per second
constexpr float kSleepAngularSpeed = 0.25f;  // radians per second

}  // namespace

struct PhysicsWorld::Impl {
    /// Everything the simulation holds for one node: its body (if any) and the shape of its colliders.
    struct Entry {
        NodeRef node;
        // The node itself, for the step's look at what moved. An entry is told when its node goes
        // (its body and colliders go with it) and leaves before the next look.
        Node* nodeObject = nullptr;
        std::uint64_t key = 0;
        std::uint64_t serial = 0;  // creation order
        Ref<RigidBody> body;
        std::vector<Ref<Collider>> colliders;

        NodeMotion motion;
        std::unique_ptr<btCompoundShape> shape;
        std::vector<std::unique_ptr<btCollisionShape>> childShapes;
        // What Bullet simulates: the compound, or its only child when the entry has one collider.
        btCollisionShape* simulated = nullptr;
        // Where the simulated object sits in its node's frame: the middle of the colliders (after
        // the node's scale). A body turns about it, so a limb hanging from its joint feels the pull
        // of gravity on its weight; the node is placed from the object through this offset.
        glm::vec3 centre{0.0f};
        std::unique_ptr<btRigidBody> rigid;
        std::vector<Ref<Collider>> builtColliders;
        bool builtAsBody = false;
        LayerMask layers = 0;

        bool shapeDirty = true;
        bool settingsDirty = true;
        bool inWorld = false;
        bool queued = false;         // in the list of entries told of a change
        bool gone = false;           // leaving at this update
        bool moveRequested = false;  // its body asked to be moved or turned at the next step
        bool awakeAtWrite = false;   // awake when its placement was last written back
        // A kinematic body that no dynamic body could touch is parked: the step does not carry it
        // along, and it is brought up to date only when something looks at it (see Unpark).
        bool parked = false;
        bool parkedMoved = false;          // its node moved since it was last brought up to date
        std::uint64_t parkedSeen = 0;      // its node's placement count when last looked at
        std::uint64_t parkedMoveStep = 0;  // the first step after its last move
        glm::mat4 parkedPlacement{1.0f};   // its node's world matrix when last looked at
        int depth = 0;                     // of its node in the tree, for writing parents first
        int attachedJoints = 0;
        PairIdentity identity;  // skeleton: named after the creation order of one of its bodies
        std::uint64_t syncedPlacement = ~std::uint64_t{0};  // the node's placement count when synced
        glm::vec3 syncedPosition{0.0f};
        glm::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 builtScale{1.0f};  // the node's scale the shapes were made for

        /// The simulated object's placement for a node placed at `position`, turned by `rotation`.
        btTransform PlacementFor(const glm::vec3& position, const glm::quat& rotation) const {
            return btTransform(ToBt(rotation), ToBt(position + rotation * centre));
        }
        /// The node's world position for the simulated object's placement (its turn is the node's).
        glm::vec3 NodePositionFor(const btTransform& placement) const {
            return ToGlm(placement.getOrigin() - placement.getBasis() * ToBt(centre));
        }

        RigidBody* LiveBody() const { return body.Get(); }
        bool IsDynamic() const {
            const RigidBody* b = body.Get();
            return builtAsBody && b != nullptr && !b->IsKinematic();
        }
    };

    struct JointEntry {
        Ref<BoneJoint> joint;
        std::uint64_t key = 0;
        std::unique_ptr<btConeTwistConstraint> constraint;
        Entry* a = nullptr;
        Entry* b = nullptr;
        // The joint's frames relative to each body's node, fixed when both bodies are first
        // simulated so that taking a bone out of the world and back (with new shapes, whose middle
        // may lie elsewhere) does not move its rest pose.
        bool framesKnown = false;
        btTransform frameA;
        btTransform frameB;
    };

    /// The entries in the world on some layers (see InWorldOn).
    struct LayerList {
        LayerMask mask = 0;
        std::uint64_t version = 0;
        std::vector<Entry*> entries;
    };

    explicit Impl(Context& owner) : context(owner) {
        collisionMasks.fill(kAllLayers);
        world.setGravity(ToBt(gravity));
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        // Bodies that sleep keep their bounds; those that move, or that code moves, update theirs.
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& joint : joints) {
            DetachConstraint(*joint);
        }
        for (auto& entry : entries) {
            if (entry->inWorld) {
                world.removeRigidBody(entry->rigid.get());
                entry->inWorld = false;
            }
        }
    }

    Entry& EntryFor(Node& node) {
        const std::uint64_t key = KeyOf(node);
        if (auto it = byNode.find(key); it != byNode.end()) {
            return *it->second;
        }
        auto entry = std::make_unique<Entry>();
        entry->node = NodeRef(&node);
        entry->nodeObject = &node;
        entry->key = key;
        entry->serial = nextSerial++;
        entry->identity.skeleton = static_cast<int>(entry->serial & 0x7FFFFFFFu);
        Entry& result = *entry;
        byNode.emplace(key, &result);
        entries.push_back(std::move(entry));
        return result;
    }

    Entry* FindEntry(const Node& node) const {
        auto it = byNode.find(KeyOf(node));
        return it != byNode.end() ? it->second : nullptr;
    }

    /// Looks at the entry at the next update.
    void Queue(Entry& entry) {
        if (!entry.queued) {
            entry.queued = true;
            changed.push_back(&entry);
        }
    }

    /// The built Bullet body of a RigidBody, or null while it has none.
    btRigidBody* BuiltBody(const RigidBody& body) const {
        Entry* entry = FindEntry(body.GetNode());
        if (entry == nullptr || !entry->builtAsBody || entry->rigid == nullptr ||
            entry->body.Get() != &body) {
            return nullptr;
        }
        return entry->rigid.get();
    }

    /// The built Bullet body of a RigidBody, brought up to date if it was parked, or null.
    btRigidBody* CurrentBody(const RigidBody& body) {
        btRigidBody* rigid = BuiltBody(body);
        if (rigid != nullptr) {
            Unpark(*FindEntry(body.GetNode()));
        }
        return rigid;
    }

    void DetachConstraint(JointEntry& joint) {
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

    void DetachJointsOf(const Entry& entry) {
        if (entry.attachedJoints == 0) {
            return;
        }
        for (auto& joint : joints) {
            if (joint->a == &entry || joint->b == &entry) {
                DetachConstraint(*joint);
            }
        }
    }

    void RemoveFromWorld(Entry& entry) {
        if (!entry.inWorld) {
            return;
        }
        DetachJointsOf(entry);
        // What slept on it or against it has lost its support.
        btVector3 low;
        btVector3 high;
        entry.rigid->getAabb(low, high);
        WakeInBox wake(pairFilter, entry.rigid->getBroadphaseHandle());
        broadphase.aabbTest(low, high, wake);
        world.removeRigidBody(entry.rigid.get());
        entry.inWorld = false;
        entry.parked = false;
        ++membershipVersion;
        jointsDirty = true;
        writeOrderDirty = true;
        parkingDirty = true;
    }

    void AddToWorld(Entry& entry) {
        LayerMask collidesWith = 0;
        for (int layer = 0; layer < kLayerCount; ++layer) {
            if ((entry.layers & LayerBit(layer)) != 0) {
                collidesWith |= collisionMasks[static_cast<std::size_t>(layer)];
            }
        }
        entry.identity.apart = entry.layers != 0 && (entry.layers & ~skeletonsApart) == 0;
        entry.identity.WriteTo(*entry.rigid);
        world.addRigidBody(entry.rigid.get(), FilterBits(entry.layers), FilterBits(collidesWith));
        ApplyGravity(entry);
        entry.inWorld = true;
        entry.parked = false;
        ++membershipVersion;
        entry.syncedPlacement = ~std::uint64_t{0};  // looked at in this update's sync
        entry.awakeAtWrite = true;
        jointsDirty = true;
        writeOrderDirty = true;
        parkingDirty = true;
    }

    void ApplyGravity(Entry& entry) {
        const RigidBody* body = entry.LiveBody();
        if (!entry.builtAsBody || body == nullptr || body->IsKinematic()) {
            return;
        }
        entry.rigid->setGravity(body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    }

    /// Carries the simulation's copy of the node to where the node is, waking what that disturbs.
    void PlaceFromNode(Entry& entry) {
        Node& node = *entry.node.Get();
        node.WorldMatrix();  // up to date, so that the next change of the node is counted
        entry.syncedPlacement = node.PlacementVersion();
        entry.syncedPosition = node.Position();
        entry.syncedRotation = node.Rotation();
        const btTransform transform = entry.PlacementFor(entry.syncedPosition, entry.syncedRotation);
        entry.motion.transform = transform;
        if (entry.rigid == nullptr) {
            return;
        }
        btVector3 before[2];
        const bool scenery = entry.inWorld && entry.rigid->isStaticObject();
        if (scenery) {
            entry.rigid->getAabb(before[0], before[1]);
        }
        entry.rigid->setWorldTransform(transform);
        entry.rigid->setInterpolationWorldTransform(transform);
        entry.rigid->setUserIndex(-1);  // placed anew: looked at again by the step (see FrozenAxisWorld)
        if (!entry.inWorld) {
            return;
        }
        if (scenery) {
            // Bounds of bodies that are awake are brought up to date by the step itself (and by a
            // line cast); static scenery's are not.
            world.updateSingleAabb(entry.rigid.get());
            // Static scenery wakes nothing by itself: what slept where it was or where it is now does.
            btVector3 after[2];
            entry.rigid->getAabb(after[0], after[1]);
            WakeInBox wake(pairFilter, entry.rigid->getBroadphaseHandle());
            broadphase.aabbTest(before[0], before[1], wake);
            broadphase.aabbTest(after[0], after[1], wake);
        } else {
            entry.rigid->activate(true);
        }
    }

    btVector3 Inertia(const Entry& entry, float mass) const {
        btVector3 inertia(0, 0, 0);
        if (entry.simulated != nullptr && !entry.childShapes.empty()) {
            entry.simulated->calculateLocalInertia(mass, inertia);
        }
        return inertia;
    }

    static btVector3 AngularFactor(BodyConstraints c) {
        return {HasConstraint(c, BodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                HasConstraint(c, BodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                HasConstraint(c, BodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
    }

    void ApplySettings(Entry& entry) {
        entry.settingsDirty = false;
        parkingDirty = true;
        RigidBody* body = entry.LiveBody();
        if (!entry.builtAsBody || body == nullptr) {
            return;
        }
        btRigidBody& rigid = *entry.rigid;
        const BodyConstraints c = body->Constraints();
        rigid.setLinearFactor(btVector3(HasConstraint(c, BodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                        HasConstraint(c, BodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                        HasConstraint(c, BodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
        rigid.setAngularFactor(AngularFactor(c));
        int flags = rigid.getCollisionFlags();
        rigid.setUserIndex(-1);  // what the step knew of it no longer holds (see FrozenAxisWorld)
        if (body->IsKinematic()) {
            if (!rigid.isKinematicObject()) {
                // Bullet reads a kinematic body's placement from its motion state, which the world
                // does not keep up to date for dynamic bodies: a body turned kinematic stays where it is.
                entry.motion.transform = rigid.getWorldTransform();
            }
            rigid.setMassProps(0.0f, btVector3(0, 0, 0));
            // A zero mass marks a body static; a kinematic one must stay movable.
            flags = (flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT;
        } else {
            rigid.setMassProps(body->Mass(), Inertia(entry, body->Mass()));
            flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        }
        rigid.setCollisionFlags(flags);
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is set per body here
        rigid.updateInertiaTensor();
        rigid.setDamping(0.0f, 0.0f);  // drag is applied by the world, see Step
        rigid.setSleepingThresholds(kSleepSpeed, kSleepAngularSpeed);
        rigid.activate(true);
        ApplyGravity(entry);
    }

    /// The middle of the bounds of shapes placed at the given centres (unturned, in the node's frame).
    static glm::vec3 ShapesMiddle(
        const std::vector<std::pair<std::unique_ptr<btCollisionShape>, glm::vec3>>& shapes) {
        if (shapes.empty()) {
            return glm::vec3(0.0f);
        }
        if (shapes.size() == 1) {
            return shapes.front().second;
        }
        btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 high = -low;
        for (const auto& [shape, centre] : shapes) {
            btVector3 shapeLow;
            btVector3 shapeHigh;
            shape->getAabb(btTransform(btQuaternion::getIdentity(), ToBt(centre)), shapeLow, shapeHigh);
            low.setMin(shapeLow);
            high.setMax(shapeHigh);
        }
        return ToGlm((low + high) * btScalar(0.5));
    }

    void Rebuild(Entry& entry) {
        RemoveFromWorld(entry);
        RigidBody* body = entry.LiveBody();
        btVector3 linear(0, 0, 0);
        btVector3 angular(0, 0, 0);
        if (entry.builtAsBody && entry.rigid != nullptr) {
            linear = entry.rigid->getLinearVelocity();
            angular = entry.rigid->getAngularVelocity();
        } else if (body != nullptr) {
            linear = ToBt(body->pendingVelocity);
            angular = ToBt(body->pendingAngularVelocity);
        }
        entry.rigid.reset();
        entry.shape.reset();
        entry.childShapes.clear();

        const Node& node = *entry.node.Get();
        const glm::vec3 scale = LossyScale(node);
        entry.builtScale = scale;
        entry.builtColliders.clear();
        entry.layers = 0;
        ++membershipVersion;
        std::vector<std::pair<std::unique_ptr<btCollisionShape>, glm::vec3>> built;  // shape, centre
        for (const Ref<Collider>& ref : entry.colliders) {
            const Collider* collider = ref.Get();
            if (collider == nullptr || !collider->Enabled()) {
                continue;
            }
            const ColliderShape description = collider->Shape();
            std::unique_ptr<btCollisionShape> child = MakeShape(description, scale);
            child->setUserIndex(collider->Layer());
            built.emplace_back(std::move(child), description.center * scale);
            entry.builtColliders.push_back(ref);
            entry.layers |= LayerBit(collider->Layer());
        }
        entry.centre = ShapesMiddle(built);
        entry.shape = std::make_unique<btCompoundShape>(true, static_cast<int>(built.size()));
        for (auto& [child, centre] : built) {
            entry.shape->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(centre - entry.centre)),
                                       child.get());
            entry.childShapes.push_back(std::move(child));
        }
        // One collider is simulated as itself, not as a compound of one. Between two compounds Bullet
        // looks at a pair of children only while their bounds overlap, which those of a body resting
        // on the ground (its contact at distance zero, its bounds flush with the ground's) stop doing
        // every few steps: it would fall freely for a step, sink in, be pushed back out slowly and
        // never come to rest. The compound stays for sweeps and line casts, child by child.
        entry.simulated = entry.childShapes.size() == 1 ? entry.childShapes.front().get() : entry.shape.get();

        entry.builtAsBody = body != nullptr;
        PlaceFromNode(entry);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, &entry.motion, entry.simulated,
                                                      btVector3(0, 0, 0));
        entry.rigid = std::make_unique<btRigidBody>(info);
        entry.rigid->setUserPointer(&entry);
        entry.rigid->setWorldTransform(entry.motion.transform);
        entry.rigid->setInterpolationWorldTransform(entry.motion.transform);
        if (entry.builtAsBody) {
            ApplySettings(entry);
            entry.rigid->setLinearVelocity(linear);
            entry.rigid->setAngularVelocity(angular);
        }
        entry.shapeDirty = false;
        entry.settingsDirty = false;
    }

    /// Whether the colliders that would be built differ from those that are.
    static bool CollidersChanged(Entry& entry) {
        const std::size_t before = entry.colliders.size();
        std::erase_if(entry.colliders, [](const Ref<Collider>& ref) { return !ref.Alive(); });
        if (entry.colliders.size() != before) {
            return true;
        }
        std::size_t built = 0;
        for (const Ref<Collider>& ref : entry.colliders) {
            if (!ref->Enabled()) {
                continue;
            }
            if (built >= entry.builtColliders.size() || !(entry.builtColliders[built] == ref)) {
                return true;
            }
            ++built;
        }
        return built != entry.builtColliders.size();
    }

    static bool Gone(const Entry& entry) {
        return !entry.node.Alive() ||
               (!entry.body.Alive() && std::none_of(entry.colliders.begin(), entry.colliders.end(),
                                                    [](const Ref<Collider>& c) { return c.Alive(); }));
    }

    void RemoveEntry(Entry& entry) {
        RemoveFromWorld(entry);
        byNode.erase(entry.key);
    }

    /// Rebuilds, re-sets or adds and removes an entry as its node, body and colliders now are.
    void Restructure(Entry& entry) {
        const Node& node = *entry.node.Get();
        const bool active = node.ActiveInHierarchy();
        if (CollidersChanged(entry) || entry.body.Alive() != entry.builtAsBody ||
            LossyScale(node) != entry.builtScale) {
            entry.shapeDirty = true;
        }
        if (layersChanged) {
            entry.settingsDirty = true;
        }
        if (entry.inWorld && (!active || entry.shapeDirty || entry.settingsDirty)) {
            RemoveFromWorld(entry);
        }
        if (entry.shapeDirty) {
            Rebuild(entry);
        } else if (entry.settingsDirty) {
            ApplySettings(entry);
        }
        const bool simulate = active && (entry.builtAsBody || entry.layers != 0);
        if (simulate && !entry.inWorld) {
            AddToWorld(entry);
        }
    }

    /// Brings Bullet's objects up to date with the scene. When stepping, requested moves and drag
    /// apply too. Only what changed is rebuilt: entries told of a change (bodies and colliders
    /// added, removed or set anew), every entry once anything was shown, hidden, switched or
    /// destroyed, and entries whose node was placed anew. A query on the layers of `places` alone
    /// places only the objects on those layers; the others keep their old place until a step.
    void Flush(bool stepping, float step, LayerMask places = ~LayerMask{0}) {
        const std::uint64_t activity = context.ActivityVersion();
        const bool everything = layersChanged || activity != seenActivity;
        seenActivity = activity;

        // Entries whose node, body and colliders are all gone leave.
        bool anyGone = false;
        const auto check = [&](Entry& entry) {
            if (Gone(entry)) {
                RemoveEntry(entry);
                entry.gone = true;
                anyGone = true;
            }
        };
        if (everything) {
            for (auto& entry : entries) {
                check(*entry);
            }
        } else {
            for (Entry* entry : changed) {
                check(*entry);
            }
        }
        if (anyGone) {
            for (auto& joint : joints) {
                if ((joint->a != nullptr && joint->a->gone) || (joint->b != nullptr && joint->b->gone)) {
                    DetachConstraint(*joint);
                }
            }
            std::erase_if(changed, [](const Entry* entry) { return entry->gone; });
            std::erase_if(entries, [](const std::unique_ptr<Entry>& entry) { return entry->gone; });
            ++membershipVersion;
        }

        if (jointsDirty || everything) {
            JoinJointedSkeletons();
        }

        // The rest, in creation order, which is also the order Bullet sees objects in.
        if (everything) {
            for (auto& entry : entries) {
                Restructure(*entry);
            }
        } else {
            std::sort(changed.begin(), changed.end(),
                      [](const Entry* a, const Entry* b) { return a->serial < b->serial; });
            for (Entry* entry : changed) {
                Restructure(*entry);
            }
        }
        for (Entry* entry : changed) {
            entry->queued = false;
        }
        changed.clear();
        layersChanged = false;

        const auto sync = [&](Entry& entry) {
            if (entry.parked && !entry.moveRequested) {
                NoteParkedMove(entry);  // carried out when something looks at the body
                return;
            }
            const bool moved = entry.nodeObject->PlacementVersion() != entry.syncedPlacement;
            // Most entries did not move: static scenery, kinematic bones and sleeping bodies at rest
            // need nothing, and only a step has work for a body that stands still.
            if (!moved && !(stepping && HasStepWork(entry))) {
                return;
            }
            if (moved && LossyScale(*entry.nodeObject) != entry.builtScale) {
                Restructure(entry);  // a new scale here or up the tree: new shapes
            }
            if (entry.inWorld) {
                SyncFromNode(entry, stepping, step, moved);
            }
        };
        if (places == ~LayerMask{0}) {
            for (auto& owned : entries) {
                if (owned->inWorld) {
                    sync(*owned);
                }
            }
        } else {
            // A new scale rebuilds only that entry, so the list stays the one to walk; the index
            // keeps the walk valid should the list be made again.
            const LayerList& on = InWorldOn(places);
            for (std::size_t i = 0; i < on.entries.size(); ++i) {
                if (on.entries[i]->inWorld) {
                    sync(*on.entries[i]);
                }
            }
        }
        UpdateParking();
        ApplySlides();

        if (jointsDirty || everything) {
            UpdateJoints();
        }
    }

    /// Whether a dynamic body could ever touch the kinematic one: what the pair filter would let
    /// through, awake or asleep (a kinematic body that moves into a sleeping one wakes it).
    static bool CouldPair(const Entry& kinematic, const Entry& dynamic) {
        const btBroadphaseProxy* k = kinematic.rigid->getBroadphaseHandle();
        const btBroadphaseProxy* d = dynamic.rigid->getBroadphaseHandle();
        if (k == nullptr || d == nullptr) {
            return true;
        }
        return (k->m_collisionFilterGroup & d->m_collisionFilterMask) != 0 &&
               (d->m_collisionFilterGroup & k->m_collisionFilterMask) != 0 &&
               PairIdentity::Touch(*kinematic.rigid, *dynamic.rigid);
    }

    /// Parks the kinematic bodies that no dynamic body could touch, nor a joint holds to one, and
    /// brings back those that one now could. Looked at again only when bodies enter or leave the
    /// world, turn kinematic or dynamic, change skeleton or are joined.
    void UpdateParking() {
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
            } else if (!parkable && entry.parked) {
                Unpark(entry);
                entry.parked = false;
            }
        }
    }

    /// Brings a parked body to where its node is, with the bounds and the sleep state it would
    /// have had if every step had carried it along: a kinematic body that moves is awake, and one
    /// that stood still for Bullet's deactivation time since its last move is asleep. Its speed is
    /// what Bullet reckons from its motion within a step, which a body placed between steps does not
    /// have, so it needs nothing here.
    void Unpark(Entry& entry) {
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

    /// Notes when a parked body's node last moved, as a sync would have found it: a placement set
    /// anew to where it was is no move. Reading the node's placement also makes it count its next
    /// change, one of an ancestor's included.
    void NoteParkedMove(Entry& entry) {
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

    /// The entries in the world with a collider on a layer of `mask`, in creation order: a query on
    /// some layers walks only these. Made again once anything entered or left the world or was
    /// built anew since.
    const LayerList& InWorldOn(LayerMask mask) {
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

    /// Tests the ray from `from` to `to` against the objects on a layer of `mask` as Bullet's world
    /// does, with its result to the last bit. Bullet walks its bounds trees (those of every layer)
    /// and tests each object on the mask whose bounds the ray meets; a tree node is met whenever
    /// one of its leaves is. Here only the objects on the mask are looked at, with Bullet's own
    /// bounds test on the very bounds its trees keep. Which of two hits Bullet keeps can depend on
    /// the order of its walk, so when the ray meets the bounds of more than one, its walk decides.
    void CastRay(const btVector3& from, const btVector3& to, LayerMask mask,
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
        for (const Entry* entry : InWorldOn(mask).entries) {
            const auto* proxy = static_cast<const btDbvtProxy*>(entry->rigid->getBroadphaseHandle());
            if (proxy == nullptr || proxy->leaf == nullptr) {
                world.rayTest(from, to, callback);
                return;
            }
            const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
            btScalar near = 1;
            if (!btRayAabb2(from, inverse, signs, bounds, near, 0, lambdaMax)) {
                continue;
            }
            if (met != nullptr) {
                world.rayTest(from, to, callback);
                return;
            }
            met = entry->rigid.get();
        }
        if (met == nullptr) {
            return;
        }
        btTransform fromPlacement;
        fromPlacement.setIdentity();
        fromPlacement.setOrigin(from);
        btTransform toPlacement;
        toPlacement.setIdentity();
        toPlacement.setOrigin(to);
        btCollisionWorld::rayTestSingle(fromPlacement, toPlacement, met, met->getCollisionShape(),
                                        met->getWorldTransform(), callback);
    }

    /// Brings every parked body on a layer of `mask` up to date.
    void UnparkOn(LayerMask mask) {
        for (const auto& entry : entries) {
            if (entry->parked && (entry->layers & mask) != 0) {
                Unpark(*entry);
            }
        }
    }

    /// Whether a step has work for the entry's body even when its node stands still: a requested
    /// move or turn, or drag on an awake dynamic body (see SyncFromNode).
    static bool HasStepWork(const Entry& entry) {
        return entry.builtAsBody &&
               (entry.moveRequested || (!entry.rigid->isKinematicObject() && entry.rigid->isActive()));
    }

    void SyncFromNode(Entry& entry, bool stepping, float step, bool moved) {
        Node& node = *entry.nodeObject;
        RigidBody* body = entry.builtAsBody ? entry.LiveBody() : nullptr;
        if (stepping && body != nullptr && entry.moveRequested) {
            entry.moveRequested = false;
            if (body->movePosition && body->moveSlides && entry.IsDynamic()) {
                // Travelled once every body stands where this step starts (see Flush).
                slides.push_back({&entry, *body->movePosition});
            } else if (body->movePosition) {
                node.SetPosition(*body->movePosition);
            }
            if (body->moveRotation) {
                node.SetRotation(*body->moveRotation);
                HoldTurn(entry);
            }
            body->movePosition.reset();
            body->moveRotation.reset();
            moved = true;
        }
        if (moved && body != nullptr && !body->IsKinematic()) {
            // Only the dynamic bodies write their nodes back, in the order of their depth.
            const int depth = Depth(node);
            if (depth != entry.depth) {
                entry.depth = depth;
                writeOrderDirty = true;
            }
        }
        if (moved) {
            if (node.Position() != entry.syncedPosition || node.Rotation() != entry.syncedRotation) {
                PlaceFromNode(entry);
            } else {
                node.WorldMatrix();
                entry.syncedPlacement = node.PlacementVersion();
            }
        }
        if (stepping && body != nullptr && !body->IsKinematic() && entry.rigid->isActive()) {
            // Drag as a game designer reads it: each step divides the speed by (1 + step × drag).
            btRigidBody& rigid = *entry.rigid;
            rigid.setLinearVelocity(rigid.getLinearVelocity() / (1.0f + step * body->Drag()));
            rigid.setAngularVelocity(rigid.getAngularVelocity() / (1.0f + step * body->AngularDrag()));
        }
    }

    static int Depth(const Node& node) {
        int depth = 0;
        for (const Node* n = node.Parent(); n != nullptr; n = n->Parent()) {
            ++depth;
        }
        return depth;
    }

    /// A joint is in the solver only while one of its bones is moved by the simulation: between two
    /// kinematic bones it could do nothing, and every step would still look at it.
    void UpdateJoints() {
        jointsDirty = false;
        for (auto& joint : joints) {
            if (!joint->joint.Alive()) {
                DetachConstraint(*joint);
            }
        }
        std::erase_if(joints, [this](const std::unique_ptr<JointEntry>& joint) {
            if (joint->joint.Alive()) {
                return false;
            }
            if (auto it = jointsByKey.find(joint->key);
                it != jointsByKey.end() && it->second == joint.get()) {
                jointsByKey.erase(it);
            }
            return true;
        });
        for (auto& joint : joints) {
            UpdateJoint(*joint);
        }
        jointsDirty = false;
    }

    void UpdateJoint(JointEntry& joint) {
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
        Unpark(*a);
        Unpark(*b);
        if (!joint.framesKnown) {
            const Node& node = bone->GetNode();
            const glm::vec3 anchorWorld = glm::vec3(node.WorldMatrix() * glm::vec4(bone->Anchor(), 1.0f));
            const glm::quat frameRotation = node.Rotation() * TwistFrame(bone->Axis());
            const btTransform worldFrame(ToBt(frameRotation), ToBt(anchorWorld));
            joint.frameA = FromCentre(*a) * a->rigid->getWorldTransform().inverse() * worldFrame;
            joint.frameB = FromCentre(*b) * b->rigid->getWorldTransform().inverse() * worldFrame;
            joint.framesKnown = true;
        }
        if (joint.constraint != nullptr || (!a->IsDynamic() && !b->IsDynamic())) {
            return;
        }
        joint.constraint = std::make_unique<btConeTwistConstraint>(*a->rigid, *b->rigid,
                                                                   FromCentre(*a).inverse() * joint.frameA,
                                                                   FromCentre(*b).inverse() * joint.frameB);
        const float swing = glm::radians(bone->SwingLimit());
        joint.constraint->setLimit(swing, swing, glm::radians(bone->TwistLimit()));
        world.addConstraint(joint.constraint.get(), true);
        parkingDirty = true;  // a parked bone held to a dynamic one is simulated again
        joint.a = a;
        joint.b = b;
        ++a->attachedJoints;
        ++b->attachedJoints;
        a->rigid->activate(true);
        b->rigid->activate(true);
    }

    /// From the frame of an entry's simulated object to its node's.
    static btTransform FromCentre(const Entry& entry) {
        return btTransform(btQuaternion::getIdentity(), ToBt(entry.centre));
    }

    /// The two bodies' skeletons become one, named after the older of the two.
    void JoinSkeletons(const Entry& a, const Entry& b) {
        const int one = a.identity.skeleton;
        const int other = b.identity.skeleton;
        if (one == other) {
            return;
        }
        const int kept = std::min(one, other);
        const int gone = std::max(one, other);
        for (auto& entry : entries) {
            if (entry->identity.skeleton != gone) {
                continue;
            }
            entry->identity.skeleton = kept;
            parkingDirty = true;
            if (entry->rigid != nullptr) {
                entry->identity.WriteTo(*entry->rigid);
                if (entry->inWorld && skeletonsApart != 0) {
                    // The broadphase turned away its pairs with the other skeleton: it looks again.
                    world.refreshBroadphaseProxy(entry->rigid.get());
                }
            }
        }
    }

    /// Bodies joined by a bone joint are of one skeleton. Looked at before bodies enter the world,
    /// so that a character's bones meet one another from their first step.
    void JoinJointedSkeletons() {
        for (const auto& joint : joints) {
            const BoneJoint* bone = joint->joint.Get();
            const RigidBody* other = bone != nullptr ? bone->ConnectedBody().Get() : nullptr;
            if (other == nullptr) {
                continue;
            }
            const Entry* a = FindEntry(bone->GetNode());
            const Entry* b = FindEntry(other->GetNode());
            if (a != nullptr && b != nullptr && a != b) {
                JoinSkeletons(*a, *b);
            }
        }
    }

    /// A rotation that takes the x axis, the twist axis of Bullet's cone joint, to `axis`.
    static glm::quat TwistFrame(const glm::vec3& axis) {
        const glm::vec3 x(1, 0, 0);
        const glm::vec3 to = glm::normalize(axis);
        const float cosine = glm::dot(x, to);
        if (cosine > 0.9999f) {
            return {1, 0, 0, 0};
        }
        if (cosine < -0.9999f) {
            return glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        }
        return glm::angleAxis(std::acos(cosine), glm::normalize(glm::cross(x, to)));
    }

    /// Brings the bounds of the awake bodies on a layer of `mask` up to date: the last step moved
    /// them after it computed their bounds, and code may have moved them since. A line cast or a
    /// sweep looks only at those layers, and the other bodies' bounds wait for the next step.
    void RefreshBounds(LayerMask mask) {
        for (Entry* entry : InWorldOn(mask).entries) {
            if (entry->parked) {
                Unpark(*entry);
            } else if (entry->rigid->isActive()) {
                world.updateSingleAabb(entry->rigid.get());
            }
        }
    }

    /// Moves each body that was asked to slide as far toward its goal as it gets before it meets
    /// something it collides with. Its shapes are swept from where it stands; only what it runs into
    /// stops it (a contact whose normal does not oppose the motion, such as the ground under a unit
    /// sliding along it, does not), and frozen axes keep their value.
    void ApplySlides() {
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

    /// Keeps the nearest hit that the sweeping body runs into.
    struct SlideCallback final : btCollisionWorld::ClosestConvexResultCallback {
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

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                 bool normalInWorldSpace) override {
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

    /// The share of the way from `from` to `to` the entry's shapes travel freely, less a small gap
    /// so that the body ends just short of what stopped it.
    btScalar SlideFraction(Entry& entry, const glm::vec3& from, const glm::vec3& to) {
        const btVector3 motion = ToBt(to - from);
        const btScalar length = motion.length();
        if (length < btScalar(1e-6) || entry.shape == nullptr || entry.rigid == nullptr ||
            entry.rigid->getBroadphaseHandle() == nullptr) {
            return 1;
        }
        const btTransform start = entry.PlacementFor(from, entry.node.Get()->Rotation());
        btScalar fraction = 1;
        for (int i = 0; i < entry.shape->getNumChildShapes(); ++i) {
            const btCollisionShape* child = entry.shape->getChildShape(i);
            if (!child->isConvex()) {
                continue;
            }
            const btTransform childStart = start * entry.shape->getChildTransform(i);
            btTransform childEnd = childStart;
            childEnd.setOrigin(childStart.getOrigin() + motion);
            SlideCallback callback(entry.rigid.get(), *entry.node.Get(), childStart.getOrigin(),
                                   childEnd.getOrigin());
            world.convexSweepTest(static_cast<const btConvexShape*>(child), childStart, childEnd, callback);
            if (callback.hasHit()) {
                fraction = std::min(fraction, callback.m_closestHitFraction);
            }
        }
        if (fraction >= 1) {
            return 1;
        }
        return std::max(btScalar(0), fraction - kSlideGap / length);
    }

    /// A turn that code gives a dynamic body is where the body ends the step: contacts do not spin
    /// it (a unit sliding along a wall keeps the facing it was given) and any spin it had is gone.
    void HoldTurn(Entry& entry) {
        if (!entry.IsDynamic()) {
            return;
        }
        entry.rigid->setAngularVelocity(btVector3(0, 0, 0));
        entry.rigid->setAngularFactor(btVector3(0, 0, 0));
        heldTurns.push_back(&entry);
    }

    void ReleaseTurns() {
        for (Entry* entry : heldTurns) {
            if (const RigidBody* body = entry->LiveBody()) {
                entry->rigid->setAngularFactor(AngularFactor(body->Constraints()));
            }
        }
        heldTurns.clear();
    }

    /// Dynamic bodies write their nodes' placement, parents first so that a child's is final.
    /// Bodies asleep since the last write have not moved and are left alone.
    void WriteBack() {
        if (writeOrderDirty) {
            writeOrder.clear();
            for (auto& entry : entries) {
                if (entry->inWorld && entry->IsDynamic()) {
                    entry->depth = Depth(*entry->nodeObject);
                    writeOrder.push_back(entry.get());
                }
            }
            std::stable_sort(writeOrder.begin(), writeOrder.end(),
                             [](const Entry* a, const Entry* b) { return a->depth < b->depth; });
            writeOrderDirty = false;
        }
        for (Entry* entry : writeOrder) {
            const bool awake = entry->rigid->isActive();
            if (!awake && !entry->awakeAtWrite) {
                continue;
            }
            entry->awakeAtWrite = awake;
            Node& node = *entry->nodeObject;
            const btTransform& transform = entry->rigid->getWorldTransform();
            node.SetPosition(entry->NodePositionFor(transform));
            node.SetRotation(glm::normalize(ToGlm(transform.getRotation())));
            node.WorldMatrix();
            entry->syncedPlacement = node.PlacementVersion();
            entry->syncedPosition = node.Position();
            entry->syncedRotation = node.Rotation();
        }
    }

    /// Bullet keeps contacts and pair algorithms in pools it fills when the world is made, and takes
    /// what does not fit from the heap. Its default of 4096 of each writes some 4 MB at every level
    /// load; a level's busiest moments (a pile of bodies at the police point, the carried stack)
    /// touch a few hundred pairs.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }

    Context& context;
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    FrozenAxisWorld world{&dispatcher, &broadphase, &solver, &configuration};
    MovablePairFilter pairFilter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<LayerMask, kLayerCount> collisionMasks{};
    LayerMask skeletonsApart = 0;  // layers where bones of different skeletons pass through one another
    bool layersChanged = false;
    std::uint64_t seenActivity = 0;
    // Creation order, which is also the order Bullet sees objects in: a run repeats exactly.
    std::vector<std::unique_ptr<Entry>> entries;
    std::uint64_t nextSerial = 0;
    std::unordered_map<std::uint64_t, Entry*> byNode;  // look-up only, never walked
    std::vector<Entry*> changed;                       // told of a change since the last update
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::unordered_map<std::uint64_t, JointEntry*> jointsByKey;  // look-up only
    bool jointsDirty = false;
    std::vector<Entry*> writeOrder;  // the dynamic bodies in the world, parents first
    bool writeOrderDirty = true;
    std::vector<Entry*> heldTurns;  // during a step only
    bool parkingDirty = true;
    std::vector<Entry*> dynamicInWorld;  // while parking is looked at only
    // Counts every entry entering or leaving the world, being built anew or going.
    std::uint64_t membershipVersion = 0;
    std::array<LayerList, 4> layerLists;  // the last masks queried
    std::size_t nextLayerList = 0;
    std::uint64_t stepsDone = 0;
    btScalar lastStepLength = 0;
    struct Slide {
        Entry* entry;
        glm::vec3 goal;
    };
    std::vector<Slide> slides;  // during a step's update only
};

PhysicsWorld::PhysicsWorld(Context& context) : impl(std::make_unique<Impl>(context)) {
    context.AddFixedStepSystem([this](float fixedStep) { Step(fixedStep); });
}

PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::Gravity() const {
    return impl->gravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    impl->gravity = gravity;
    impl->world.setGravity(ToBt(gravity));
    for (auto& entry : impl->entries) {
        if (entry->rigid != nullptr) {
            impl->ApplyGravity(*entry);
            if (entry->IsDynamic()) {
                entry->rigid->activate(true);
            }
        }
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        return false;
    }
    return (impl->collisionMasks[static_cast<std::size_t>(a)] & LayerBit(b)) != 0;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        return;
    }
    auto& masks = impl->collisionMasks;
    if (collide) {
        masks[static_cast<std::size_t>(a)] |= LayerBit(b);
        masks[static_cast<std::size_t>(b)] |= LayerBit(a);
    } else {
        masks[static_cast<std::size_t>(a)] &= ~LayerBit(b);
        masks[static_cast<std::size_t>(b)] &= ~LayerBit(a);
    }
    impl->layersChanged = true;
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
    impl->skeletonsApart ^= LayerBit(layer);
    impl->layersChanged = true;  // every object leaves the world and comes back with its new pairs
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

int PhysicsWorld::SimulatedObjectCount() {
    impl->Flush(false, 0.0f);
    return static_cast<int>(std::count_if(impl->entries.begin(), impl->entries.end(),
                                          [](const std::unique_ptr<Impl::Entry>& e) { return e->inWorld; }));
}

int PhysicsWorld::AwakeBodyCount() {
    impl->Flush(false, 0.0f);
    impl->UnparkOn(kAllLayers);
    return static_cast<int>(
        std::count_if(impl->entries.begin(), impl->entries.end(), [](const std::unique_ptr<Impl::Entry>& e) {
            return e->inWorld && e->builtAsBody && e->rigid->isActive();
        }));
}

int PhysicsWorld::SolvedJointCount() {
    impl->Flush(false, 0.0f);
    return impl->world.getNumConstraints();
}

int PhysicsWorld::PairCount() const {
    return impl->world.getPairCache()->getNumOverlappingPairs();
}

void PhysicsWorld::Step(float fixedStep) {
    impl->Flush(true, fixedStep);
    impl->world.stepSimulation(fixedStep, 0, fixedStep);
    ++impl->stepsDone;
    impl->lastStepLength = fixedStep;
    impl->ReleaseTurns();
    impl->WriteBack();
}

void PhysicsWorld::AddBody(RigidBody& body) {
    Impl::Entry& entry = impl->EntryFor(body.GetNode());
    if (RigidBody* existing = entry.body.Get(); existing != nullptr && existing != &body) {
        impl->context.GetLog().Write("physics: node '" + body.GetNode().Name() +
                                     "' already has a body; the second one is not simulated");
        return;
    }
    entry.body = Ref<RigidBody>(&body);
    entry.shapeDirty = true;
    impl->Queue(entry);
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    if (Impl::Entry* entry = impl->FindEntry(body.GetNode());
        entry != nullptr && entry->body.Get() == &body) {
        entry->shapeDirty = true;  // rebuilt at the next update: as another body, static scenery, or dropped
        entry->body = {};
        entry->moveRequested = false;
        // A second body that waited on this node takes over.
        for (Behaviour* behaviour : body.GetNode().Behaviours()) {
            auto* other = dynamic_cast<RigidBody*>(behaviour);
            if (other != nullptr && other != &body && other->IsAlive()) {
                entry->body = Ref<RigidBody>(other);
                entry->moveRequested = other->movePosition.has_value() || other->moveRotation.has_value();
                break;
            }
        }
        impl->Queue(*entry);
    }
}

void PhysicsWorld::BodySettingsChanged(RigidBody& body) {
    if (Impl::Entry* entry = impl->FindEntry(body.GetNode());
        entry != nullptr && entry->body.Get() == &body) {
        entry->settingsDirty = true;
        impl->Queue(*entry);
    }
}

void PhysicsWorld::BodyMoveRequested(RigidBody& body) {
    if (Impl::Entry* entry = impl->FindEntry(body.GetNode());
        entry != nullptr && entry->body.Get() == &body) {
        entry->moveRequested = true;
    }
}

bool PhysicsWorld::BodySleeping(const RigidBody& body) const {
    const btRigidBody* rigid = impl->CurrentBody(body);
    const Impl::Entry* entry = impl->FindEntry(body.GetNode());
    return rigid != nullptr && entry->inWorld && !rigid->isActive();
}

glm::vec3 PhysicsWorld::BodyVelocity(const RigidBody& body) const {
    const btRigidBody* rigid = impl->CurrentBody(body);
    return rigid != nullptr ? ToGlm(rigid->getLinearVelocity()) : body.pendingVelocity;
}

void PhysicsWorld::SetBodyVelocity(RigidBody& body, const glm::vec3& velocity) {
    if (btRigidBody* rigid = impl->CurrentBody(body)) {
        // A body that code keeps moving, however slowly, is not at rest; one kept still may sleep.
        if (rigid->getLinearVelocity() != ToBt(velocity) || velocity != glm::vec3(0.0f)) {
            rigid->setLinearVelocity(ToBt(velocity));
            rigid->activate(true);
        }
    } else {
        body.pendingVelocity = velocity;
    }
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const RigidBody& body) const {
    const btRigidBody* rigid = impl->CurrentBody(body);
    return rigid != nullptr ? ToGlm(rigid->getAngularVelocity()) : body.pendingAngularVelocity;
}

void PhysicsWorld::SetBodyAngularVelocity(RigidBody& body, const glm::vec3& velocity) {
    if (btRigidBody* rigid = impl->CurrentBody(body)) {
        if (rigid->getAngularVelocity() != ToBt(velocity) || velocity != glm::vec3(0.0f)) {
            rigid->setAngularVelocity(ToBt(velocity));
            rigid->activate(true);
        }
    } else {
        body.pendingAngularVelocity = velocity;
    }
}

void PhysicsWorld::AddCollider(Collider& collider) {
    Impl::Entry& entry = impl->EntryFor(collider.GetNode());
    entry.colliders.push_back(Ref<Collider>(&collider));
    entry.shapeDirty = true;
    impl->Queue(entry);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (Impl::Entry* entry = impl->FindEntry(collider.GetNode())) {
        entry->shapeDirty = true;
        impl->Queue(*entry);
    }
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    RemoveCollider(collider);
}

void PhysicsWorld::AddJoint(BoneJoint& joint) {
    auto entry = std::make_unique<Impl::JointEntry>();
    entry->joint = Ref<BoneJoint>(&joint);
    entry->key = KeyOf(joint);
    impl->jointsByKey.emplace(entry->key, entry.get());
    impl->joints.push_back(std::move(entry));
    impl->jointsDirty = true;
}

void PhysicsWorld::RemoveJoint(BoneJoint& joint) {
    if (auto it = impl->jointsByKey.find(KeyOf(joint)); it != impl->jointsByKey.end()) {
        impl->DetachConstraint(*it->second);
        impl->jointsByKey.erase(it);  // the entry itself leaves at the next update
    }
    impl->jointsDirty = true;
}

void PhysicsWorld::JointChanged(BoneJoint& joint) {
    if (auto it = impl->jointsByKey.find(KeyOf(joint)); it != impl->jointsByKey.end()) {
        impl->DetachConstraint(*it->second);
        it->second->framesKnown = false;
    }
    impl->jointsDirty = true;
}

}  // namespace Engine
