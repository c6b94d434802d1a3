#include "platform/navigation/NavMeshBuilder.h"

#include <fmt/format.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshSource.h"

namespace Engine {

namespace {

// Polygon references hold 22 bits for the tile and the polygon within it (Detour's 32-bit form).
constexpr int kReferenceBits = 22;
constexpr int kMaxTileBits = 14;
constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxVerticesPerPolygon = 6;
// Tiles are shared among at most this many threads.
constexpr int kMostThreads = 4;

/// Keeps Recast's first error for the build's report.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR && firstError.empty()) {
            firstError.assign(message, static_cast<std::size_t>(std::max(length, 0)));
        }
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
struct NavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};

int CeilToInt(float value) {
    return static_cast<int>(std::ceil(value));
}

/// The smallest n with 2^n >= value.
int BitsFor(int value) {
    int bits = 0;
    while ((1 << bits) < value) {
        ++bits;
    }
    return bits;
}

struct DetourFree {
    void operator()(unsigned char* p) const { dtFree(p); }
};

/// One tile's Detour data, freed unless the mesh takes it.
struct TileData {
    std::unique_ptr<unsigned char, DetourFree> data;
    int size = 0;
    std::string error;
};

/// Builds one tile; its error is set when it cannot be built. A tile without walkable ground gives
/// no data and no error.
TileData BuildTile(const NavMeshSource& source, const rcConfig& base, const NavMeshSettings& settings, int tx,
                   int ty) {
    BuildContext context;
    rcConfig config = base;
    const float tileWorld = static_cast<float>(config.tileSize) * config.cs;
    const float border = static_cast<float>(config.borderSize) * config.cs;
    config.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileWorld - border;
    config.bmin[2] = base.bmin[2] + static_cast<float>(ty) * tileWorld - border;
    config.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    config.bmax[2] = base.bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;

    std::vector<int> triangles;
    for (const NavMeshSource::Shape& shape : source.Shapes()) {
        if (shape.max.x < config.bmin[0] || shape.min.x > config.bmax[0] || shape.max.z < config.bmin[2] ||
            shape.min.z > config.bmax[2]) {
            continue;
        }
        const auto first = source.Triangles().begin() + shape.firstTriangle * 3;
        triangles.insert(triangles.end(), first, first + shape.triangleCount * 3);
    }
    if (triangles.empty()) {
        return {};
    }
    const int vertexCount = static_cast<int>(source.Vertices().size() / 3);
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, source.Vertices().data(), vertexCount,
                            triangles.data(), triangleCount, areas.data());

    auto fail = [&](const char* step) {
        TileData failed;
        failed.error = fmt::format("{} failed in tile ({}, {}){}{}", step, tx, ty,
                                   context.firstError.empty() ? "" : ": ", context.firstError);
        return TileData{};
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch)) {
        return fail("making the height field");
    }
    if (!rcRasterizeTriangles(&context, source.Vertices().data(), vertexCount, triangles.data(), areas.data(),
                              triangleCount, *solid, config.walkableClimb)) {
        return fail("rasterizing the colliders");
    }
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return fail("compacting the height field");
    }
    solid.reset();
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
        return fail("shrinking the ground by the agent radius");
    }
    if (!rcBuildDistanceField(&context, *compact) ||
        !rcBuildRegions(&context, *compact, config.borderSize, config.minRegionArea,
                        config.mergeRegionArea)) {
        return fail("dividing the ground into regions");
    }
    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)) {
        return fail("tracing the region outlines");
    }
    if (contours->nconts == 0) {
        return {};
    }
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polygons(rcAllocPolyMesh());
    if (!polygons || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons)) {
        return fail("making polygons");
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&context, *polygons, *compact, config.detailSampleDist,
                                          config.detailSampleMaxError, *detail)) {
        return fail("measuring the polygons' heights");
    }
    if (polygons->npolys == 0) {
        return {};
    }
    for (int i = 0; i < polygons->npolys; ++i) {
        polygons->flags[i] = polygons->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = polygons->verts;
    params.vertCount = polygons->nverts;
    params.polys = polygons->polys;
    params.polyAreas = polygons->areas;
    params.polyFlags = polygons->flags;
    params.polyCount = polygons->npolys;
    params.nvp = polygons->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    rcVcopy(params.bmin, polygons->bmin);
    rcVcopy(params.bmax, polygons->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;
    TileData tile;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &tile.size)) {
        tile.error =
            fmt::format("tile ({}, {}) holds too many corners ({}); lower tileSize or raise cellSize", tx, ty,
                        polygons->nverts);
        return tile;
    }
    tile.data.reset(data);
    return tile;
}

/// Every tile, row by row. Tiles do not depend on each other, so a few threads share them; each
/// tile comes out the same whichever thread built it.
std::vector<TileData> BuildTiles(const NavMeshSource& source, const rcConfig& config,
                                 const NavMeshSettings& settings, int tilesX, int tilesZ) {
    const int count = tilesX * tilesZ;
    std::vector<TileData> tiles(static_cast<std::size_t>(count));
    const int threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(kMostThreads, count));
    auto share = [&](int first) {
        for (int i = first; i < count; i += threads) {
            tiles[static_cast<std::size_t>(i)] = BuildTile(source, config, settings, i % tilesX, i / tilesX);
        }
    };
    std::vector<std::future<void>> helpers;
    for (int t = 1; t < threads; ++t) {
        helpers.push_back(std::async(std::launch::async, share, t));
    }
    std::exception_ptr failure;
    try {
        share(0);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every helper is done before the tiles they write go out of scope, even when one failed.
    for (std::future<void>& helper : helpers) {
        try {
            helper.get();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return tiles;
}

}  // namespace

NavMeshBuilder::Result NavMeshBuilder::Build(const NavMeshSource& source, const NavMeshSettings& settings) {
    Result result;
    const glm::vec3 lower = source.Min();
    const glm::vec3 upper = source.Max();
    if (source.Empty()) {
        result.mesh = std::make_shared<NavMesh>(nullptr, lower, upper, settings, GroundHeights());
        result.problem = "no static collider lies on its layers";
        return result;
    }

    rcConfig config{};
    config.cs = settings.cellSize;
    config.ch = settings.cellHeight;
    config.walkableSlopeAngle = settings.agentSlope;
    config.walkableHeight = std::max(3, CeilToInt(settings.agentHeight / config.ch));
    config.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / config.ch));
    config.walkableRadius = CeilToInt(settings.agentRadius / config.cs);
    config.maxEdgeLen = static_cast<int>(12.0f / config.cs);
    // Outlines stray at most half a cell from the grid's, so the corners of obstacles stay nearly a
    // whole radius clear (the usual 1.3 cells let paths cut them by a third of a metre).
    config.maxSimplificationError = 0.5f;
    config.minRegionArea = static_cast<int>(settings.minRegionArea / (config.cs * config.cs));
    config.mergeRegionArea = static_cast<int>(20.0f / (config.cs * config.cs));
    config.maxVertsPerPoly = kMaxVerticesPerPolygon;
    config.tileSize = settings.tileSize;
    config.borderSize = config.walkableRadius + 3;
    config.width = config.tileSize + 2 * config.borderSize;
    config.height = config.width;
    config.detailSampleDist = 6.0f * config.cs;
    config.detailSampleMaxError = config.ch;
    config.bmin[0] = lower.x;
    config.bmin[1] = lower.y;
    config.bmin[2] = lower.z;
    config.bmax[0] = upper.x;
    config.bmax[1] = upper.y;
    config.bmax[2] = upper.z;

    int gridWidth = 0;
    int gridHeight = 0;
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &gridWidth, &gridHeight);
    const int tilesX = std::max(1, (gridWidth + config.tileSize - 1) / config.tileSize);
    const int tilesZ = std::max(1, (gridHeight + config.tileSize - 1) / config.tileSize);
    const long long tileCount = static_cast<long long>(tilesX) * tilesZ;
    if (tileCount > (1LL << kMaxTileBits)) {
        result.problem = fmt::format(
            "the colliders span {} by {} tiles, more than the {} a surface holds; raise "
            "tileSize or cellSize",
            tilesX, tilesZ, 1 << kMaxTileBits);
        return result;
    }
    const int tileBits = BitsFor(static_cast<int>(tileCount));
    const int polygonBits = kReferenceBits - tileBits;

    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    dtNavMeshParams params{};
    params.orig[0] = lower.x;
    params.orig[1] = lower.y;
    params.orig[2] = lower.z;
    params.tileWidth = static_cast<float>(config.tileSize) * config.cs;
    params.tileHeight = params.tileWidth;
    params.maxTiles = static_cast<int>(tileCount);
    params.maxPolys = 1 << polygonBits;
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        result.problem = "the navigation mesh could not be set up";
        return result;
    }

    std::vector<TileData> tiles = BuildTiles(source, config, settings, tilesX, tilesZ);
    int polygons = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        TileData& tile = tiles[i];
        const auto tx = static_cast<int>(i) % tilesX;
        const auto ty = static_cast<int>(i) / tilesX;
        if (!tile.error.empty()) {
            result.problem = tile.error;
            return result;
        }
        if (tile.data == nullptr) {
            continue;
        }
        const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data.get());
        if (header->polyCount > params.maxPolys) {
            result.problem = fmt::format("tile ({}, {}) holds {} polygons, more than {}; lower tileSize", tx,
                                         ty, header->polyCount, params.maxPolys);
            return result;
        }
        polygons += header->polyCount;
        if (dtStatusFailed(mesh->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            result.problem = fmt::format("tile ({}, {}) could not be added", tx, ty);
            return result;
        }
        tile.data.release();  // the mesh frees it now, with itself
    }
    if (polygons == 0) {
        result.mesh = std::make_shared<NavMesh>(nullptr, lower, upper, settings, GroundHeights());
        const std::size_t shapes = source.Shapes().size();
        result.problem = fmt::format(
            "its {} static collider{} no ground wide and high enough for an agent of radius {} and height {}",
            shapes, shapes == 1 ? " leaves" : "s leave", settings.agentRadius, settings.agentHeight);
        return result;
    }
    result.mesh = std::make_shared<NavMesh>(mesh.release(), lower, upper, settings,
                                            GroundHeights(source, settings.agentSlope));
    return result;
}

}  // namespace Engine
