#include "platform/scene/Node.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Context.h"
#include "platform/scene/MoveLog.h"
#include "platform/scene/NodeList.h"

namespace Engine {

namespace {

/// The same value to the last bit (so -0 is not 0, and a NaN is the NaN it was): setting it again
/// changes nothing any computation of the placement could see.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

Node::Node(Context& owner, std::string nodeName) : context(&owner), name(std::move(nodeName)) {}

Node::~Node() = default;

void Node::SetName(std::string next) {
    name = std::move(next);
    ++context->structureVersion;
}

void Node::SetSceneId(std::string next) {
    sceneId = std::move(next);
    ++context->structureVersion;
}

Behaviour& Node::Adopt(std::unique_ptr<Behaviour> behaviour) {
    // The reference is taken first because the pointer is empty once it has been moved into
    // Register.
    Behaviour& adopted = *behaviour;
    context->Register(std::move(behaviour), *this);
    return adopted;
}

void Node::SetParent(Node* next, bool keepWorld) {
    if (next == parent || next == this || (next != nullptr && next->IsDescendantOf(*this))) {
        return;
    }
    // A subtree being destroyed stays together: a node leaving it would keep a dangling child.
    if (destroying || (next != nullptr && next->destroying)) {
        return;
    }
    const glm::vec3 worldPosition = Position();
    const glm::quat worldRotation = Rotation();
    if (parent != nullptr) {
        RemoveNode(parent->children, this);
    } else {
        RemoveNode(context->roots, this);
    }
    parent = next;
    ++context->activityVersion;  // shown or not now follows the new parent
    ++context->structureVersion;
    if (parent != nullptr) {
        parent->children.push_back(this);
        scene = parent->scene;
    } else {
        context->roots.push_back(this);
    }
    ForgetRotation();
    PlacementChanged();
    if (keepWorld) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
}

bool Node::IsDescendantOf(const Node& other) const {
    for (const Node* n = parent; n != nullptr; n = n->parent) {
        if (n == &other) {
            return true;
        }
    }
    return false;
}

// Searches a child's whole subtree before the next sibling: with children A and X, where A also
// holds an X, the one inside A is returned.
Node* Node::FindChild(std::string_view childName) const {
    for (Node* child : children) {
        if (child->name == childName) {
            return child;
        }
        if (Node* found = child->FindChild(childName)) {
            return found;
        }
    }
    return nullptr;
}

void Node::SetLocalPosition(const glm::vec3& value) {
    if (SameBits(value, localPosition)) {
        return;  // not a move: the placement, its count and the cached matrices stand
    }
    localPosition = value;
    localKnown = false;
    PlacementChanged();
}

void Node::SetLocalRotation(const glm::quat& value) {
    if (SameBits(value, localRotation)) {
        return;
    }
    localRotation = value;
    localKnown = false;
    ForgetRotation();
    PlacementChanged();
}

void Node::SetLocalScale(const glm::vec3& value) {
    if (SameBits(value, localScale)) {
        return;
    }
    localScale = value;
    localKnown = false;
    PlacementChanged();
}

const glm::mat4& Node::ComputeWorldMatrix() const {
    // Most often only an ancestor moved (a unit's bones when the unit walks): the local matrix stands.
    if (!localKnown) {
        localMatrix = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
        localKnown = true;
    }
    world = parent != nullptr ? parent->WorldMatrix() * localMatrix : localMatrix;
    worldDirty = false;
    inverseKnown = false;
    return world;
}

const glm::mat4& Node::InverseWorldMatrix() const {
    const glm::mat4& current = WorldMatrix();
    if (!inverseKnown) {
        if (inverseWorld == nullptr) {
            inverseWorld = std::make_unique<glm::mat4>();
        }
        *inverseWorld = glm::inverse(current);
        inverseKnown = true;
    }
    return *inverseWorld;
}

glm::quat Node::ComposeRotation() const {
    if (parent != nullptr) {
        parent->Rotation();  // a node's rotation is known only while its ancestors' are
    }
    // Composed from this node up, as every reading of it always was: the parent's rotation times
    // this one would round differently.
    glm::quat rotation = localRotation;
    for (const Node* n = parent; n != nullptr; n = n->parent) {
        rotation = n->localRotation * rotation;
    }
    keptRotation = rotation;
    rotationKnown = true;
    return rotation;
}

void Node::ForgetRotation() const {
    // A node's rotation is known only while its parent's is, so an unknown one has none known
    // below it.
    if (!rotationKnown) {
        return;
    }
    rotationKnown = false;
    for (const Node* child : children) {
        child->ForgetRotation();
    }
}

void Node::SetPosition(const glm::vec3& value) {
    if (parent == nullptr) {
        SetLocalPosition(value);
        return;
    }
    // Brings the world point into the parent's space. Under an unrotated root at (10, 0, 0) with
    // scale 2, the world point (14, 0, 0) becomes the local position (2, 0, 0).
    SetLocalPosition(glm::vec3(parent->InverseWorldMatrix() * glm::vec4(value, 1.0f)));
}

void Node::SetRotation(const glm::quat& value) {
    if (parent == nullptr) {
        SetLocalRotation(value);
        return;
    }
    // Undoes the parent's rotation, so that Rotation() multiplies back to the value; normalizing
    // keeps rounding errors from building up.
    SetLocalRotation(glm::normalize(glm::inverse(parent->Rotation()) * value));
}

void Node::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 offset = target - Position();
    // Compares the squared length, so a target nearer than about 0.000001 units leaves the
    // rotation alone; so short an offset gives no dependable direction.
    if (glm::dot(offset, offset) < 1e-12f) {
        return;
    }
    const glm::vec3 forward = glm::normalize(offset);
    glm::vec3 upAxis = up;
    if (std::abs(glm::dot(forward, glm::normalize(up))) > 0.9999f) {
        upAxis = glm::vec3(0, 0, 1);  // looking straight along `up`: any perpendicular will do
    }
    SetRotation(glm::quatLookAtLH(forward, upAxis));
}

bool Node::ActiveInHierarchy() const {
    // Asked for every behaviour in every phase; the answer holds until something is shown,
    // hidden, destroyed or re-parented anywhere in the context.
    if (activeKnownAt == context->activityVersion) {
        return activeKnown;
    }
    bool active = true;
    for (const Node* n = this; n != nullptr; n = n->parent) {
        if (!n->activeSelf) {
            active = false;
            break;
        }
    }
    activeKnown = active;
    activeKnownAt = context->activityVersion;
    return active;
}

void Node::SetActive(bool active) {
    if (active && !activeSelf) {
        context->pendingAdded = true;  // behaviours that waited hidden may start at the next phase
    }
    // Showing a node that is already shown raises nothing, so the cached answers of the whole
    // context survive it.
    if (active != activeSelf) {
        ++context->activityVersion;
    }
    activeSelf = active;
}

void Node::Destroy() {
    context->Destroy(*this);
}

void Node::PlacementChanged() {
    ++context->placementVersion;
    Moved();
    MarkWorldDirty();
}

void Node::WatchMoves(const MoveLog& log) {
    moveWatchers |= log.bit;
}

void Node::UnwatchMoves(const MoveLog& log) {
    moveWatchers &= static_cast<std::uint8_t>(~log.bit);
}

void Node::NoteMove() {
    context->NoteMove(*this, moveWatchers);
}

void Node::MarkWorldDirty() {
    if (worldDirty) {
        // A node is computed only after its parent, so a dirty node's subtree is dirty too, and
        // each of its nodes was counted as moved when it became dirty.
        return;
    }
    worldDirty = true;
    for (Node* child : children) {
        child->Moved();
        child->MarkWorldDirty();
    }
}

}  // namespace Engine
