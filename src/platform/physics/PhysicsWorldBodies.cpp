// The physics world's a node's Bullet object, built from its body and colliders, and its settings (the rest
// of PhysicsWorld::Impl: PhysicsWorldImpl.h).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

namespace {

/// What a collider's Bullet shape is made of at a node's scale: its kind and up to three sizes.
struct ShapeMeasure {
    enum class Kind : std::uint32_t { Box, Sphere, CapsuleX, CapsuleY, CapsuleZ };
    Kind kind = Kind::Sphere;
    std::array<float, 3> sizes{};  // the box's half extents; the radius; the radius and the cylinder's length
};

ShapeMeasure Measure(const ColliderShape& shape, const glm::vec3& scale) {
    switch (shape.kind) {
        case ColliderShape::Kind::Box: {
            const glm::vec3 half = shape.size * scale * 0.5f;
            return {ShapeMeasure::Kind::Box, {half.x, half.y, half.z}};
        }
        case ColliderShape::Kind::Sphere:
            return {ShapeMeasure::Kind::Sphere,
                    {shape.radius * std::max({scale.x, scale.y, scale.z}), 0.0f, 0.0f}};
        case ColliderShape::Kind::Capsule: {
            const int axis = std::clamp(shape.axis, 0, 2);
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float radius = shape.radius * std::max(scale[u], scale[v]);
            const float cylinder = shape.height * scale[axis] - 2.0f * radius;
            if (cylinder <= 0.0f) {
                return {ShapeMeasure::Kind::Sphere, {radius, 0.0f, 0.0f}};
            }
            const ShapeMeasure::Kind kind = axis == 0   ? ShapeMeasure::Kind::CapsuleX
                                            : axis == 2 ? ShapeMeasure::Kind::CapsuleZ
                                                        : ShapeMeasure::Kind::CapsuleY;
            return {kind, {radius, cylinder, 0.0f}};
        }
    }
    return {ShapeMeasure::Kind::Sphere, {shape.radius, 0.0f, 0.0f}};
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeMeasure& measure) {
    const auto& [a, b, c] = measure.sizes;
    switch (measure.kind) {
        case ShapeMeasure::Kind::Box:
            return std::make_unique<btBoxShape>(btVector3(a, b, c));
        case ShapeMeasure::Kind::Sphere:
            return std::make_unique<btSphereShape>(a);
        case ShapeMeasure::Kind::CapsuleX:
            return std::make_unique<btCapsuleShapeX>(a, b);
        case ShapeMeasure::Kind::CapsuleY:
            return std::make_unique<btCapsuleShape>(a, b);
        case ShapeMeasure::Kind::CapsuleZ:
            return std::make_unique<btCapsuleShapeZ>(a, b);
    }
    return std::make_unique<btSphereShape>(a);
}

// A body sleeps once it (with everything it touches or is joined to) has moved slower than this
// for two seconds, Bullet's deactivation time, and wakes when something touches it or code moves
// it. A limp body that has settled only trembles, far slower, yet the bodies unloaded on a pile at
// the police point trembled above a quarter of these speeds for half a minute while the physics
// solved them every step; one toppling over from rest is slower than this only for a fraction of
// a second, and a unit that code moves is awake whatever its speed.
constexpr float kSleepSpeed = 0.2f;         // world units per second
constexpr float kSleepAngularSpeed = 1.0f;  // radians per second

}  // namespace

glm::vec3 PhysicsWorld::Impl::LossyScale(const Node& node) {
    glm::vec3 scale(1.0f);
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        scale *= glm::abs(n->LocalScale());
    }
    return scale;
}

btVector3 PhysicsWorld::Impl::Inertia(const Entry& entry, float mass) const {
    btVector3 inertia(0, 0, 0);
    if (entry.simulated != nullptr && !entry.childShapes.empty()) {
        entry.simulated->calculateLocalInertia(mass, inertia);
    }
    return inertia;
}

btVector3 PhysicsWorld::Impl::AngularFactor(BodyConstraints c) {
    return {HasConstraint(c, BodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasConstraint(c, BodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasConstraint(c, BodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

void PhysicsWorld::Impl::ApplySettings(Entry& entry) {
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

std::shared_ptr<btCollisionShape> PhysicsWorld::Impl::SharedShape(const ColliderShape& description,
                                                                  const glm::vec3& scale, int layer) {
    const ShapeMeasure measure = Measure(description, scale);
    const std::array<std::uint32_t, 5> key{
        static_cast<std::uint32_t>(measure.kind), std::bit_cast<std::uint32_t>(measure.sizes[0]),
        std::bit_cast<std::uint32_t>(measure.sizes[1]), std::bit_cast<std::uint32_t>(measure.sizes[2]),
        static_cast<std::uint32_t>(layer)};
    std::weak_ptr<btCollisionShape>& kept = sharedShapes[key];
    if (std::shared_ptr<btCollisionShape> shape = kept.lock()) {
        return shape;
    }
    std::shared_ptr<btCollisionShape> shape = MakeShape(measure);
    shape->setUserIndex(layer);
    kept = shape;
    if (sharedShapes.size() > 2 * sharedShapesSwept + 16) {
        std::erase_if(sharedShapes, [](const auto& item) { return item.second.expired(); });
        sharedShapesSwept = sharedShapes.size();
    }
    return shape;
}

glm::vec3 PhysicsWorld::Impl::ShapesMiddle(
    const std::vector<std::pair<std::shared_ptr<btCollisionShape>, glm::vec3>>& shapes) {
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

void PhysicsWorld::Impl::Rebuild(Entry& entry) {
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
    std::vector<std::pair<std::shared_ptr<btCollisionShape>, glm::vec3>> built;  // shape, centre
    for (const Ref<Collider>& ref : entry.colliders) {
        const Collider* collider = ref.Get();
        if (collider == nullptr || !collider->Enabled()) {
            continue;
        }
        const ColliderShape description = collider->Shape();
        built.emplace_back(SharedShape(description, scale, collider->Layer()), description.center * scale);
        entry.builtColliders.push_back(ref);
        entry.layers |= LayerBit(collider->Layer());
    }
    entry.centre = ShapesMiddle(built);
    // One collider is simulated as itself, not as a compound of one. Between two compounds Bullet
    // looks at a pair of children only while their bounds overlap, which those of a body resting
    // on the ground (its contact at distance zero, its bounds flush with the ground's) stop doing
    // every few steps: it would fall freely for a step, sink in, be pushed back out slowly and
    // never come to rest. Only several colliders (or none) make a compound, with Bullet's bounds
    // tree of its children for its own contacts and casts; sweeps walk the children themselves.
    if (built.size() != 1) {
        entry.shape = std::make_unique<btCompoundShape>(true, static_cast<int>(built.size()));
        for (auto& [child, centre] : built) {
            entry.shape->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(centre - entry.centre)),
                                       child.get());
        }
    }
    for (auto& [child, centre] : built) {
        entry.childShapes.push_back(std::move(child));
    }
    entry.simulated = entry.shape != nullptr ? entry.shape.get() : entry.childShapes.front().get();

    entry.builtAsBody = body != nullptr;
    PlaceFromNode(entry);
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, &entry.motion, entry.simulated, btVector3(0, 0, 0));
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

bool PhysicsWorld::Impl::CollidersChanged(Entry& entry) {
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

}  // namespace Engine
