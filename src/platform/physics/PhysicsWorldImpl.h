#pragma once

// The inside of the physics world, private to physics/ (Bullet stays inside it): what is simulated
// for each node, and what the world keeps between steps. PhysicsWorld.cpp keeps the entries up to
// date with the scene and steps the world; the rest is split by subject:
//   PhysicsWorldBodies.cpp    a node's Bullet object, built from its body and colliders
//   PhysicsWorldRayCasts.cpp  line casts, and the objects of the world by layer
//   PhysicsWorldParking.cpp   kinematic bodies that no dynamic body could touch, kept out of Bullet's world
//   PhysicsWorldJoints.cpp    bone joints and skeletons
//   PhysicsWorldSlides.cpp    bodies that travel to a goal and stop at what they meet; held turns
// FrozenAxisWorld is Bullet's world as the step runs it; PairFilter.h, which pairs Bullet looks at.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Context.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/FrozenAxisWorld.h"
#include "platform/physics/PairFilter.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"

namespace Engine {

/// Everything the physics world simulates for one node: its body (if any) and the shape of its
/// colliders (PhysicsWorld::Impl::Entry). A body keeps a pointer to its own while it is the node's body.
struct PhysicsEntry {
    /// Where Bullet reads a kinematic body's placement each step, so that it knows how fast it moves.
    class NodeMotion final : public btMotionState {
    public:
        void getWorldTransform(btTransform& out) const override { out = transform; }
        void setWorldTransform(const btTransform& in) override { transform = in; }
        btTransform transform = btTransform::getIdentity();
    };

    NodeRef node;
    // The node itself, for the step's look at what moved. An entry is told when its node goes
    // (its body and colliders go with it) and leaves before the next look.
    Node* nodeObject = nullptr;
    std::uint64_t key = 0;
    std::uint64_t serial = 0;  // creation order
    Ref<RigidBody> body;
    std::vector<Ref<Collider>> colliders;

    NodeMotion motion;
    // The compound of the colliders' shapes, made only for several colliders (or none): one
    // collider's shape is simulated and swept as itself.
    std::unique_ptr<btCompoundShape> shape;
    // Shared with every entry whose collider makes the very same shape (see SharedShape).
    std::vector<std::shared_ptr<btCollisionShape>> childShapes;
    // What Bullet simulates: the compound, or the only child when the entry has one collider.
    btCollisionShape* simulated = nullptr;
    // Where the simulated object sits in its node's frame: the middle of the colliders (after
    // the node's scale). A body turns about it, so a limb hanging from its joint feels the pull
    // of gravity on its weight; the node is placed from the object through this offset.
    glm::vec3 centre{0.0f};
    std::unique_ptr<btRigidBody> rigid;
    std::vector<Ref<Collider>> builtColliders;
    bool builtAsBody = false;
    LayerMask layers = 0;
    int filterGroup = 0;  // its layers and the layers it collides with, as Bullet's broadphase filters
    int filterMask = 0;

    bool shapeDirty = true;
    bool settingsDirty = true;
    bool inWorld = false;
    bool queued = false;         // in the list of entries told of a change
    bool gone = false;           // leaving at this update
    bool moveRequested = false;  // its body asked to be moved or turned at the next step
    bool awakeAtWrite = false;   // awake when its placement was last written back
    // A kinematic body that no dynamic body could touch is parked: it is out of Bullet's world (its
    // bounds out of the broadphase, which every moving body would otherwise meet and turn away), the
    // step does not carry it along, and it is brought up to date only when something looks at it
    // (see Unpark). A kinematic body enters the world parked; UpdateParking puts it in Bullet's
    // world once a dynamic body could touch it, or a joint holds it to one.
    bool parked = false;
    std::uint64_t parkedClock = 0;     // the step up to which its sleep and speed are worked out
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

struct PhysicsWorld::Impl {
    using Entry = PhysicsEntry;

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

    /// Identifies an engine object within its context; stable for the object's life and never reused.
    static std::uint64_t KeyOf(const Object& object) {
        return (std::uint64_t{object.SlotIndex()} << 32) | std::uint64_t{object.Generation()};
    }

    explicit Impl(Context& owner);
    ~Impl();
    Entry& EntryFor(Node& node);
    Entry* FindEntry(const Node& node) const;

    /// Looks at the entry at the next update.
    void Queue(Entry& entry);

    /// The built Bullet body of a RigidBody, or null while it has none.
    static btRigidBody* BuiltBody(const RigidBody& body);

    /// The built Bullet body of a RigidBody, brought up to date if it was parked, or null.
    btRigidBody* CurrentBody(const RigidBody& body);

    void RemoveFromWorld(Entry& entry);
    void AddToWorld(Entry& entry);
    void ApplyGravity(Entry& entry);

    /// Carries the simulation's copy of the node to where the node is, waking what that disturbs.
    void PlaceFromNode(Entry& entry);

    static bool Gone(const Entry& entry);
    void RemoveEntry(Entry& entry);

    /// Rebuilds, re-sets or adds and removes an entry as its node, body and colliders now are.
    void Restructure(Entry& entry);

    /// Brings Bullet's objects up to date with the scene. When stepping, requested moves and drag
    /// apply too. Only what changed is rebuilt: entries told of a change (bodies and colliders
    /// added, removed or set anew), every entry once anything was shown, hidden, switched or
    /// destroyed, and entries whose node was placed anew. A query on the layers of `places` alone
    /// places only the objects on those layers; the others keep their old place until a step.
    void Flush(bool stepping, float step, LayerMask places = ~LayerMask{0});

    /// Whether a step has work for the entry's body even when its node stands still: a requested
    /// move or turn, or drag on an awake dynamic body (see SyncFromNode).
    static bool HasStepWork(const Entry& entry);

    void SyncFromNode(Entry& entry, bool stepping, float step, bool moved);
    static int Depth(const Node& node);

    /// Dynamic bodies write their nodes' placement, parents first so that a child's is final.
    /// Bodies asleep since the last write have not moved and are left alone.
    void WriteBack();

    /// Bullet keeps contacts and pair algorithms in pools it fills when the world is made, and takes
    /// what does not fit from the heap. Its default of 4096 of each writes some 4 MB at every level
    /// load; a level's busiest moments (a pile of bodies at the police point, the carried stack)
    /// touch a few hundred pairs.
    static btDefaultCollisionConstructionInfo PoolSizes();

    // A node's Bullet object (PhysicsWorldBodies.cpp).

    /// The scale a node's shapes take: the product of the local scales up the tree.
    static glm::vec3 LossyScale(const Node& node);

    btVector3 Inertia(const Entry& entry, float mass) const;
    static btVector3 AngularFactor(BodyConstraints c);
    void ApplySettings(Entry& entry);

    /// The middle of the bounds of shapes placed at the given centres (unturned, in the node's frame).
    static glm::vec3 ShapesMiddle(
        const std::vector<std::pair<std::shared_ptr<btCollisionShape>, glm::vec3>>& shapes);

    /// The Bullet shape of a collider at a node's scale, shared by every entry whose collider makes
    /// the same one (a crowd's bones are a handful of shapes, not one each): Bullet never changes a
    /// shape it simulates, and a shape knows nothing of the bodies that use it.
    std::shared_ptr<btCollisionShape> SharedShape(const ColliderShape& description, const glm::vec3& scale,
                                                  int layer);

    void Rebuild(Entry& entry);

    /// Whether the colliders that would be built differ from those that are.
    static bool CollidersChanged(Entry& entry);

    // Line casts and the objects by layer (PhysicsWorldRayCasts.cpp).

    /// The entries in the world with a collider on a layer of `mask`, in creation order: a query on
    /// some layers walks only these. Made again once anything entered or left the world or was
    /// built anew since.
    const LayerList& InWorldOn(LayerMask mask);

    /// Tests the ray from `from` to `to` against the objects on a layer of `mask` as Bullet's world
    /// does, with its result to the last bit. Bullet walks its bounds trees (those of every layer)
    /// and tests each object on the mask whose bounds the ray meets; a tree node is met whenever
    /// one of its leaves is. Here only the objects on the mask are looked at, with Bullet's own
    /// bounds test on the very bounds its trees keep. Which of two hits Bullet keeps can depend on
    /// the order of its walk, so when the ray meets the bounds of more than one, its walk decides.
    /// Parked objects are not in Bullet's world: their bounds are worked out from where they stand,
    /// and a hit on one is kept where it is nearer than what the walk found.
    void CastRay(const btVector3& from, const btVector3& to, LayerMask mask,
                 btCollisionWorld::RayResultCallback& callback);

    /// Brings the bounds of the awake bodies on a layer of `mask` up to date: the last step moved
    /// them after it computed their bounds, and code may have moved them since. A line cast or a
    /// sweep looks only at those layers, and the other bodies' bounds wait for the next step.
    void RefreshBounds(LayerMask mask);

    // Parked kinematic bodies (PhysicsWorldParking.cpp).

    /// Whether a dynamic body in the world could ever touch the kinematic one: what the pair filter
    /// would let through, awake or asleep (a kinematic body that moves into a sleeping one wakes
    /// it). Weighed against the kinds of dynamic bodies UpdateParking has just listed.
    bool CouldPairAny(const Entry& kinematic, bool anyDynamic, bool anyWithoutProxy) const;

    /// Parks the kinematic bodies that no dynamic body could touch, nor a joint holds to one, and
    /// brings back those that one now could. Looked at again only when bodies enter or leave the
    /// world, turn kinematic or dynamic, change skeleton or are joined.
    void UpdateParking();

    /// Brings a parked body to where its node is, with the sleep state and speed it would
    /// have had if every step had carried it along: a kinematic body that moves is awake, and one
    /// that stood still for Bullet's deactivation time since its last move is asleep. Its speed is
    /// what Bullet reckons from its motion within a step, which a body placed between steps does not
    /// have, so it needs nothing here.
    void Unpark(Entry& entry);

    /// Takes a parked body out of parking: brought up to date and put in Bullet's world.
    void LeaveParking(Entry& entry);

    /// Works out a parked body's sleep and speed for the steps since its clock, as Bullet's steps
    /// would have for a kinematic body that stood still through them.
    void AdvanceParkedClock(Entry& entry, std::uint64_t from);

    /// Notes when a parked body's node last moved, as a sync would have found it: a placement set
    /// anew to where it was is no move. Reading the node's placement also makes it count its next
    /// change, one of an ancestor's included.
    void NoteParkedMove(Entry& entry);

    /// Brings every parked body on a layer of `mask` up to date.
    void UnparkOn(LayerMask mask);

    // Bone joints and skeletons (PhysicsWorldJoints.cpp).

    void DetachConstraint(JointEntry& joint);
    void DetachJointsOf(const Entry& entry);

    /// A joint is in the solver only while one of its bones is moved by the simulation: between two
    /// kinematic bones it could do nothing, and every step would still look at it.
    void UpdateJoints();

    void UpdateJoint(JointEntry& joint);

    /// From the frame of an entry's simulated object to its node's.
    static btTransform FromCentre(const Entry& entry);

    /// The two bodies' skeletons become one, named after the older of the two.
    void JoinSkeletons(Entry& a, Entry& b);

    /// Takes a leaving entry out of its skeleton's list of bodies.
    void LeaveSkeleton(const Entry& entry);

    /// Bodies joined by a bone joint are of one skeleton. Looked at before bodies enter the world,
    /// so that a character's bones meet one another from their first step.
    void JoinJointedSkeletons();

    /// A rotation that takes the x axis, the twist axis of Bullet's cone joint, to `axis`.
    static glm::quat TwistFrame(const glm::vec3& axis);

    // Slides and held turns (PhysicsWorldSlides.cpp).

    struct SlideCallback;

    /// Moves each body that was asked to slide as far toward its goal as it gets before it meets
    /// something it collides with. Its shapes are swept from where it stands; only what it runs into
    /// stops it (a contact whose normal does not oppose the motion, such as the ground under a unit
    /// sliding along it, does not), and frozen axes keep their value.
    void ApplySlides();

    /// The share of the way from `from` to `to` the entry's shapes travel freely, less a small gap
    /// so that the body ends just short of what stopped it.
    btScalar SlideFraction(Entry& entry, const glm::vec3& from, const glm::vec3& to);

    /// A turn that code gives a dynamic body is where the body ends the step: contacts do not spin
    /// it (a unit sliding along a wall keeps the facing it was given) and any spin it had is gone.
    void HoldTurn(Entry& entry);

    void ReleaseTurns();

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
    // The bodies of each skeleton of more than one, in creation order (look-up only, never walked).
    std::unordered_map<int, std::vector<Entry*>> skeletons;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::unordered_map<std::uint64_t, JointEntry*> jointsByKey;  // look-up only
    bool jointsDirty = false;
    std::vector<Entry*> writeOrder;  // the dynamic bodies in the world, parents first
    bool writeOrderDirty = true;
    std::vector<Entry*> heldTurns;  // during a step only
    bool parkingDirty = true;
    /// A kind of dynamic body as the pair filter sees it, and the skeletons of its bodies when
    /// they pass through other skeletons (see UpdateParking).
    struct DynamicKind {
        int group = 0;
        int mask = 0;
        bool apart = false;                 // passes through the bodies of other skeletons
        std::unordered_set<int> skeletons;  // of the bodies that pass through others
    };
    std::vector<DynamicKind> dynamicKinds;  // while parking is looked at only
    // Counts every entry entering or leaving the world, being built anew or going.
    std::uint64_t membershipVersion = 0;
    std::array<LayerList, 4> layerLists;        // the last masks queried
    std::vector<btCollisionObject*> metParked;  // during a line cast only
    std::size_t nextLayerList = 0;
    std::uint64_t stepsDone = 0;
    btScalar lastStepLength = 0;
    struct Slide {
        Entry* entry;
        glm::vec3 goal;
    };
    std::vector<Slide> slides;  // during a step's update only
    // The shapes in use by what makes them: their kind, sizes (by their bits) and collider layer.
    // Those no entry uses any more are dropped once the map has doubled since it was last swept.
    std::map<std::array<std::uint32_t, 5>, std::weak_ptr<btCollisionShape>> sharedShapes;
    std::size_t sharedShapesSwept = 0;
};

}  // namespace Engine
