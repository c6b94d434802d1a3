#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Engine {

class Behaviour;
class Context;
class MoveLog;
class Node;

using NodeRef = Ref<Node>;
/// Identifies the loaded scene a node belongs to; 0 is the scene that is always there.
using SceneHandle = std::uint32_t;

/// A scene node: a named place in the transform tree that carries behaviours.
/// Axes: +z forward, +x right, +y up (left-handed).
class Node final : public Object {
public:
    Node(Context& context, std::string name);
    ~Node() override;

    Context& GetContext() const { return *context; }
    NodeRef Handle() { return NodeRef(this); }

    const std::string& Name() const { return name; }
    void SetName(std::string next);
    /// The designer's id of this node in scene data; empty for nodes made in code.
    const std::string& SceneId() const { return sceneId; }
    void SetSceneId(std::string next);
    SceneHandle Scene() const { return scene; }
    void SetScene(SceneHandle next) { scene = next; }

    // Hierarchy.
    Node* Parent() const { return parent; }
    const std::vector<Node*>& Children() const { return children; }
    /// Re-parents the node; with keepWorld it stays where it is in the world, otherwise its local
    /// placement is kept and it moves with its new parent. A null parent makes it a root.
    void SetParent(Node* next, bool keepWorld = true);
    bool IsDescendantOf(const Node& other) const;
    /// First child with the name, depth first; null when there is none.
    Node* FindChild(std::string_view childName) const;

    // Local placement. Setting the very value a placement has (to the last bit) is no change: no
    // placement count grows and nothing kept is computed again.
    const glm::vec3& LocalPosition() const { return localPosition; }
    const glm::quat& LocalRotation() const { return localRotation; }
    const glm::vec3& LocalScale() const { return localScale; }
    void SetLocalPosition(const glm::vec3& value);
    void SetLocalRotation(const glm::quat& value);
    void SetLocalScale(const glm::vec3& value);

    // World placement.
    glm::vec3 Position() const { return parent == nullptr ? localPosition : glm::vec3(WorldMatrix()[3]); }
    glm::quat Rotation() const { return rotationKnown ? keptRotation : ComposeRotation(); }
    void SetPosition(const glm::vec3& value);
    void SetRotation(const glm::quat& value);
    /// Computed when first read after a change, kept until the next.
    const glm::mat4& WorldMatrix() const { return worldDirty ? ComputeWorldMatrix() : world; }
    /// Grows with every change of this node's world placement: its own position, rotation, scale or
    /// parent, or an ancestor's. A cache of the placement notices every change after it read
    /// WorldMatrix() and then this count.
    std::uint64_t PlacementVersion() const { return placementVersion; }
    /// Has every change of this node's placement noted in `log` from now on (see MoveLog), until
    /// UnwatchMoves.
    void WatchMoves(const MoveLog& log);
    void UnwatchMoves(const MoveLog& log);
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    /// Turns the node so that its forward axis points at `target`, its up as close to `up` as it can.
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    // Show and hide.
    bool ActiveSelf() const { return activeSelf; }
    void SetActive(bool active);
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    /// Shown itself and every ancestor shown.
    bool ActiveInHierarchy() const;

    // Behaviours, in the order they were added.
    const std::vector<Behaviour*>& Behaviours() const { return behaviours; }
    /// First behaviour that is a T (or derived from it); null when there is none.
    template <typename T>
    T* GetBehaviour() const {
        for (Behaviour* b : behaviours) {
            if (auto* t = dynamic_cast<T*>(b)) {
                return t;
            }
        }
        return nullptr;
    }
    /// Grows whenever a behaviour joins this node or leaves it: what was found among its behaviours
    /// holds while it stays the same.
    std::uint32_t BehavioursVersion() const { return behavioursVersion; }
    /// Creates a behaviour on this node (see Context::AddBehaviour).
    template <typename T, typename... Args>
    T& AddBehaviour(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& made = *owned;
        Adopt(std::move(owned));
        return made;
    }
    /// Puts a behaviour made elsewhere on this node, as AddBehaviour does.
    Behaviour& Adopt(std::unique_ptr<Behaviour> behaviour);

    /// Destroys this node and its subtree (see Context::Destroy).
    void Destroy();

private:
    friend class Context;

    const glm::mat4& ComputeWorldMatrix() const;
    glm::quat ComposeRotation() const;
    void PlacementChanged();
    /// Counts a change of this node's world placement, and notes it in the logs that watch it.
    void Moved() {
        ++placementVersion;
        if (moveWatchers != 0) {
            NoteMove();
        }
    }
    void NoteMove();
    void MarkWorldDirty();
    /// Drops the kept world rotation of this node and of its subtree: only a rotation or a parent
    /// changed here or above changes it (a move or a new scale does not).
    void ForgetRotation() const;
    /// The inverse of WorldMatrix(), kept until the world matrix is computed anew: children placed
    /// in world space every frame (bars over units, bones) all divide by the same parent. Only such
    /// parents hold one, made the first time a child asks.
    const glm::mat4& InverseWorldMatrix() const;

    Context* context;
    std::string name;
    std::string sceneId;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::vector<Behaviour*> behaviours;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    bool activeSelf = true;
    bool destroying = false;
    std::uint8_t moveWatchers = 0;  // a bit for each of the context's move logs that watches it
    mutable bool activeKnown = true;
    std::uint32_t behavioursVersion = 0;
    mutable bool worldDirty = true;
    mutable bool localKnown = false;  // `localMatrix` holds the local placement's matrix
    mutable bool inverseKnown = false;
    // Rotation() as last composed; known only while the parent's is known too.
    mutable bool rotationKnown = false;
    SceneHandle scene = 0;  // beside the flags, in what would be padding: a node is 376 bytes, not 384
    std::uint64_t placementVersion = 0;
    mutable std::uint64_t activeKnownAt = ~std::uint64_t{0};
    mutable glm::quat keptRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::mat4 localMatrix{1.0f};
    mutable glm::mat4 world{1.0f};
    // Made the first time a child placed in world space asks for it (see InverseWorldMatrix).
    mutable std::unique_ptr<glm::mat4> inverseWorld;
};

}  // namespace Engine
