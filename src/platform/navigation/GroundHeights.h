#pragma once

// The exact height of the walkable ground under a point. A navigation mesh's heights are only as
// fine as its cells (up to one cell height above the real ground); agents stand on the real one.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Engine {

class NavMeshSource;

/// The source's walkable triangles (those no steeper than the slope), in a grid over the ground.
class GroundHeights {
public:
    GroundHeights() = default;
    GroundHeights(const NavMeshSource& source, float slopeDegrees);

    /// The height of the walkable triangle over or under (x, z) nearest to `nearHeight`, when one
    /// lies within `tolerance` of it.
    std::optional<float> HeightAt(float x, float z, float nearHeight, float tolerance) const;

private:
    struct Triangle {
        glm::vec3 a;
        glm::vec3 b;
        glm::vec3 c;
    };

    std::vector<Triangle> triangles;
    /// For each grid cell, the triangles whose bounds touch it: those of cell i are
    /// cellTriangles[cellStarts[i]] up to cellTriangles[cellStarts[i + 1]].
    std::vector<int> cellStarts;
    std::vector<int> cellTriangles;
    glm::vec2 origin{0.0f};
    float cellSize = 1.0f;
    int columns = 0;
    int rows = 0;
};

}  // namespace Engine
