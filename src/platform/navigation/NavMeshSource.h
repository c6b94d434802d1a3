#pragma once

// What a navigation surface is built from: the static colliders of the loaded scenes, turned into
// world-space triangles on the main thread, so that the build can run on a worker thread without
// touching the scene.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/physics/Collider.h"

namespace Engine {

class Context;

/// Triangles of solid shapes in world space. Each triangle's normal, by the right-hand rule on its
/// corners, points out of its shape.
class NavMeshSource {
public:
    /// One collider's triangles and their bounds.
    struct Shape {
        int firstTriangle = 0;
        int triangleCount = 0;
        glm::vec3 min{0.0f};
        glm::vec3 max{0.0f};
        bool operator==(const Shape& other) const = default;
    };

    /// The static colliders of the context on a layer of `layers`: enabled colliders on shown nodes,
    /// on neither a node with a RigidBody nor below one (those move). In creation order, so that
    /// two identical scenes give identical sources.
    static NavMeshSource Collect(Context& context, LayerMask layers);

    void AddBox(const glm::mat4& placement, const glm::vec3& center, const glm::vec3& size);
    /// A capsule of a radius and full height along `axis` (0 x, 1 y, 2 z), as a solid of flat faces
    /// that encloses the round one; a height of twice the radius or less is a ball.
    void AddCapsule(const glm::mat4& placement, const glm::vec3& center, float radius, float height,
                    int axis);

    const std::vector<float>& Vertices() const { return vertices; }
    const std::vector<int>& Triangles() const { return triangles; }
    const std::vector<Shape>& Shapes() const { return shapes; }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool Empty() const { return shapes.empty(); }
    /// Bounds of every shape; meaningless when empty.
    const glm::vec3& Min() const { return min; }
    const glm::vec3& Max() const { return max; }

    bool operator==(const NavMeshSource& other) const = default;

private:
    /// Adds a convex solid given by its corner points and faces (corner indices in any winding).
    void AddConvex(const std::vector<glm::vec3>& corners, const std::vector<std::vector<int>>& faces);

    std::vector<float> vertices;
    std::vector<int> triangles;
    std::vector<Shape> shapes;
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

}  // namespace Engine
