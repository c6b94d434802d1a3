/*
 * Keeps Bullet's world matched to the scene's nodes, with one entry for each node that has a body
 * or a collider. Calls that change shapes or settings mark the entry and queue it; a flush before
 * each step then drops dead entries, rebuilds changed ones, carries node placements into Bullet
 * and sees to parking and joints. After Bullet has stepped, dynamic bodies are written back to
 * their nodes. Each entry remembers the placement last exchanged, which is how a node moved by
 * other code is told from one moved by the write-back.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace Engine {

namespace {

// Bullet's filters are ints. The cast keeps the bits, so layer 31 lands in the sign bit and a full
// mask becomes -1, which the filter's bitwise tests handle as well.
int FilterBits(LayerMask mask) {
    return static_cast<int>(mask);
}

}  // namespace

PhysicsWorld::Impl::Impl(Context& owner) : context(owner) {
    // Every layer touches every other until SetLayersCollide says otherwise.
    collisionMasks.fill(kAllLayers);
    world.setGravity(ToBt(gravity));
    // Bullet keeps only the pointer, so the filter has to live as long as the pair cache uses it.
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Bodies that sleep keep their bounds; those that move, or that code moves, update theirs.
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world goes before the bodies and joints it holds (they are destroyed after this).
    world.RemoveEverything();
}

// Finds the node's entry or makes one. Entries are held by unique_ptr, so pointers to them in the
// map, the queue and the bodies stay good when the vector grows.
PhysicsWorld::Impl::Entry& PhysicsWorld::Impl::EntryFor(Node& node) {
    const std::uint64_t key = KeyOf(node);
    if (auto it = byNode.find(key); it != byNode.end()) {
        return *it->second;
    }
    auto entry = std::make_unique<Entry>();
    entry->node = NodeRef(&node);
    entry->nodeObject = &node;
    entry->key = key;
    entry->serial = nextSerial++;
    // A new entry starts as a skeleton of its own. Dropping the top bit keeps the number from
    // turning negative as an int.
    entry->identity.skeleton = static_cast<int>(entry->serial & 0x7FFFFFFFu);
    Entry& result = *entry;
    byNode.emplace(key, &result);
    entries.push_back(std::move(entry));
    return result;
}

PhysicsWorld::Impl::Entry* PhysicsWorld::Impl::FindEntry(const Node& node) const {
    auto it = byNode.find(KeyOf(node));
    return it != byNode.end() ? it->second : nullptr;
}

// The flag keeps an entry from entering the list twice, however often it changes before the next
// flush.
void PhysicsWorld::Impl::Queue(Entry& entry) {
    if (!entry.queued) {
        entry.queued = true;
        changed.push_back(&entry);
    }
}

// Null until a flush has built the body, and for a RigidBody without an entry; the velocity calls
// then fall back on the pending values.
btRigidBody* PhysicsWorld::Impl::BuiltBody(const RigidBody& body) {
    Entry* entry = body.entry;
    if (entry == nullptr || !entry->builtAsBody || entry->rigid == nullptr) {
        return nullptr;
    }
    return entry->rigid.get();
}

// A parked body's moves are only noted, not carried out, so it is unparked before anyone reads or
// changes its state.
btRigidBody* PhysicsWorld::Impl::CurrentBody(const RigidBody& body) {
    btRigidBody* rigid = BuiltBody(body);
    if (rigid != nullptr) {
        Unpark(*body.entry);
    }
    return rigid;
}

void PhysicsWorld::Impl::RemoveFromWorld(Entry& entry) {
    if (!entry.inWorld) {
        return;
    }
    // Bullet's constraints point at the bodies they join, so they have to go before the body does.
    DetachJointsOf(entry);
    if (!entry.parked) {
        // What slept on it or against it has lost its support (nothing could touch a parked body).
        btVector3 low;
        btVector3 high;
        // The bounds and the broadphase handle must be used before removeRigidBody, which destroys
        // the handle.
        entry.rigid->getAabb(low, high);
        WakeInBox wake(pairFilter, entry.rigid->getBroadphaseHandle());
        broadphase.aabbTest(low, high, wake);
        world.removeRigidBody(entry.rigid.get());
    }
    entry.inWorld = false;
    entry.parked = false;
    ++membershipVersion;
    jointsDirty = true;
    // The write order holds plain pointers to entries; marking it has the next WriteBack make it
    // anew before using it.
    writeOrderDirty = true;
    parkingDirty = true;
}

void PhysicsWorld::Impl::AddToWorld(Entry& entry) {
    // An entry meets whatever at least one of its layers meets: with colliders on layers 2 and 5,
    // it still touches layer 7 if only layer 2 ignores it.
    LayerMask collidesWith = 0;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if ((entry.layers & LayerBit(layer)) != 0) {
            collidesWith |= collisionMasks[static_cast<std::size_t>(layer)];
        }
    }
    // One collider on another layer is enough to lose this: layers 0110 against an apart mask of
    // 0010 leave 0100, so the entry is not apart.
    entry.identity.apart = entry.layers != 0 && (entry.layers & ~skeletonsApart) == 0;
    entry.identity.WriteTo(*entry.rigid);
    entry.filterGroup = FilterBits(entry.layers);
    entry.filterMask = FilterBits(collidesWith);
    ApplyGravity(entry);
    entry.inWorld = true;
    ++membershipVersion;
    entry.awakeAtWrite = true;
    if (entry.builtAsBody && !entry.IsDynamic()) {
        // A kinematic body enters parked, placed where its node is now; UpdateParking, later in
        // this update, puts it in Bullet's world if a dynamic body could touch it.
        entry.parked = true;
        Node& node = *entry.nodeObject;
        // The node may have moved since the entry was last placed, for example while it was out of
        // the world.
        if (node.Position() != entry.syncedPosition || node.Rotation() != entry.syncedRotation) {
            PlaceFromNode(entry);
        } else {
            node.WorldMatrix();
            entry.syncedPlacement = node.PlacementVersion();
        }
        entry.parkedMoved = false;
        entry.parkedSeen = entry.syncedPlacement;
        entry.parkedPlacement = node.WorldMatrix();
        entry.parkedClock = stepsDone;
    } else {
        // Static scenery and dynamic bodies enter Bullet at once. The version of all ones set
        // below differs from the node's own, so the sync treats the entry as moved.
        world.addRigidBody(entry.rigid.get(), entry.filterGroup, entry.filterMask);
        entry.parked = false;
        entry.syncedPlacement = ~std::uint64_t{0};  // looked at in this update's sync
    }
    jointsDirty = true;
    writeOrderDirty = true;
    parkingDirty = true;
}

// Scenery and kinematic bodies are left alone, as gravity does not move them.
void PhysicsWorld::Impl::ApplyGravity(Entry& entry) {
    const RigidBody* body = entry.LiveBody();
    if (!entry.builtAsBody || body == nullptr || body->IsKinematic()) {
        return;
    }
    entry.rigid->setGravity(body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::PlaceFromNode(Entry& entry) {
    Node& node = *entry.node.Get();
    node.WorldMatrix();  // up to date, so that the next change of the node is counted
    entry.syncedPlacement = node.PlacementVersion();
    entry.syncedPosition = node.Position();
    entry.syncedRotation = node.Rotation();
    const btTransform transform = entry.PlacementFor(entry.syncedPosition, entry.syncedRotation);
    // A kinematic body is read from its motion state in each step, so this copy must agree with
    // the placement given to Bullet below.
    entry.motion.transform = transform;
    if (entry.rigid == nullptr) {
        return;
    }
    btVector3 before[2];
    // The old bounds have to be read before the transform changes; afterwards nothing would tell
    // where the scenery stood.
    const bool scenery = entry.inWorld && entry.rigid->isStaticObject();
    if (scenery) {
        entry.rigid->getAabb(before[0], before[1]);
    }
    entry.rigid->setWorldTransform(transform);
    // With the interpolation placement moved too, the step sees no distance travelled, so the jump
    // itself gives a kinematic body no speed.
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
        if (entry.parked) {
            entry.parkedClock = stepsDone;  // woken now
        }
    }
}

// A live body or a single live collider keeps the entry. With no colliders listed, none_of is true
// and the body alone decides.
bool PhysicsWorld::Impl::Gone(const Entry& entry) {
    return !entry.node.Alive() ||
           (!entry.body.Alive() && std::none_of(entry.colliders.begin(), entry.colliders.end(),
                                                [](const Ref<Collider>& c) { return c.Alive(); }));
}

void PhysicsWorld::Impl::RemoveEntry(Entry& entry) {
    RemoveFromWorld(entry);
    LeaveSkeleton(entry);
    // The RigidBody can outlive its entry, and its pointer would dangle once the entry is freed.
    if (RigidBody* body = entry.body.Get()) {
        body->entry = nullptr;
    }
    // Only the lookup forgets the entry here. Flush frees it later, because it is still walking
    // the lists that hold it.
    byNode.erase(entry.key);
}

// Brings one entry in line with its node: out of the world if anything about it changed, rebuilt
// or given new settings, then back in if it should be simulated.
void PhysicsWorld::Impl::Restructure(Entry& entry) {
    const Node& node = *entry.node.Get();
    const bool active = node.ActiveInHierarchy();
    // Three things call for a new shape: other colliders, a body that came or went, and a new
    // scale.
    if (CollidersChanged(entry) || entry.body.Alive() != entry.builtAsBody ||
        LossyScale(node) != entry.builtScale) {
        entry.shapeDirty = true;
    }
    if (layersChanged) {
        entry.settingsDirty = true;
    }
    // Filter bits are handed to Bullet only on entry, so even a mere change of layers takes the
    // object out and in again.
    if (entry.inWorld && (!active || entry.shapeDirty || entry.settingsDirty)) {
        RemoveFromWorld(entry);
    }
    if (entry.shapeDirty) {
        Rebuild(entry);
    } else if (entry.settingsDirty) {
        ApplySettings(entry);
    }
    // A body is simulated even without colliders; scenery needs at least one layer, or there is
    // nothing to touch.
    const bool simulate = active && (entry.builtAsBody || entry.layers != 0);
    if (simulate && !entry.inWorld) {
        AddToWorld(entry);
    }
}

void PhysicsWorld::Impl::Flush(bool stepping, float step, LayerMask places) {
    const std::uint64_t activity = context.ActivityVersion();
    // Neither a change of activity nor one of layers says which entries it affects, so all of them
    // are gone through.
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
        // Joints hold plain pointers to their entries, so they are detached before those entries
        // are freed.
        for (auto& joint : joints) {
            if ((joint->a != nullptr && joint->a->gone) || (joint->b != nullptr && joint->b->gone)) {
                DetachConstraint(*joint);
            }
        }
        // The queue is cleaned first, as this test reads entries that the next line frees.
        std::erase_if(changed, [](const Entry* entry) { return entry->gone; });
        std::erase_if(entries, [](const std::unique_ptr<Entry>& entry) { return entry->gone; });
        ++membershipVersion;
    }

    // Skeletons are settled before the restructuring, because AddToWorld copies the skeleton
    // number into Bullet's object.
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
    // The flags stay set during the pass above, so a listed entry that is queued again meanwhile
    // is not appended to the list being walked.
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
        // Restructure may have taken the entry out of the world, so this is asked again.
        if (entry.inWorld) {
            SyncFromNode(entry, stepping, step, moved);
        }
    };
    // A mask of all ones walks every entry in the world; a narrower one visits only the entries on
    // those layers.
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
    // Parking comes after the sync, when kinematic bodies that just entered are parked at their
    // nodes' placement, and slides come once all bodies are placed.
    UpdateParking();
    ApplySlides();

    // Joints come last, because the rebuilding above may have replaced the bodies they tie.
    if (jointsDirty || everything) {
        UpdateJoints();
    }
}

// A body standing still needs a step only to carry out a requested move or, if it is dynamic and
// awake, to have drag applied.
bool PhysicsWorld::Impl::HasStepWork(const Entry& entry) {
    return entry.builtAsBody &&
           (entry.moveRequested || (!entry.rigid->isKinematicObject() && entry.rigid->isActive()));
}

void PhysicsWorld::Impl::SyncFromNode(Entry& entry, bool stepping, float step, bool moved) {
    Node& node = *entry.nodeObject;
    RigidBody* body = entry.builtAsBody ? entry.LiveBody() : nullptr;
    // Only a step uses up a requested move; a flush made for a count leaves it waiting.
    if (stepping && body != nullptr && entry.moveRequested) {
        entry.moveRequested = false;
        // Only a dynamic body slides. For a kinematic one the flag is ignored, and the node is set
        // straight to the target.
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
        // The caller compared versions before this move, so the placement check below has to be
        // asked for.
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
        // The version can change while position and turn stay the same; then only the version is
        // noted, and a sleeping body is not woken for nothing.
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
        // With a drag of 2 and a step of 0.02, the divisor is 1.04, so a speed of 10 becomes about
        // 9.62. However large the drag, the speed never changes sign.
        rigid.setLinearVelocity(rigid.getLinearVelocity() / (1.0f + step * body->Drag()));
        rigid.setAngularVelocity(rigid.getAngularVelocity() / (1.0f + step * body->AngularDrag()));
    }
}

// Counts the ancestors, so a root has depth 0.
int PhysicsWorld::Impl::Depth(const Node& node) {
    int depth = 0;
    for (const Node* n = node.Parent(); n != nullptr; n = n->Parent()) {
        ++depth;
    }
    return depth;
}

void PhysicsWorld::Impl::WriteBack() {
    if (writeOrderDirty) {
        writeOrder.clear();
        for (auto& entry : entries) {
            if (entry->inWorld && entry->IsDynamic()) {
                entry->depth = Depth(*entry->nodeObject);
                writeOrder.push_back(entry.get());
            }
        }
        // Parents are written before their children; a child written first would be carried along
        // when its parent moved. Equal depths keep creation order.
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const Entry* a, const Entry* b) { return a->depth < b->depth; });
        writeOrderDirty = false;
    }
    for (Entry* entry : writeOrder) {
        const bool awake = entry->rigid->isActive();
        // A body that falls asleep is written one last time: awake at step 5 and asleep at step 6,
        // it is written at both and skipped from step 7.
        if (!awake && !entry->awakeAtWrite) {
            continue;
        }
        entry->awakeAtWrite = awake;
        Node& node = *entry->nodeObject;
        const btTransform& transform = entry->rigid->getWorldTransform();
        node.SetPosition(entry->NodePositionFor(transform));
        node.SetRotation(glm::normalize(ToGlm(transform.getRotation())));
        node.WorldMatrix();
        // Noting the result keeps the next flush from taking this write for a move by other code.
        // The values are read back from the node because they are later compared exactly, and the
        // node may round them.
        entry->syncedPlacement = node.PlacementVersion();
        entry->syncedPosition = node.Position();
        entry->syncedRotation = node.Rotation();
    }
}

btDefaultCollisionConstructionInfo PhysicsWorld::Impl::PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    // When a pool is full, Bullet takes further memory from the heap, so 1024 limits the pool and
    // not the number of contacts.
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

PhysicsWorld::PhysicsWorld(Context& context) : impl(std::make_unique<Impl>(context)) {
    // The context runs Step at its fixed rate. The lambda holds a bare pointer to this world, so
    // the world must exist for as long as steps are run.
    context.AddFixedStepSystem([this](float fixedStep) { Step(fixedStep); });
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the public header
// only declares.
PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::Gravity() const {
    return impl->gravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    impl->gravity = gravity;
    impl->world.setGravity(ToBt(gravity));
    // Each body is set after the world, so one that does not use gravity ends at zero. Sleepers
    // are woken, or they would stay at rest under the new pull.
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
    // Both masks are changed together, as LayersCollide reads only one: for layers 3 and 5, bit 5
    // of mask 3 and bit 3 of mask 5. Bullet sees the change at the next flush.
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

int PhysicsWorld::SimulatedObjectCount() {
    // Changes still queued are carried out first, so a collider added just now is counted; parked
    // bodies count too.
    impl->Flush(false, 0.0f);
    return static_cast<int>(std::count_if(impl->entries.begin(), impl->entries.end(),
                                          [](const std::unique_ptr<Impl::Entry>& e) { return e->inWorld; }));
}

int PhysicsWorld::AwakeBodyCount() {
    impl->Flush(false, 0.0f);
    // A parked body's activity is out of date until it is unparked, so all of them are brought
    // back before counting.
    impl->UnparkOn(kAllLayers);
    return static_cast<int>(
        std::count_if(impl->entries.begin(), impl->entries.end(), [](const std::unique_ptr<Impl::Entry>& e) {
            return e->inWorld && e->builtAsBody && e->rigid->isActive();
        }));
}

// Does not flush, so it tells the pairs as Bullet last left them.
int PhysicsWorld::PairCount() const {
    return impl->world.getPairCache()->getNumOverlappingPairs();
}

void PhysicsWorld::Step(float fixedStep) {
    impl->Flush(true, fixedStep);
    // Zero substeps make Bullet advance once by exactly this length, without gathering leftover
    // time of its own.
    impl->world.stepSimulation(fixedStep, 0, fixedStep);
    ++impl->stepsDone;
    impl->lastStepLength = fixedStep;
    impl->ReleaseTurns();
    impl->WriteBack();
}

void PhysicsWorld::AddBody(RigidBody& body) {
    Impl::Entry& entry = impl->EntryFor(body.GetNode());
    // The second body is left without an entry, so its velocities stay pending until RemoveBody
    // lets it take over.
    if (RigidBody* existing = entry.body.Get(); existing != nullptr && existing != &body) {
        impl->context.GetLog().Write("physics: node '" + body.GetNode().Name() +
                                     "' already has a body; the second one is not simulated");
        return;
    }
    entry.body = Ref<RigidBody>(&body);
    body.entry = &entry;
    entry.shapeDirty = true;
    impl->Queue(entry);
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    if (Impl::Entry* entry = body.entry) {
        body.entry = nullptr;
        entry->shapeDirty = true;  // rebuilt at the next update: as another body, static scenery, or dropped
        entry->body = {};
        entry->moveRequested = false;
        // A second body that waited on this node takes over.
        for (Behaviour* behaviour : body.GetNode().Behaviours()) {
            auto* other = dynamic_cast<RigidBody*>(behaviour);
            if (other != nullptr && other != &body && other->IsAlive()) {
                entry->body = Ref<RigidBody>(other);
                other->entry = entry;
                // Moves asked of the waiting body had no entry to mark, so they are picked up from
                // the body itself.
                entry->moveRequested = other->movePosition.has_value() || other->moveRotation.has_value();
                break;
            }
        }
        impl->Queue(*entry);
    }
}

void PhysicsWorld::BodySettingsChanged(RigidBody& body) {
    if (Impl::Entry* entry = body.entry) {
        entry->settingsDirty = true;
        impl->Queue(*entry);
    }
}

void PhysicsWorld::BodyMoveRequested(RigidBody& body) {
    if (Impl::Entry* entry = body.entry) {
        // No queueing is needed: a step's sync visits every entry in the world and finds the flag
        // there.
        entry->moveRequested = true;
    }
}

bool PhysicsWorld::BodySleeping(const RigidBody& body) const {
    const btRigidBody* rigid = impl->CurrentBody(body);
    // A body that is not built yet or is out of the world counts as not sleeping.
    return rigid != nullptr && body.entry->inWorld && !rigid->isActive();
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
        // The same rule as for the linear velocity: only zero set on zero leaves the body
        // undisturbed.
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
    // The reference stays in the entry's list; the next flush checks which colliders still live
    // and rebuilds the shape or drops the entry.
    if (Impl::Entry* entry = impl->FindEntry(collider.GetNode())) {
        entry->shapeDirty = true;
        impl->Queue(*entry);
    }
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    // A changed collider needs just what a removed one does, a rebuild at the next flush, and
    // being alive it is kept.
    RemoveCollider(collider);
}

}  // namespace Engine
