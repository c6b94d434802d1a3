#pragma once

// The solid shape of a scene node for contacts and line casts, on one of 32 layers.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"

namespace Engine {

class PhysicsWorld;

/// A set of layers as bits: bit n stands for layer n.
using LayerMask = std::uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr int kLayerCount = 32;

constexpr LayerMask LayerBit(int layer) {
    return LayerMask{1} << static_cast<unsigned>(layer);
}

/// The geometry a collider describes, in its node's local frame (before the node's scale).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    /// Box: full size along each axis.
    glm::vec3 size{1.0f};
    /// Sphere and capsule.
    float radius = 0.5f;
    /// Capsule: full height, caps included, along `axis` (0 x, 1 y, 2 z).
    float height = 2.0f;
    int axis = 1;
};

/// Base of the box, sphere and capsule colliders. A collider on a node with a RigidBody is part of
/// that body; one on a node without a body is static scenery. Switching a collider off (or hiding
/// its node) takes it out of the world at the next step. The node's scale at the time the shape is
/// built scales it.
class Collider : public Behaviour {
public:
    int Layer() const { return layer; }
    /// Layers outside 0..31 are taken as 0.
    void SetLayer(int value);
    const glm::vec3& Center() const { return center; }
    void SetCenter(const glm::vec3& value);

    virtual ColliderShape Shape() const = 0;

protected:
    Collider() = default;
    void OnCreate() override;
    void OnDestroy() override;
    /// Subclasses call this when their geometry changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    PhysicsWorld* world = nullptr;  // the context's service; it outlives every node
    int layer = 0;
    glm::vec3 center{0.0f};
};

}  // namespace Engine
