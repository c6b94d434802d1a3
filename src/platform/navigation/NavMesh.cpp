#include "platform/navigation/NavMesh.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourNode.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Engine {

namespace {

// Room for the polygons of one path and its corners; a longer path is cut short (Partial).
constexpr int kMaxPathPolygons = 1024;
constexpr int kMaxCorners = 256;
// The search graph of one path query. A surface of more polygons than this still answers, but a
// path through all of them may end short of its goal.
constexpr int kMaxSearchNodes = 4096;
// Each wider search for a nearest point is this many times the last.
constexpr float kWiden = 4.0f;

}  // namespace

struct NavMesh::Found {
    dtPolyRef polygon = 0;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
};

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float cellHeight = 0.1f;
    GroundHeights ground;
    // The latest searches for a nearest point, by what they asked: a crowd chasing one unit asks
    // for the same goal many times in a frame, and a unit that stands asks from the same place
    // frame after frame. The mesh never changes, so an answer holds as long as the mesh.
    struct Search {
        std::array<std::uint32_t, 4> asked{};
        bool known = false;
        std::optional<Found> found;
    };
    static constexpr std::size_t kSearchesKept = 2048;  // a power of two
    std::vector<Search> searches;                       // made at the first search
    // A path query's polygons and corners, written by Detour before they are read: kept between
    // queries rather than cleared for each (some 7 KB a query).
    std::array<dtPolyRef, kMaxPathPolygons> polygons;
    std::array<float, kMaxCorners * 3> corners;

    std::optional<Found> NearestKept(const glm::vec3& point, float maxDistance, const glm::vec3& min,
                                     const glm::vec3& max) {
        const std::array<std::uint32_t, 4> asked{
            std::bit_cast<std::uint32_t>(point.x), std::bit_cast<std::uint32_t>(point.y),
            std::bit_cast<std::uint32_t>(point.z), std::bit_cast<std::uint32_t>(maxDistance)};
        std::uint64_t hash = 0x9e3779b97f4a7c15ull;
        for (const std::uint32_t word : asked) {
            hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        }
        if (searches.empty()) {
            searches.resize(kSearchesKept);
        }
        Search& search = searches[(hash >> 40) & (kSearchesKept - 1)];
        if (!search.known || search.asked != asked) {
            search.found = Nearest(point, maxDistance, min, max);
            search.asked = asked;
            search.known = true;
        }
        return search.found;
    }

    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    /// The mesh's point moved onto the real ground under it: the mesh lies up to a cell height (and
    /// a cell height of detail error) above it.
    glm::vec3 OnGround(glm::vec3 point) const {
        if (std::optional<float> height = ground.HeightAt(point.x, point.z, point.y, 2.0f * cellHeight)) {
            point.y = *height;
        }
        return point;
    }

    std::optional<Found> NearestIn(const glm::vec3& point, const glm::vec3& extents) const {
        Found found;
        float nearest[3] = {0, 0, 0};
        const float center[3] = {point.x, point.y, point.z};
        const float half[3] = {extents.x, extents.y, extents.z};
        if (dtStatusFailed(query->findNearestPoly(center, half, &filter, &found.polygon, nearest)) ||
            found.polygon == 0) {
            return std::nullopt;
        }
        found.point = OnGround({nearest[0], nearest[1], nearest[2]});
        found.distance = glm::distance(found.point, point);
        return found;
    }

    /// Searches boxes of growing size around the point until one holds a polygon or the box holds
    /// the whole surface, then looks once more in a box as large as the distance found, since
    /// the first box may have missed a nearer polygon beyond its flat sides.
    std::optional<Found> Nearest(const glm::vec3& point, float maxDistance, const glm::vec3& min,
                                 const glm::vec3& max) const {
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
            return std::nullopt;  // nothing is near a point that is nowhere
        }
        // The farthest the surface can be from the point along any axis.
        const glm::vec3 reach = glm::max(glm::abs(point - min), glm::abs(point - max));
        const float largest = std::max({reach.x, reach.y, reach.z});
        glm::vec3 extents(std::max(1.0f, 2.0f * agentRadius), agentHeight,
                          std::max(1.0f, 2.0f * agentRadius));
        std::optional<Found> found;
        for (;;) {
            const glm::vec3 box = glm::min(extents, glm::vec3(maxDistance));
            found = NearestIn(point, box);
            if (found || (box.x >= largest && box.y >= largest) || box.x >= maxDistance) {
                break;
            }
            extents *= kWiden;
        }
        if (!found) {
            return std::nullopt;
        }
        if (found->distance > 0.0f) {
            if (std::optional<Found> closer = NearestIn(point, glm::vec3(found->distance));
                closer && closer->distance < found->distance) {
                found = closer;
            }
        }
        if (found->distance > maxDistance) {
            return std::nullopt;
        }
        return found;
    }

    /// After a search that could not reach its goal, every polygon it visited is reachable: the
    /// one whose nearest point is closest to `to` is the goal then.
    Found NearestVisited(const glm::vec3& to) const {
        const dtNodePool* pool = query->getNodePool();
        Found best;
        best.distance = std::numeric_limits<float>::infinity();
        const float target[3] = {to.x, to.y, to.z};
        for (int i = 1; i <= pool->getNodeCount(); ++i) {
            const dtNode* node = pool->getNodeAtIdx(static_cast<unsigned>(i));
            if (node == nullptr || node->id == 0) {
                continue;
            }
            float closest[3];
            if (dtStatusFailed(query->closestPointOnPoly(node->id, target, closest, nullptr))) {
                continue;
            }
            const glm::vec3 point = OnGround({closest[0], closest[1], closest[2]});
            const float distance = glm::distance(point, to);
            if (distance < best.distance) {
                best = Found{node->id, point, distance};
            }
        }
        return best;
    }
};

NavMesh::NavMesh(dtNavMesh* mesh, const glm::vec3& lower, const glm::vec3& upper,
                 const NavMeshSettings& settings, GroundHeights ground)
    : impl(std::make_unique<Impl>()), min(lower), max(upper) {
    static std::atomic<std::uint64_t> meshes{0};
    serial = meshes.fetch_add(1, std::memory_order_relaxed) + 1;
    impl->mesh = mesh;
    impl->agentRadius = settings.agentRadius;
    impl->agentHeight = settings.agentHeight;
    impl->cellHeight = settings.cellHeight;
    impl->ground = std::move(ground);
    impl->filter.setIncludeFlags(0xffff);
    impl->filter.setExcludeFlags(0);
    if (mesh == nullptr) {
        return;
    }
    const dtNavMesh& constMesh = *mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = constMesh.getTile(i);
        if (tile != nullptr && tile->header != nullptr) {
            polygonCount += tile->header->polyCount;
        }
    }
    impl->query = dtAllocNavMeshQuery();
    if (impl->query == nullptr || dtStatusFailed(impl->query->init(mesh, kMaxSearchNodes))) {
        polygonCount = 0;  // answers nothing rather than query a half-made search
    }
}

NavMesh::~NavMesh() = default;

std::optional<glm::vec3> NavMesh::NearestPoint(const glm::vec3& point, float maxDistance, NearestNote* note) {
    if (Empty()) {
        return std::nullopt;
    }
    std::optional<Found> found = NearestNoted(point, maxDistance, note);
    if (!found) {
        return std::nullopt;
    }
    return found->point;
}

std::optional<NavMesh::Found> NavMesh::NearestNoted(const glm::vec3& point, float maxDistance,
                                                    NearestNote* note) {
    if (note == nullptr) {
        return impl->NearestKept(point, maxDistance, min, max);
    }
    const std::array<std::uint32_t, 4> asked{
        std::bit_cast<std::uint32_t>(point.x), std::bit_cast<std::uint32_t>(point.y),
        std::bit_cast<std::uint32_t>(point.z), std::bit_cast<std::uint32_t>(maxDistance)};
    if (note->mesh == serial && note->asked == asked) {
        // Only the polygon and the point of a noted answer are read.
        return note->found ? std::optional<Found>(Found{note->polygon, note->point, 0.0f}) : std::nullopt;
    }
    std::optional<Found> found = impl->NearestKept(point, maxDistance, min, max);
    note->mesh = serial;
    note->asked = asked;
    note->found = found.has_value();
    note->polygon = found ? found->polygon : 0;
    note->point = found ? found->point : glm::vec3(0.0f);
    return found;
}

NavigationPath NavMesh::FindPath(const glm::vec3& from, const glm::vec3& to, float startDistance,
                                 NearestNote* note) {
    NavigationPath path;
    if (Empty()) {
        return path;
    }
    const std::optional<Found> start = NearestNoted(from, startDistance, note);
    const std::optional<Found> end = impl->NearestKept(to, std::numeric_limits<float>::infinity(), min, max);
    if (!start || !end) {
        return path;
    }
    const float startPoint[3] = {start->point.x, start->point.y, start->point.z};
    std::array<dtPolyRef, kMaxPathPolygons>& polygons = impl->polygons;
    int count = 0;
    dtStatus status =
        impl->query->findPath(start->polygon, end->polygon, startPoint,
                              std::array<float, 3>{end->point.x, end->point.y, end->point.z}.data(),
                              &impl->filter, polygons.data(), &count, kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0) {
        return path;
    }
    Found goal = *end;
    path.status = NavigationPath::Status::Complete;
    if (polygons[static_cast<std::size_t>(count - 1)] != end->polygon) {
        path.status = NavigationPath::Status::Partial;
        if (!dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
            // The goal lies on a part of the surface the start does not connect to.
            goal = impl->NearestVisited(to);
            if (goal.polygon == 0) {
                return NavigationPath{};
            }
            status =
                impl->query->findPath(start->polygon, goal.polygon, startPoint,
                                      std::array<float, 3>{goal.point.x, goal.point.y, goal.point.z}.data(),
                                      &impl->filter, polygons.data(), &count, kMaxPathPolygons);
            if (dtStatusFailed(status) || count == 0) {
                return NavigationPath{};
            }
        }
        if (polygons[static_cast<std::size_t>(count - 1)] != goal.polygon) {
            // Cut short: end at the point of the last polygon nearest to the goal.
            float closest[3];
            const float target[3] = {goal.point.x, goal.point.y, goal.point.z};
            impl->query->closestPointOnPoly(polygons[static_cast<std::size_t>(count - 1)], target, closest,
                                            nullptr);
            goal.point = impl->OnGround({closest[0], closest[1], closest[2]});
        }
    }

    std::array<float, kMaxCorners* 3>& corners = impl->corners;
    int cornerCount = 0;
    const float goalPoint[3] = {goal.point.x, goal.point.y, goal.point.z};
    if (dtStatusFailed(impl->query->findStraightPath(startPoint, goalPoint, polygons.data(), count,
                                                     corners.data(), nullptr, nullptr, &cornerCount,
                                                     kMaxCorners))) {
        return NavigationPath{};
    }
    path.corners.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        const auto at = static_cast<std::size_t>(i) * 3;
        path.corners.push_back(impl->OnGround({corners[at], corners[at + 1], corners[at + 2]}));
    }
    return path;
}

std::vector<std::vector<unsigned char>> NavMesh::TileData() const {
    std::vector<std::vector<unsigned char>> tiles;
    if (impl->mesh == nullptr) {
        return tiles;
    }
    const dtNavMesh& mesh = *impl->mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (tile != nullptr && tile->header != nullptr) {
            tiles.emplace_back(tile->data, tile->data + tile->dataSize);
        }
    }
    return tiles;
}

}  // namespace Engine
