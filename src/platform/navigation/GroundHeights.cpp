/*
 * Answers how high the walkable ground is at a point, using the source triangles themselves. The
 * constructor keeps the triangles that are flat enough and sorts their indices into a grid over x
 * and z, stored as one flat list with a start offset per cell. HeightAt then tests just the
 * triangles of the one cell holding the point. An empty source leaves the offsets empty, which
 * HeightAt takes as no ground.
 */
#include "platform/navigation/GroundHeights.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/navigation/NavMeshSource.h"

namespace Engine {

namespace {

constexpr float kSmallestCell = 2.0f;
constexpr int kMostCellsPerSide = 256;

// Clamping keeps the far edge in the grid: with origin 0, size 2 and 5 cells, value 10 gives 5 and
// becomes 4. Points outside land in a border cell, where the triangle test decides.
int CellIndex(float value, float origin, float size, int count) {
    return std::clamp(static_cast<int>(std::floor((value - origin) / size)), 0, count - 1);
}

}  // namespace

GroundHeights::GroundHeights(const NavMeshSource& source, float slopeDegrees) {
    if (source.Empty()) {
        return;
    }
    const float steepest = std::cos(glm::radians(slopeDegrees));
    const std::vector<float>& v = source.Vertices();
    const std::vector<int>& t = source.Triangles();
    auto corner = [&](int index) {
        const auto at = static_cast<std::size_t>(index) * 3;
        return glm::vec3(v[at], v[at + 1], v[at + 2]);
    };
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const Triangle triangle{corner(t[i]), corner(t[i + 1]), corner(t[i + 2])};
        const glm::vec3 normal = glm::cross(triangle.b - triangle.a, triangle.c - triangle.a);
        const float length = glm::length(normal);
        // The sign of normal.y counts, so a triangle wound to face down is dropped like a steep
        // one. The length check comes first to avoid dividing by zero.
        if (length > 0.0f && normal.y / length >= steepest) {
            triangles.push_back(triangle);
        }
    }
    // The grid lies flat, so origin.y holds a z coordinate.
    origin = {source.Min().x, source.Min().z};
    const glm::vec2 extent(source.Max().x - origin.x, source.Max().z - origin.y);
    // Cells grow on large ground to cap the grid: an extent of 1000 by 300 gives cells of 3.90625,
    // so 256 columns and 77 rows.
    cellSize = std::max({kSmallestCell, extent.x / kMostCellsPerSide, extent.y / kMostCellsPerSide});
    columns = std::max(1, static_cast<int>(std::ceil(extent.x / cellSize)));
    rows = std::max(1, static_cast<int>(std::ceil(extent.y / cellSize)));
    // Two passes over the triangles' cells: count, then fill; each cell's triangles in order.
    const std::size_t cellCount = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    cellStarts.assign(cellCount + 1, 0);
    auto eachCell = [&](const Triangle& tri, auto&& visit) {
        const float minX = std::min({tri.a.x, tri.b.x, tri.c.x});
        const float maxX = std::max({tri.a.x, tri.b.x, tri.c.x});
        const float minZ = std::min({tri.a.z, tri.b.z, tri.c.z});
        const float maxZ = std::max({tri.a.z, tri.b.z, tri.c.z});
        const int x0 = CellIndex(minX, origin.x, cellSize, columns);
        const int x1 = CellIndex(maxX, origin.x, cellSize, columns);
        const int z0 = CellIndex(minZ, origin.y, cellSize, rows);
        const int z1 = CellIndex(maxZ, origin.y, cellSize, rows);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                visit(static_cast<std::size_t>(z * columns + x));
            }
        }
    };
    for (const Triangle& tri : triangles) {
        // Counting one place ahead lets the running sum below turn counts into starts: 2, 0, 3
        // become 0, 2, 2, 5.
        eachCell(tri, [&](std::size_t cell) { ++cellStarts[cell + 1]; });
    }
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        cellStarts[cell + 1] += cellStarts[cell];
    }
    cellTriangles.resize(static_cast<std::size_t>(cellStarts.back()));
    // The next free slot of each cell, advanced in a copy so that cellStarts stays intact for
    // HeightAt.
    std::vector<int> filled(cellStarts.begin(), cellStarts.end() - 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        eachCell(triangles[i], [&](std::size_t cell) {
            cellTriangles[static_cast<std::size_t>(filled[cell]++)] = static_cast<int>(i);
        });
    }
}

std::optional<float> GroundHeights::HeightAt(float x, float z, float nearHeight, float tolerance) const {
    if (cellStarts.empty()) {
        return std::nullopt;
    }
    const int column = CellIndex(x, origin.x, cellSize, columns);
    const int row = CellIndex(z, origin.y, cellSize, rows);
    const auto cell = static_cast<std::size_t>(row * columns + column);
    std::optional<float> best;
    for (int at = cellStarts[cell]; at < cellStarts[cell + 1]; ++at) {
        const Triangle& tri =
            triangles[static_cast<std::size_t>(cellTriangles[static_cast<std::size_t>(at)])];
        // Barycentric coordinates of (x, z) in the triangle seen from above.
        const glm::vec2 a(tri.a.x, tri.a.z);
        const glm::vec2 e0 = glm::vec2(tri.b.x, tri.b.z) - a;
        const glm::vec2 e1 = glm::vec2(tri.c.x, tri.c.z) - a;
        const glm::vec2 p = glm::vec2(x, z) - a;
        const float area = e0.x * e1.y - e0.y * e1.x;
        if (area == 0.0f) {
            continue;
        }
        // u weighs corner b and w corner c; dividing by the signed area makes the winding
        // irrelevant.
        const float u = (p.x * e1.y - p.y * e1.x) / area;
        const float w = (e0.x * p.y - e0.y * p.x) / area;
        constexpr float kEdge = -1e-5f;  // a point on a shared edge belongs to both triangles
        if (u < kEdge || w < kEdge || u + w > 1.0f - kEdge) {
            continue;
        }
        const float height = tri.a.y + u * (tri.b.y - tri.a.y) + w * (tri.c.y - tri.a.y);
        // Picks between stacked floors: near 3.1 with tolerance 0.2, floors at 0 and 3 give 3.
        if (std::abs(height - nearHeight) <= tolerance &&
            (!best || std::abs(height - nearHeight) < std::abs(*best - nearHeight))) {
            best = height;
        }
    }
    return best;
}

}  // namespace Engine
