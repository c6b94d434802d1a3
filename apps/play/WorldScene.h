#pragma once

// What the window shows of the world, read from the engine's public parts alone: every collider
// drawn as a box, a sphere or a capsule (a cylinder and two spheres) in a plain colour.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/render/Color.h"

namespace Engine {
class Context;
}

namespace TheGame::Play {

/// One shape to draw: a unit shape placed in the world by a matrix.
struct Primitive {
    /// Box: the cube from -0.5 to 0.5; sphere: radius 1 about the origin; cylinder: radius 1 about
    /// the y axis, from y -1 to 1.
    enum class Shape { Box, Sphere, Cylinder };
    /// What the shape belongs to, which decides how it is shaded.
    enum class Role { Ground, Obstacle, Unit, Bone };

    Shape shape = Shape::Box;
    Role role = Role::Obstacle;
    glm::mat4 transform{1.0f};
    Engine::Color color;
};

/// The rules of the plain drawing:
/// - a collider on a node without a body in its line of ancestors is scenery: ground when its top
///   lies at height 0.05 or below, an obstacle otherwise; scenery with a mesh renderer shows in the
///   colour of its mesh;
/// - a renderer's own override of its base colour ("_BaseColor", else "_Color") tints its mesh's
///   colour, channel by channel; an alpha below 1 draws the shape see-through (an obstacle faded by
///   the camera), and opaque white shows the mesh's own colour;
/// - a collider under a body belongs to the unit whose root is the topmost node with a body in that
///   line; the unit is coloured by the first mesh it wears (the first skinned mesh renderer with a
///   mesh, depth first from the root) as the mesh catalogue colours it, else a neutral grey;
/// - a unit stands as the colliders of its root node while every bone below it is kinematic
///   (animated); once one is not (a limp body), it lies as the colliders of its bones instead;
/// - hidden nodes and switched-off colliders show nothing.
class WorldScene {
public:
    static constexpr Engine::Color kGround{0.58f, 0.60f, 0.52f, 1.0f};
    static constexpr Engine::Color kObstacle{0.72f, 0.50f, 0.32f, 1.0f};
    static constexpr Engine::Color kUnworn{0.75f, 0.75f, 0.75f, 1.0f};

    /// Collects what to draw from the context's colliders, in creation order.
    static std::vector<Primitive> Collect(Engine::Context& context);
};

}  // namespace TheGame::Play
