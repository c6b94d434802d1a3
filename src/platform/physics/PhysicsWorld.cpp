#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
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
class FrozenAxisWorld final : public btDiscreteDynamicsWorld {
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
};

}  // namespace

struct PhysicsWorld::Impl {
    /// Everything the simulation holds for one node: its body (if any) and the shape of its colliders.
    struct Entry {
        NodeRef node;
        std::uint64_t key = 0;
        Ref<RigidBody> body;
        std::vector<Ref<Collider>> colliders;

        NodeMotion motion;
        std::unique_ptr<btCompoundShape> shape;
        std::vector<std::unique_ptr<btCollisionShape>> childShapes;
        std::unique_ptr<btRigidBody> rigid;
        std::vector<Ref<Collider>> builtColliders;
        bool builtAsBody = false;
        LayerMask layers = 0;

        bool shapeDirty = true;
        bool settingsDirty = true;
        bool inWorld = false;
        glm::vec3 syncedPosition{0.0f};
        glm::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 builtScale{1.0f};  // the node's scale the shapes were made for

        RigidBody* LiveBody() const { return body.Get(); }
        bool IsDynamic() const {
            const RigidBody* b = body.Get();
            return builtAsBody && b != nullptr && !b->IsKinematic();
        }
    };

    struct JointEntry {
        Ref<BoneJoint> joint;
        std::unique_ptr<btConeTwistConstraint> constraint;
        Entry* a = nullptr;
        Entry* b = nullptr;
        // The joint's frames relative to each body, fixed when the joint is first built so that
        // taking a bone out of the world and back does not move its rest pose.
        bool framesKnown = false;
        btTransform frameA;
        btTransform frameB;
    };

    explicit Impl(Context& owner) : context(owner) {
        collisionMasks.fill(kAllLayers);
        world.setGravity(ToBt(gravity));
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
        entry->key = key;
        Entry& result = *entry;
        byNode.emplace(key, &result);
        entries.push_back(std::move(entry));
        return result;
    }

    Entry* FindEntry(const Node& node) const {
        auto it = byNode.find(KeyOf(node));
        return it != byNode.end() ? it->second : nullptr;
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

    void DetachConstraint(JointEntry& joint) {
        if (joint.constraint != nullptr) {
            world.removeConstraint(joint.constraint.get());
            joint.constraint.reset();
        }
        joint.a = nullptr;
        joint.b = nullptr;
    }

    void DetachJointsOf(const Entry& entry) {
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
        world.removeRigidBody(entry.rigid.get());
        entry.inWorld = false;
    }

    void AddToWorld(Entry& entry) {
        LayerMask collidesWith = 0;
        for (int layer = 0; layer < kLayerCount; ++layer) {
            if ((entry.layers & LayerBit(layer)) != 0) {
                collidesWith |= collisionMasks[static_cast<std::size_t>(layer)];
            }
        }
        world.addRigidBody(entry.rigid.get(), FilterBits(entry.layers), FilterBits(collidesWith));
        ApplyGravity(entry);
        entry.inWorld = true;
    }

    void ApplyGravity(Entry& entry) {
        const RigidBody* body = entry.LiveBody();
        if (!entry.builtAsBody || body == nullptr || body->IsKinematic()) {
            return;
        }
        entry.rigid->setGravity(body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    }

    void PlaceFromNode(Entry& entry) {
        const Node& node = *entry.node.Get();
        entry.syncedPosition = node.Position();
        entry.syncedRotation = node.Rotation();
        const btTransform transform(ToBt(entry.syncedRotation), ToBt(entry.syncedPosition));
        entry.motion.transform = transform;
        if (entry.rigid != nullptr) {
            entry.rigid->setWorldTransform(transform);
            entry.rigid->setInterpolationWorldTransform(transform);
            if (entry.inWorld) {
                world.updateSingleAabb(entry.rigid.get());
            }
        }
    }

    btVector3 Inertia(const Entry& entry, float mass) const {
        btVector3 inertia(0, 0, 0);
        if (entry.shape != nullptr && entry.shape->getNumChildShapes() > 0) {
            entry.shape->calculateLocalInertia(mass, inertia);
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
        if (body->IsKinematic()) {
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
        rigid.setActivationState(DISABLE_DEACTIVATION);
        ApplyGravity(entry);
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
        entry.shape = std::make_unique<btCompoundShape>(true, static_cast<int>(entry.colliders.size()));
        entry.builtColliders.clear();
        entry.layers = 0;
        for (const Ref<Collider>& ref : entry.colliders) {
            const Collider* collider = ref.Get();
            if (collider == nullptr || !collider->Enabled()) {
                continue;
            }
            const ColliderShape description = collider->Shape();
            std::unique_ptr<btCollisionShape> child = MakeShape(description, scale);
            child->setUserIndex(collider->Layer());
            entry.shape->addChildShape(
                btTransform(btQuaternion::getIdentity(), ToBt(description.center * scale)), child.get());
            entry.childShapes.push_back(std::move(child));
            entry.builtColliders.push_back(ref);
            entry.layers |= LayerBit(collider->Layer());
        }

        entry.builtAsBody = body != nullptr;
        PlaceFromNode(entry);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, &entry.motion, entry.shape.get(),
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

    void RemoveEntry(Entry& entry) {
        RemoveFromWorld(entry);
        byNode.erase(entry.key);
    }

    /// Brings Bullet's objects up to date with the scene. When stepping, requested moves and drag
    /// apply too.
    void Flush(bool stepping, float step) {
        for (auto& joint : joints) {
            if (!joint->joint.Alive()) {
                DetachConstraint(*joint);
            }
        }
        std::erase_if(joints, [](const std::unique_ptr<JointEntry>& joint) { return !joint->joint.Alive(); });

        for (auto& entry : entries) {
            const bool gone =
                !entry->node.Alive() ||
                (!entry->body.Alive() && std::none_of(entry->colliders.begin(), entry->colliders.end(),
                                                      [](const Ref<Collider>& c) { return c.Alive(); }));
            if (gone) {
                RemoveEntry(*entry);
                entry.reset();
            }
        }
        std::erase_if(entries, [](const std::unique_ptr<Entry>& entry) { return entry == nullptr; });

        for (auto& owned : entries) {
            Entry& entry = *owned;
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
            if (entry.inWorld) {
                SyncFromNode(entry, stepping, step);
            }
        }
        layersChanged = false;
        ApplySlides();

        for (auto& joint : joints) {
            if (joint->constraint == nullptr) {
                BuildJoint(*joint);
            }
        }
    }

    void SyncFromNode(Entry& entry, bool stepping, float step) {
        Node& node = *entry.node.Get();
        RigidBody* body = entry.builtAsBody ? entry.LiveBody() : nullptr;
        if (stepping && body != nullptr && (body->movePosition || body->moveRotation)) {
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
        }
        if (node.Position() != entry.syncedPosition || node.Rotation() != entry.syncedRotation) {
            PlaceFromNode(entry);
        }
        if (stepping && body != nullptr && !body->IsKinematic()) {
            // Drag as a game designer reads it: each step divides the speed by (1 + step × drag).
            btRigidBody& rigid = *entry.rigid;
            rigid.setLinearVelocity(rigid.getLinearVelocity() / (1.0f + step * body->Drag()));
            rigid.setAngularVelocity(rigid.getAngularVelocity() / (1.0f + step * body->AngularDrag()));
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
        world.updateAabbs();  // the last step moved bodies after their bounds were computed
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
        const btTransform start(ToBt(entry.node.Get()->Rotation()), ToBt(from));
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

    void BuildJoint(JointEntry& joint) {
        BoneJoint* bone = joint.joint.Get();
        if (bone == nullptr || !bone->IsActiveAndEnabled()) {
            return;
        }
        Entry* a = FindEntry(bone->GetNode());
        const RigidBody* other = bone->ConnectedBody().Get();
        Entry* b = other != nullptr ? FindEntry(other->GetNode()) : nullptr;
        if (a == nullptr || b == nullptr || a == b || !a->inWorld || !b->inWorld || !a->builtAsBody ||
            !b->builtAsBody || b->body.Get() != other) {
            return;
        }
        if (!joint.framesKnown) {
            const Node& node = bone->GetNode();
            const glm::vec3 anchorWorld = glm::vec3(node.WorldMatrix() * glm::vec4(bone->Anchor(), 1.0f));
            const glm::quat frameRotation = node.Rotation() * TwistFrame(bone->Axis());
            const btTransform worldFrame(ToBt(frameRotation), ToBt(anchorWorld));
            joint.frameA = a->rigid->getWorldTransform().inverse() * worldFrame;
            joint.frameB = b->rigid->getWorldTransform().inverse() * worldFrame;
            joint.framesKnown = true;
        }
        joint.constraint =
            std::make_unique<btConeTwistConstraint>(*a->rigid, *b->rigid, joint.frameA, joint.frameB);
        const float swing = glm::radians(bone->SwingLimit());
        joint.constraint->setLimit(swing, swing, glm::radians(bone->TwistLimit()));
        world.addConstraint(joint.constraint.get(), true);
        joint.a = a;
        joint.b = b;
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

    void WriteBack() {
        // Parents first, so that writing a child's world placement is final.
        std::vector<std::pair<int, Entry*>> order;
        for (auto& entry : entries) {
            if (entry->inWorld && entry->IsDynamic()) {
                int depth = 0;
                for (const Node* n = entry->node->Parent(); n != nullptr; n = n->Parent()) {
                    ++depth;
                }
                order.emplace_back(depth, entry.get());
            }
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& left, const auto& right) { return left.first < right.first; });
        for (auto& [depth, entry] : order) {
            Node& node = *entry->node.Get();
            const btTransform& transform = entry->rigid->getWorldTransform();
            node.SetPosition(ToGlm(transform.getOrigin()));
            node.SetRotation(glm::normalize(ToGlm(transform.getRotation())));
            entry->syncedPosition = node.Position();
            entry->syncedRotation = node.Rotation();
        }
    }

    Context& context;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    FrozenAxisWorld world{&dispatcher, &broadphase, &solver, &configuration};
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<LayerMask, kLayerCount> collisionMasks{};
    bool layersChanged = false;
    // Creation order, which is also the order Bullet sees objects in: a run repeats exactly.
    std::vector<std::unique_ptr<Entry>> entries;
    std::unordered_map<std::uint64_t, Entry*> byNode;  // look-up only, never walked
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::vector<Entry*> heldTurns;  // during a step only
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

std::optional<LineCastHit> PhysicsWorld::LineCast(const glm::vec3& from, const glm::vec3& to,
                                                  LayerMask mask) {
    const float length = glm::length(to - from);
    if (!(length > 0.0f) || mask == 0) {
        return std::nullopt;
    }
    impl->Flush(false, 0.0f);
    impl->world.updateAabbs();  // the last step moved bodies after their bounds were computed
    LayerRayCallback callback(ToBt(from), ToBt(to), mask);
    impl->world.rayTest(ToBt(from), ToBt(to), callback);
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

void PhysicsWorld::Step(float fixedStep) {
    impl->Flush(true, fixedStep);
    impl->world.stepSimulation(fixedStep, 0, fixedStep);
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
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    if (Impl::Entry* entry = impl->FindEntry(body.GetNode());
        entry != nullptr && entry->body.Get() == &body) {
        entry->shapeDirty = true;  // rebuilt at the next update: as another body, static scenery, or dropped
        entry->body = {};
        // A second body that waited on this node takes over.
        for (Behaviour* behaviour : body.GetNode().Behaviours()) {
            auto* other = dynamic_cast<RigidBody*>(behaviour);
            if (other != nullptr && other != &body && other->IsAlive()) {
                entry->body = Ref<RigidBody>(other);
                break;
            }
        }
    }
}

void PhysicsWorld::BodySettingsChanged(RigidBody& body) {
    if (Impl::Entry* entry = impl->FindEntry(body.GetNode());
        entry != nullptr && entry->body.Get() == &body) {
        entry->settingsDirty = true;
    }
}

glm::vec3 PhysicsWorld::BodyVelocity(const RigidBody& body) const {
    const btRigidBody* rigid = impl->BuiltBody(body);
    return rigid != nullptr ? ToGlm(rigid->getLinearVelocity()) : body.pendingVelocity;
}

void PhysicsWorld::SetBodyVelocity(RigidBody& body, const glm::vec3& velocity) {
    if (btRigidBody* rigid = impl->BuiltBody(body)) {
        rigid->setLinearVelocity(ToBt(velocity));
    } else {
        body.pendingVelocity = velocity;
    }
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const RigidBody& body) const {
    const btRigidBody* rigid = impl->BuiltBody(body);
    return rigid != nullptr ? ToGlm(rigid->getAngularVelocity()) : body.pendingAngularVelocity;
}

void PhysicsWorld::SetBodyAngularVelocity(RigidBody& body, const glm::vec3& velocity) {
    if (btRigidBody* rigid = impl->BuiltBody(body)) {
        rigid->setAngularVelocity(ToBt(velocity));
    } else {
        body.pendingAngularVelocity = velocity;
    }
}

void PhysicsWorld::AddCollider(Collider& collider) {
    Impl::Entry& entry = impl->EntryFor(collider.GetNode());
    entry.colliders.push_back(Ref<Collider>(&collider));
    entry.shapeDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (Impl::Entry* entry = impl->FindEntry(collider.GetNode())) {
        entry->shapeDirty = true;
    }
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    RemoveCollider(collider);
}

void PhysicsWorld::AddJoint(BoneJoint& joint) {
    auto entry = std::make_unique<Impl::JointEntry>();
    entry->joint = Ref<BoneJoint>(&joint);
    impl->joints.push_back(std::move(entry));
}

void PhysicsWorld::RemoveJoint(BoneJoint& joint) {
    for (auto& entry : impl->joints) {
        if (entry->joint.Get() == &joint) {
            impl->DetachConstraint(*entry);
        }
    }
}

void PhysicsWorld::JointChanged(BoneJoint& joint) {
    for (auto& entry : impl->joints) {
        if (entry->joint.Get() == &joint) {
            impl->DetachConstraint(*entry);
            entry->framesKnown = false;
        }
    }
}

}  // namespace Engine
