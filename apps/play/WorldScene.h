#pragma once

// What the window shows of the world, read from the engine's public parts alone: every collider
// drawn as a box, a sphere or a capsule (a cylinder and two spheres) in a plain colour, and meshes
// without a collider as the simple shape the mesh catalogue gives them.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/Color.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Play {

/// One shape to draw: a unit shape placed in the world by a matrix.
struct Primitive {
    /// Box: the cube from -0.5 to 0.5; sphere: radius 1 about the origin; cylinder: radius 1 about
    /// the y axis, from y -1 to 1; disc: radius 1 in the plane y 0; arrow: one long along +z, from
    /// z -0.5 to its tip at 0.5, flat in the plane y 0.
    enum class Shape { Box, Sphere, Cylinder, Disc, Arrow };
    /// What the shape belongs to, which decides how it is shaded.
    enum class Role { Ground, Obstacle, Unit, Bone, Mesh };

    Shape shape = Shape::Box;
    Role role = Role::Obstacle;
    glm::mat4 transform{1.0f};
    Engine::Color color;
    /// Glows in its colour whatever light falls on it (the catalogue's lit meshes).
    bool lit = false;
};

/// A sprite standing over a mesh that the catalogue gives an icon: a marker seen from afar.
struct Marker {
    /// The middle of the mesh it stands over, and the sprite.
    glm::vec3 at{0.0f};
    std::string sprite;
};

/// The rules of the plain drawing:
/// - a collider on a node without a body in its line of ancestors is scenery: ground when its top
///   lies at height 0.05 or below, an obstacle otherwise; scenery with a mesh renderer shows in the
///   colour of its mesh;
/// - a renderer's own base colour ("_BaseColor", else "_Color") tints the colour of its mesh, as a
///   material's colour tints its texture: white leaves it as it is, and an alpha below 1 draws the
///   shape see-through (an obstacle faded by the camera);
/// - a collider under a body belongs to a unit: the nearest node in its line of ancestors with an
///   animator, else the topmost node with a body. A bone keeps the unit it was first seen in when it
///   moves elsewhere in the tree (a beaten body carried on the hero's back, or flying to the police);
/// - the unit is coloured by the first mesh it wears (the first skinned mesh renderer with a mesh,
///   depth first from the unit's node) as the mesh catalogue colours it, else a neutral grey;
/// - a unit stands as the colliders of its own node while it has some and every bone of it is
///   kinematic (animated); otherwise (a limp body, or a unit whose node has no collider of its own)
///   it shows as the colliders of its bones;
/// - a shown mesh renderer on a node without a collider shows as the shape the catalogue gives its
///   mesh (a box when it gives none), placed, turned and sized by its node (the guide arrow, a
///   danger zone and its fill);
/// - a mesh the catalogue calls lit glows in its colour; one it gives an icon has a marker over it;
/// - hidden nodes and switched-off colliders show nothing.
class WorldScene {
public:
    static constexpr Engine::Color kGround{0.58f, 0.60f, 0.52f, 1.0f};
    static constexpr Engine::Color kObstacle{0.72f, 0.50f, 0.32f, 1.0f};
    static constexpr Engine::Color kUnworn{0.75f, 0.75f, 0.75f, 1.0f};

    /// What to draw of the context's colliders and mesh renderers: scenery and meshes in creation
    /// order, then the units' shapes. `seeThrough`, when given, is an obstacle drawn faded as the
    /// camera fades one, whatever its renderer says (one the window holds faded: ObstacleFade).
    std::vector<Primitive> Collect(Engine::Context& context, const Engine::Node* seeThrough = nullptr);
    /// The markers of the meshes the last Collect met, in creation order.
    const std::vector<Marker>& Markers() const { return markers; }

private:
    struct Bone {
        Engine::Ref<Engine::Node> node;
        Engine::Ref<Engine::Node> unit;
    };
    /// The unit each bone was first seen in, by the bone's node.
    std::map<const Engine::Node*, Bone> bones;
    std::vector<Marker> markers;
};

}  // namespace TheGame::Play
