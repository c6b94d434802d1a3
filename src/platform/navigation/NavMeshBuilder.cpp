#include "platform/navigation/NavMeshBuilder.h"

#include <fmt/format.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileCache.h"

namespace Engine {

namespace {

// Polygon references hold 22 bits for the tile and the polygon within it (Detour's 32-bit form).
constexpr int kReferenceBits = 22;
constexpr int kMaxTileBits = 14;
constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxVerticesPerPolygon = 6;
// Tiles are shared among at most this many threads.
constexpr int kMostThreads = 8;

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

static_assert(sizeof(rcConfig) % sizeof(std::uint32_t) == 0 && std::is_trivially_copyable_v<rcConfig>,
              "a tile's settings go into its cache input word for word");

/// The settings of one tile: the surface's with the bounds of the tile and its border.
rcConfig TileConfig(const rcConfig& base, int tx, int ty) {
    rcConfig config = base;
    const float tileWorld = static_cast<float>(config.tileSize) * config.cs;
    const float border = static_cast<float>(config.borderSize) * config.cs;
    config.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileWorld - border;
    config.bmin[2] = base.bmin[2] + static_cast<float>(ty) * tileWorld - border;
    config.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    config.bmax[2] = base.bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;
    return config;
}

/// Appends the bits of `size` bytes of plain values, a whole number of words.
void AppendWords(std::vector<std::uint32_t>& words, const void* values, std::size_t size) {
    const std::size_t at = words.size();
    words.resize(at + size / sizeof(std::uint32_t));
    std::memcpy(words.data() + at, values, size);
}

/// One tile of a build: its settings, the triangles that touch it (three corners each, in source
/// order) and what the cache holds of it.
struct TileJob {
    int tx = 0;
    int ty = 0;
    rcConfig config{};
    std::vector<float> corners;
    std::vector<std::uint32_t> input;
    NavTileCache::Claim claim;
    bool fromBake = false;
    /// Why the bake did not hold it, when it was looked for there and not found.
    std::string bakeMiss;
};

// The input's settings part: the tile's rcConfig, its place and the agent's three sizes.
constexpr std::size_t kConfigWords = sizeof(rcConfig) / sizeof(std::uint32_t);
constexpr std::size_t kSettingsWords = kConfigWords + 5;

/// Everything the tile's build reads, word for word: the cache's input.
std::vector<std::uint32_t> TileInput(const TileJob& job, const NavMeshSettings& settings) {
    std::vector<std::uint32_t> words;
    words.reserve(kSettingsWords + job.corners.size());
    AppendWords(words, &job.config, sizeof(rcConfig));
    const int place[2] = {job.tx, job.ty};
    AppendWords(words, place, sizeof(place));
    const float agent[3] = {settings.agentHeight, settings.agentRadius, settings.agentClimb};
    AppendWords(words, agent, sizeof(agent));
    AppendWords(words, job.corners.data(), job.corners.size() * sizeof(float));
    return words;
}

/// Builds one tile; its error is set when it cannot be built. A tile without walkable ground gives
/// no data and no error.
NavTile BuildTile(const TileJob& job, const NavMeshSettings& settings) {
    const int tx = job.tx;
    const int ty = job.ty;
    const rcConfig& config = job.config;
    BuildContext context;
    const int triangleCount = static_cast<int>(job.corners.size() / 9);
    std::vector<int> triangles(static_cast<std::size_t>(triangleCount) * 3);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        triangles[i] = static_cast<int>(i);
    }
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, job.corners.data(), triangleCount * 3,
                            triangles.data(), triangleCount, areas.data());
    // No walkable triangle leaves no walkable span, whatever the filters do after: no data.
    if (std::none_of(areas.begin(), areas.end(), [](unsigned char area) { return area != 0; })) {
        return {};
    }

    auto fail = [&](const char* step) {
        NavTile failed;
        failed.error = fmt::format("{} failed in tile ({}, {}){}{}", step, tx, ty,
                                   context.firstError.empty() ? "" : ": ", context.firstError);
        return failed;
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch)) {
        return fail("making the height field");
    }
    if (!rcRasterizeTriangles(&context, job.corners.data(), triangleCount * 3, triangles.data(), areas.data(),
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
    NavTile tile;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        tile.error =
            fmt::format("tile ({}, {}) holds too many corners ({}); lower tileSize or raise cellSize", tx, ty,
                        polygons->nverts);
        return tile;
    }
    tile.data.assign(data, data + size);
    dtFree(data);
    return tile;
}

/// The tile of a place counted in tiles, held to the grid (0 for a place that is nowhere).
int TileIndex(float tiles, int count) {
    if (!(tiles >= 0.0f)) {
        return 0;
    }
    if (tiles >= static_cast<float>(count - 1)) {
        return count - 1;
    }
    return static_cast<int>(tiles);
}

/// Each tile with the source triangles whose bounds touch it and its border. Recast skips a
/// triangle whose bounds miss the tile's (the same test), so a tile's build sees exactly what it
/// would see with every triangle.
std::vector<TileJob> GatherTiles(const NavMeshSource& source, const rcConfig& base, int tilesX, int tilesZ) {
    std::vector<TileJob> jobs(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesZ));
    for (int i = 0; i < tilesX * tilesZ; ++i) {
        TileJob& job = jobs[static_cast<std::size_t>(i)];
        job.tx = i % tilesX;
        job.ty = i / tilesX;
        job.config = TileConfig(base, job.tx, job.ty);
    }
    const float tileWorld = static_cast<float>(base.tileSize) * base.cs;
    const auto reach = static_cast<float>(1 + (base.borderSize + base.tileSize - 1) / base.tileSize);
    const std::vector<float>& v = source.Vertices();
    const std::vector<int>& t = source.Triangles();
    auto corner = [&](int index) { return &v[static_cast<std::size_t>(index) * 3]; };
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const float* a = corner(t[i]);
        const float* b = corner(t[i + 1]);
        const float* c = corner(t[i + 2]);
        const float minX = std::min({a[0], b[0], c[0]});
        const float maxX = std::max({a[0], b[0], c[0]});
        const float minZ = std::min({a[2], b[2], c[2]});
        const float maxZ = std::max({a[2], b[2], c[2]});
        // The tiles it may touch, with their borders and one more on each side for rounding; the
        // exact test follows.
        const int x0 = TileIndex((minX - base.bmin[0]) / tileWorld - reach, tilesX);
        const int x1 = TileIndex((maxX - base.bmin[0]) / tileWorld + reach, tilesX);
        const int z0 = TileIndex((minZ - base.bmin[2]) / tileWorld - reach, tilesZ);
        const int z1 = TileIndex((maxZ - base.bmin[2]) / tileWorld + reach, tilesZ);
        for (int tz = z0; tz <= z1; ++tz) {
            for (int tx = x0; tx <= x1; ++tx) {
                TileJob& job = jobs[static_cast<std::size_t>(tz * tilesX + tx)];
                if (minX > job.config.bmax[0] || maxX < job.config.bmin[0] || minZ > job.config.bmax[2] ||
                    maxZ < job.config.bmin[2]) {
                    continue;
                }
                job.corners.insert(job.corners.end(), a, a + 3);
                job.corners.insert(job.corners.end(), b, b + 3);
                job.corners.insert(job.corners.end(), c, c + 3);
            }
        }
    }
    return jobs;
}

/// The bake's tile of a job the cache lacks, when it holds exactly this input and the mesh can take
/// it (no more than `maxPolygons`; the bake checked the rest); else notes why not.
std::optional<NavTile> BakedTile(TileJob& job, const NavTileBake& bake, int maxPolygons) {
    const NavTileBake::Key key = NavMeshBuilder::BakeKey(job.input);
    if (const NavTileBake::Tile* baked = bake.Find(key)) {
        dtMeshHeader header{};
        if (baked->data.size() >= sizeof(header)) {
            std::memcpy(&header, baked->data.data(), sizeof(header));
            if (header.polyCount > maxPolygons) {
                job.bakeMiss = fmt::format("its tile ({}, {}) holds {} polygons, more than the {} a tile may",
                                           job.tx, job.ty, header.polyCount, maxPolygons);
                return std::nullopt;
            }
        }
        job.fromBake = true;
        NavTile tile;
        tile.data = baked->data;
        return tile;
    }
    job.bakeMiss = bake.WhyNot(key);
    return std::nullopt;
}

int BuildTiles(std::vector<TileJob*>& mine, const NavMeshSettings& settings, NavTileCache& cache);

/// Makes the tiles the cache does not hold, then waits for those other builds are making: those
/// the bake holds on this thread (a look-up and a copy), the others built. Tiles do not depend on
/// each other, so a few threads share the builds; each tile comes out the same whichever thread
/// built it. Returns how many tiles this build made.
int BuildMissingTiles(std::vector<TileJob>& jobs, const NavMeshSettings& settings, NavTileCache& cache,
                      const NavTileBake* bake, int maxPolygons) {
    std::vector<TileJob*> mine;
    try {
        for (TileJob& job : jobs) {
            if (job.corners.empty()) {
                continue;  // nothing to build: no data
            }
            job.input = TileInput(job, settings);
            job.claim = cache.Find(NavTileCache::Hash(job.input), job.input);
            if (job.claim.mine) {
                mine.push_back(&job);
            } else {
                job.input = {};
            }
        }
    } catch (...) {
        // Other builds may wait for the tiles claimed so far: they fail rather than wait forever.
        for (TileJob* job : mine) {
            cache.Abandon(job->claim, std::current_exception());
        }
        throw;
    }
    if (bake != nullptr) {
        std::vector<TileJob*> unbaked;
        for (TileJob* job : mine) {
            try {
                if (std::optional<NavTile> baked = BakedTile(*job, *bake, maxPolygons)) {
                    cache.Keep(job->claim, std::make_shared<const NavTile>(std::move(*baked)));
                    continue;
                }
            } catch (...) {
                cache.Abandon(job->claim, std::current_exception());
                continue;
            }
            unbaked.push_back(job);
        }
        const int taken = static_cast<int>(mine.size() - unbaked.size());
        mine = std::move(unbaked);
        return taken + BuildTiles(mine, settings, cache);
    }
    return BuildTiles(mine, settings, cache);
}

/// Builds the tiles, shared among a few threads, and hands each to the cache. Returns their count.
int BuildTiles(std::vector<TileJob*>& mine, const NavMeshSettings& settings, NavTileCache& cache) {
    const int count = static_cast<int>(mine.size());
    if (count == 0) {
        return 0;
    }
    std::atomic<int> next{0};
    auto share = [&] {
        for (int i = next++; i < count; i = next++) {
            TileJob& job = *mine[static_cast<std::size_t>(i)];
            try {
                cache.Keep(job.claim, std::make_shared<const NavTile>(BuildTile(job, settings)));
            } catch (...) {
                cache.Abandon(job.claim, std::current_exception());
            }
        }
    };
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                   std::max(1, std::min(kMostThreads, count)));
    std::vector<std::future<void>> helpers;
    try {
        for (int t = 1; t < threads; ++t) {
            helpers.push_back(std::async(std::launch::async, share));
        }
    } catch (const std::system_error&) {
        // No thread to be had: fewer share the tiles.
    }
    share();
    // Every helper is done before the jobs they read go out of scope.
    for (std::future<void>& helper : helpers) {
        helper.get();
    }
    return count;
}

}  // namespace

NavTileBake::Key NavMeshBuilder::BakeKey(const std::vector<std::uint32_t>& input) {
    NavTileBake::Key key;
    key.inputWords = static_cast<std::uint32_t>(input.size());
    if (input.size() >= kSettingsWords) {
        std::memcpy(&key.tx, &input[kConfigWords], sizeof(int));
        std::memcpy(&key.ty, &input[kConfigWords + 1], sizeof(int));
    }
    const std::size_t settingsWords = std::min(input.size(), kSettingsWords);
    // One pass: the digest of the settings part is taken on the way to that of the whole.
    Sha256 whole;
    const std::uint32_t version = kVersion;
    whole.Add(&version, sizeof(version));
    whole.Add(input.data(), settingsWords * sizeof(std::uint32_t));
    Sha256 settingsPart = whole;
    key.settings = settingsPart.Finish();
    whole.Add(input.data() + settingsWords, (input.size() - settingsWords) * sizeof(std::uint32_t));
    key.input = whole.Finish();
    return key;
}

NavMeshBuilder::Result NavMeshBuilder::Build(const NavMeshSource& source, const NavMeshSettings& settings,
                                             NavTileCache* cache, const NavTileBake* bake) {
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

    std::vector<TileJob> jobs = GatherTiles(source, config, tilesX, tilesZ);
    NavTileCache ownCache;
    NavTileCache& tiles = cache != nullptr ? *cache : ownCache;
    result.tilesBuilt = BuildMissingTiles(jobs, settings, tiles, bake, params.maxPolys);
    int polygons = 0;
    for (TileJob& job : jobs) {
        if (job.corners.empty()) {
            continue;
        }
        if (job.fromBake) {
            ++result.tilesFromBake;
        } else if (!job.bakeMiss.empty()) {
            if (result.tilesNotBaked++ == 0) {
                result.bakeMiss = job.bakeMiss;
            }
        }
        const std::shared_ptr<const NavTile> tile = job.claim.tile.get();  // waits for another build's
        if (!tile->error.empty()) {
            result.problem = tile->error;
            return result;
        }
        if (tile->data.empty()) {
            continue;
        }
        const auto* header = reinterpret_cast<const dtMeshHeader*>(tile->data.data());
        if (header->polyCount > params.maxPolys) {
            result.problem = fmt::format("tile ({}, {}) holds {} polygons, more than {}; lower tileSize",
                                         job.tx, job.ty, header->polyCount, params.maxPolys);
            return result;
        }
        polygons += header->polyCount;
        // The mesh writes its links into a tile's data, so it gets a copy of its own to free.
        const int size = static_cast<int>(tile->data.size());
        auto* data = static_cast<unsigned char*>(dtAlloc(tile->data.size(), DT_ALLOC_PERM));
        if (data == nullptr) {
            result.problem = "out of memory for the navigation mesh";
            return result;
        }
        std::memcpy(data, tile->data.data(), tile->data.size());
        if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            result.problem = fmt::format("tile ({}, {}) could not be added", job.tx, job.ty);
            return result;
        }
    }
    tiles.Trim();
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
