#pragma once

// The built data of a navigation surface and the path and point queries over it. Recast and
// Detour stay behind this class: nothing outside the navigation folder sees them.
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/navigation/GroundHeights.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavigationPath.h"
#include "platform/navigation/NearestNote.h"

class dtNavMesh;

namespace Engine {

/// Made by NavMeshBuilder on any thread; from then on used by one thread at a time (the queries
/// keep scratch memory). Immutable apart from that scratch memory: a rebuild makes a new one.
class NavMesh {
public:
    /// Takes ownership of a Detour mesh whose tiles are all added (null: nothing walkable). The
    /// settings it was built with size the searches near a point; `ground` gives the exact heights.
    NavMesh(dtNavMesh* mesh, const glm::vec3& min, const glm::vec3& max, const NavMeshSettings& settings,
            GroundHeights ground);
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;
    ~NavMesh();

    int PolygonCount() const { return polygonCount; }
    bool Empty() const { return polygonCount == 0; }
    const glm::vec3& Min() const { return min; }
    const glm::vec3& Max() const { return max; }

    /// The point of the surface nearest to `point`, when one lies within `maxDistance`. Its height
    /// is that of the real ground there, as are the heights of a path's corners.
    /// With a note, the same question asked again is not searched again.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point,
                                          float maxDistance = std::numeric_limits<float>::infinity(),
                                          NearestNote* note = nullptr);

    /// The path from the surface point nearest to `from` (within `startDistance`) to `to`. When
    /// `to` is off the surface the path leads to the surface point nearest to it; when that point
    /// cannot be reached from the start, to the reachable point nearest to `to` (Partial).
    /// With a note, a start asked about just before (by this or by NearestPoint) is not searched
    /// again.
    NavigationPath FindPath(const glm::vec3& from, const glm::vec3& to, float startDistance,
                            NearestNote* start = nullptr);

    /// Every tile's data as the mesh holds it (its links to its neighbours included), in tile
    /// order: two meshes answer every query alike when these are equal.
    std::vector<std::vector<unsigned char>> TileData() const;

private:
    struct Impl;
    struct Found;
    std::optional<Found> NearestNoted(const glm::vec3& point, float maxDistance, NearestNote* note);

    std::unique_ptr<Impl> impl;
    int polygonCount = 0;
    std::uint64_t serial = 0;  // unique among all meshes of the process, for NearestNote
    glm::vec3 min;
    glm::vec3 max;
};

}  // namespace Engine
