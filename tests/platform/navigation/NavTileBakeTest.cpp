// Tiles baked ahead: taken only for exactly the input they were baked from, so that a surface gives
// the data a build gives whatever the file holds; a stale, damaged or missing file is built around
// and said so in the log.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <recastnavigation/DetourNavMesh.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Sha256.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileBake.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/NavigationScene.h"
#include "platform/scenedata/SceneManager.h"
#include "support/BakeBytes.h"
#include "support/TempDirectory.h"

namespace NavigationTests {
namespace {
namespace THEGAME_FILE_ID {

using TestSupport::PolygonsAt;
using TestSupport::Put;
using TestSupport::Reseal;
using TestSupport::RichestTileData;

/// A yard of 6 by 6 small tiles with two walls; the bake is made of its ground as it stands first.
class BakeTest : public NavigationScene {
protected:
    // Bake(), Built() and the surface of the later fixtures read these same settings, so a test
    // that changes them after baking makes the bake stale without touching the scene.
    Engine::NavMeshSettings settings;
    // The first of the two walls, which tests move to change the colliders over some tiles. The
    // scene holds the node; this only points at it.
    Engine::Node* wall = nullptr;

    void SetUp() override {
        // Gives tiles 4 units wide, so the ground of 24 units is cut into 6 by 6.
        settings.tileSize = 16;
        Ground(24.0f);
        Wall({-6, 0, 2}, {1, 0, 6});
        // The newest root is the wall just added, so this must be read before the second wall is
        // made.
        wall = context.Roots().back();
        Wall({6, 0, -6}, {3, 0, 1});
    }

    // Collects the scene afresh at each call, so whatever a test moved, added or hid since the
    // last call is in the result.
    Engine::NavMeshSource Source() { return Engine::NavMeshSource::Collect(context, Engine::LayerBit(0)); }

    // Runs a full build into an empty cache and turns what the cache then holds into a bake. The
    // mesh itself is dropped; only the cached tiles and their inputs matter.
    Engine::NavTileBake Bake() {
        Engine::NavTileCache cache;
        Engine::NavMeshBuilder::Build(Source(), settings, &cache);
        return Engine::NavTileBake::FromCache(cache);
    }

    /// What a build of every tile gives now.
    std::vector<std::vector<unsigned char>> Built() {
        // Neither a cache nor a bake is passed, so each tile is made from the source. That makes
        // this the reference which the results from a bake are compared with.
        const Engine::NavMeshBuilder::Result built = Engine::NavMeshBuilder::Build(Source(), settings);
        EXPECT_NE(built.mesh, nullptr) << built.problem;
        // A failed build is recorded by the check above and gives an empty list, so the caller's
        // comparison goes on without reading a null mesh.
        return built.mesh != nullptr ? built.mesh->TileData() : std::vector<std::vector<unsigned char>>{};
    }
};

TEST_F(BakeTest, ABuildTakesEveryTileFromAMatchingBakeAndGivesTheBuiltData) {
    const Engine::NavTileBake bake = Bake();
    // The yard has 36 tiles; the bound keeps the comparisons below from passing on a bake that is
    // nearly empty.
    ASSERT_GT(bake.Tiles().size(), 20u);
    std::string error;
    const std::shared_ptr<const Engine::NavTileBake> read =
        Engine::NavTileBake::Parse(bake.Serialize(), error);
    ASSERT_NE(read, nullptr) << error;
    // Equal bytes after a round trip show that reading loses nothing and that the order of the
    // tiles in the file is stable.
    EXPECT_EQ(read->Serialize(), bake.Serialize());

    // The cache is null, so a tile can come only from the bake or from being built.
    const Engine::NavMeshBuilder::Result fromBake =
        Engine::NavMeshBuilder::Build(Source(), settings, nullptr, read.get());
    ASSERT_NE(fromBake.mesh, nullptr) << fromBake.problem;
    // Tiles taken from the bake are counted in tilesBuilt as well, so equality here means that not
    // one was made from the source.
    EXPECT_EQ(fromBake.tilesFromBake, fromBake.tilesBuilt);
    EXPECT_EQ(fromBake.tilesNotBaked, 0);
    EXPECT_EQ(fromBake.bakeMiss, "");
    EXPECT_EQ(fromBake.mesh->TileData(), Built());
}

/// A static box the surface reads.
void StaticBox(Engine::Context& context, const glm::vec3& center, const glm::vec3& size) {
    Engine::Node& node = context.CreateNode("box");
    node.SetPosition(center);
    node.AddBehaviour<Engine::BoxCollider>().SetSize(size);
}

// A tile without walkable ground is baked too (no data): the build need not find that out again.
TEST_F(BakeTest, ReadsBackWhatItWroteTilesWithoutDataIncluded) {
    const Engine::NavTileBake yard = Bake();
    // The round trip needs a tile with data beside one without, so the first that has any is
    // looked up rather than taken by its index.
    const auto withData =
        std::find_if(yard.Tiles().begin(), yard.Tiles().end(),
                     [](const Engine::NavTileBake::Tile& tile) { return !tile.data.empty(); });
    ASSERT_NE(withData, yard.Tiles().end());
    const Engine::NavTileBake::Tile full = *withData;
    Engine::NavTileBake::Tile empty;
    empty.key = full.key;
    // Only the place differs from the full tile. A negative coordinate also checks that the sign
    // survives the file, and it sorts ahead of the yard's own tiles.
    empty.key.tx = -3;
    // The full tile is given twice and the empty one in the middle: the bake must keep one tile
    // for each key, giving 2 of the 3, and put them in key order.
    const Engine::NavTileBake bake({full, empty, full});
    ASSERT_EQ(bake.Tiles().size(), 2u);
    EXPECT_EQ(bake.Tiles()[0].key, empty.key);
    std::string error;
    const std::shared_ptr<const Engine::NavTileBake> read =
        Engine::NavTileBake::Parse(bake.Serialize(), error);
    ASSERT_NE(read, nullptr) << error;
    // A baked tile without data is found and has an empty list, whereas a tile that was never
    // baked gives null. The build relies on that difference to skip ground known to be empty.
    ASSERT_NE(read->Find(empty.key), nullptr);
    EXPECT_EQ(read->Find(empty.key)->data, std::vector<unsigned char>{});
    ASSERT_NE(read->Find(full.key), nullptr);
    EXPECT_EQ(read->Find(full.key)->data, full.data);
    Engine::NavTileBake::Key other = full.key;
    // The place stays the same and only the input's size changes, which must be enough for the
    // lookup to miss.
    other.inputWords = 41;
    EXPECT_EQ(read->Find(other), nullptr);
    EXPECT_EQ(read->Serialize(), bake.Serialize());
}

// One change made to the scene or the settings after the bake was taken, with what the build must
// then report.
struct Staleness {
    std::string name;
    // The settings are the fixture's own, passed by reference, so a change reaches both the build
    // under test and the reference build.
    std::function<void(Engine::Context&, Engine::Node& wall, Engine::NavMeshSettings&)> make;
    /// Part of what the build says differs.
    std::string says;
    /// Whether the tiles away from the change still come from the bake.
    bool someStillBaked;
};

// GoogleTest finds this by argument lookup and prints the case by its name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Staleness& c, std::ostream* out) {
    *out << c.name;
}

class StaleBakeTest : public BakeTest, public ::testing::WithParamInterface<Staleness> {};

// A tile whose input is not exactly a baked one's is built: the data is that of a build, and the
// result names the first such tile and what differs.
TEST_P(StaleBakeTest, TheTilesWhoseInputChangedAreBuiltAndNamed) {
    const Staleness& c = GetParam();
    // The bake has to be taken before the change is made, or it would match the changed scene and
    // nothing would be stale.
    const Engine::NavTileBake bake = Bake();
    c.make(context, *wall, settings);
    const Engine::NavMeshBuilder::Result result =
        Engine::NavMeshBuilder::Build(Source(), settings, nullptr, &bake);
    ASSERT_NE(result.mesh, nullptr) << result.problem;
    // Built() collects the scene again after the change, so mixing baked and newly made tiles must
    // give the same bytes as making them all.
    EXPECT_EQ(result.mesh->TileData(), Built());
    EXPECT_GT(result.tilesNotBaked, 0);
    // Each tile is counted either as taken from the bake or as not baked, so the two add up to the
    // total.
    EXPECT_EQ(result.tilesFromBake + result.tilesNotBaked, result.tilesBuilt);
    // This holds in both directions: a case marked false demands that no tile at all came from the
    // bake, not merely that some were built.
    EXPECT_EQ(result.tilesFromBake > 0, c.someStillBaked) << result.tilesFromBake;
    // Only a part of the message is compared, since the rest names the tile, which depends on the
    // case.
    EXPECT_NE(result.bakeMiss.find(c.says), std::string::npos) << result.bakeMiss;
}

// The case names become parts of the test names, where GoogleTest takes only letters, digits and
// underscores, so they are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, StaleBakeTest,
    ::testing::Values(
        Staleness{"AWallMoved",
                  [](Engine::Context&, Engine::Node& moved, Engine::NavMeshSettings&) {
                      // One unit is a quarter of a tile, so only the tiles near the wall see other
                      // colliders and the rest still match the bake.
                      moved.SetPosition(moved.Position() + glm::vec3(1, 0, 0));
                  },
                  "the colliders over tile", true},
        // The same places and settings, more corners over a few tiles: the input's size differs.
        Staleness{"ACrateAdded",
                  [](Engine::Context& scene, Engine::Node&, Engine::NavMeshSettings&) {
                      // A centre at 0.5 and a height of 1 set the crate from 0 to 1, inside the
                      // area the ground already covers, so the bounds of the source stay the same
                      // in x and z.
                      StaticBox(scene, {2, 0.5f, 2}, {1, 1, 1});
                  },
                  "the colliders over tile", true},
        Staleness{"AnotherAgentRadius",
                  [](Engine::Context&, Engine::Node&, Engine::NavMeshSettings& changed) {
                      // The agent's radius is part of the input of each tile, so even tiles whose
                      // colliders are unchanged no longer match.
                      changed.agentRadius = 0.3f;
                  },
                  "the build settings or the surface's bounds of tile", false},
        // The tiles are counted from the source's lowest corner: ground beyond it moves every tile.
        Staleness{"TheGroundGrewWest",
                  [](Engine::Context& scene, Engine::Node&, Engine::NavMeshSettings&) {
                      // The box spans x from -20 to -12, joining the ground's western edge. The
                      // lowest corner moves from -12 to -20, two tiles of 4 units further west.
                      StaticBox(scene, {-16, -0.5f, 0}, {8, 1, 24});
                  },
                  "the build settings or the surface's bounds of tile", false},
        // Other tiles altogether: most places were never baked.
        Staleness{
            "LargerTiles",
            [](Engine::Context&, Engine::Node&, Engine::NavMeshSettings& changed) { changed.tileSize = 24; },
            "tile", false}),
    [](const ::testing::TestParamInfo<Staleness>& tested) { return tested.param.name; });

// One way to spoil the bytes of a good bake, with a part of the error that reading it must give.
struct Damage {
    std::string name;
    std::function<void(std::string&)> make;
    std::string error;
};

void PrintTo(const Damage& c, std::ostream* out) {
    *out << c.name;
}

// Writes the value with its lowest byte first whatever the machine's own order: 99 becomes the
// bytes 99, 0, 0, 0. The file must reach at least four bytes past the position.
void PutWord(std::string& file, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        file[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

class DamagedBakeTest : public BakeTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedBakeTest, IsRefusedWithWhatIsWrong) {
    const Damage& c = GetParam();
    std::string file = Bake().Serialize();
    // The checksum is not made again after this, so the cases that change a version also require
    // that the version is named and not a mismatch of the checksum.
    c.make(file);
    std::string error;
    EXPECT_EQ(Engine::NavTileBake::Parse(file, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// The cases follow the header: a mark in the first 8 bytes, the format's version at 8, the
// builder's version at 12, the tile count at 16 and the checksum at 40, within 56 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBakeTest,
    ::testing::Values(
        Damage{"Empty", [](std::string& f) { f.clear(); }, "truncated: 0 bytes, fewer than the 56"},
        Damage{"CutInTheHeader", [](std::string& f) { f.resize(30); }, "truncated: 30 bytes"},
        Damage{"CutInTheTiles", [](std::string& f) { f.resize(f.size() - 1); },
               "truncated: its header promises"},
        Damage{"ByteAppended", [](std::string& f) { f += 'x'; }, "corrupt: its header promises"},
        Damage{"ByteOfTileDataFlipped", [](std::string& f) { f[f.size() / 2] ^= 0x10; },
               "corrupt: its contents do not match the checksum"},
        Damage{"TileCountChanged", [](std::string& f) { f[16] ^= 1; },
               "corrupt: its contents do not match the checksum"},
        Damage{"ChecksumChanged", [](std::string& f) { f[40] ^= 1; },
               "corrupt: its contents do not match the checksum"},
        Damage{"NotABake", [](std::string& f) { f.replace(0, 8, "{\"nodes\""); },
               "not a bake of navigation tiles"},
        Damage{"AnotherFormat", [](std::string& f) { PutWord(f, 8, 2); },
               "made in format version 2; this build reads version 1"},
        Damage{"AnotherBuilder", [](std::string& f) { PutWord(f, 12, 99); },
               "made by version 99 of the navigation build"}),
    [](const ::testing::TestParamInfo<Damage>& tested) { return tested.param.name; });

// One fault written into a single tile of an otherwise good bake, with a part of the error that
// must describe it.
struct TileDamage {
    std::string name;
    /// Changes the tile data that begins at `data` in the file (its header read from there).
    std::function<void(std::string& file, std::size_t data, const dtMeshHeader& header)> make;
    std::string says;
};

void PrintTo(const TileDamage& c, std::ostream* out) {
    *out << c.name;
}

// Where the parts of a tile begin, as Detour lays them out after the header.
std::size_t DetailMeshesAt(const dtMeshHeader& h) {
    // The links follow the polygons. Detour reserves room for maxLinkCount of them in the data and
    // fills them when the tile is added, so their space counts here although the bake stores
    // nothing useful in it.
    return PolygonsAt(h) + sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount) +
           sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount);
}
// The detail meshes come first, then the detail vertices, each of three floats and so 12 bytes.
std::size_t DetailTrianglesAt(const dtMeshHeader& h) {
    return DetailMeshesAt(h) + sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount) +
           12 * static_cast<std::size_t>(h.detailVertCount);
}
// A detail triangle takes 4 bytes, three corner indices and one of edge flags, so 10 triangles put
// the volumes 40 bytes further on.
std::size_t BoundingVolumesAt(const dtMeshHeader& h) {
    return DetailTrianglesAt(h) + 4 * static_cast<std::size_t>(h.detailTriCount);
}

class DamagedTileTest : public BakeTest, public ::testing::WithParamInterface<TileDamage> {};

// The checksum holds, but a tile is wrong: Detour would read and write out of bounds as it adds
// the tile or answers a query; the file is refused, naming the tile and its fault.
TEST_P(DamagedTileTest, IsRefusedThoughItsChecksumHolds) {
    std::string file = Bake().Serialize();
    // The tile is given as an offset into the file, and the damage below is placed relative to
    // that offset.
    const auto [data, size] = RichestTileData(file);
    ASSERT_GT(size, sizeof(dtMeshHeader));
    dtMeshHeader header{};
    // Copied out because the tile may lie at any offset in the file, where reading it as a struct
    // could be misaligned. The copy also keeps the good values after the file is damaged.
    std::memcpy(&header, file.data() + data, sizeof header);
    // The cases poke at polygon 0 and at the first bounding volume, so a tile without them would
    // have the writes land in something else.
    ASSERT_GT(header.polyCount, 1);
    ASSERT_GT(header.bvNodeCount, 1);
    GetParam().make(file, data, header);
    // Without a new checksum the file would be refused for that alone, and the checks of the tile
    // would never be reached.
    Reseal(file);
    std::string error;
    EXPECT_EQ(Engine::NavTileBake::Parse(file, error), nullptr);
    // The error must begin with the tile's place, taken from the undamaged header. That holds even
    // when the case changes the place stored in the data.
    EXPECT_EQ(error.find(fmt::format("corrupt: tile ({}, {})", header.x, header.y)), 0u) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// Each case alters one kind of value and leaves the rest as built, so the expected text shows
// which check caught it.
INSTANTIATE_TEST_SUITE_P(
    Tiles, DamagedTileTest,
    ::testing::Values(TileDamage{"NotATile",
                                 [](std::string& f, std::size_t d, const dtMeshHeader&) { Put(f, d, 0); },
                                 "not a navigation tile"},
                      TileDamage{"OfAnotherPlace",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // The data now claims the place next to the one the bake
                                     // lists it under.
                                     Put(f, d + offsetof(dtMeshHeader, x), h.x + 1);
                                 },
                                 "its data is of the place"},
                      TileDamage{"ANegativeCount",
                                 [](std::string& f, std::size_t d, const dtMeshHeader&) {
                                     // The counts are signed in the header; turned into a size
                                     // without a check, -1 would become an enormous number.
                                     Put(f, d + offsetof(dtMeshHeader, polyCount), -1);
                                 },
                                 "counts -1 polygons"},
                      TileDamage{"MoreVerticesThanTheDataHolds",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // A vertex is 12 bytes, so 1000 more of them make the counts
                                     // ask for 12000 bytes that the data does not have.
                                     Put(f, d + offsetof(dtMeshHeader, vertCount), h.vertCount + 1000);
                                 },
                                 "its header's counts make"},
                      TileDamage{"NoLinks",
                                 [](std::string& f, std::size_t d, const dtMeshHeader&) {
                                     // Detour ends its list of free links at index maxLinkCount -
                                     // 1, which would be -1 here. Fewer links also change the size
                                     // the counts make, yet the error must name the links.
                                     Put(f, d + offsetof(dtMeshHeader, maxLinkCount), 0);
                                 },
                                 "no links"},
                      TileDamage{"ACornerBeyondTheVertices",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // This is the first corner of polygon 0, given as the 16-bit
                                     // integer Detour stores.
                                     Put(f, d + PolygonsAt(h) + offsetof(dtPoly, verts),
                                         std::uint16_t{60000});
                                 },
                                 "polygon 0 names vertex 60000"},
                      TileDamage{"ANeighbourBeyondThePolygons",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // Detour stores a neighbour's index plus one, as 0 means
                                     // none, and marks links to other tiles with the bit 0x8000.
                                     // 30000 is below 32768, so it means polygon 29999 of this
                                     // tile.
                                     Put(f, d + PolygonsAt(h) + offsetof(dtPoly, neis), std::uint16_t{30000});
                                 },
                                 "polygon 0 names neighbour 29999"},
                      TileDamage{"AnOffMeshConnectionAmongTheGround",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // The upper two bits hold the kind and the lower six the
                                     // area: 0x40 is kind 1, an off-mesh connection, with area 0.
                                     Put(f, d + PolygonsAt(h) + offsetof(dtPoly, areaAndtype),
                                         std::uint8_t{0x40});
                                 },
                                 "polygon 0 is of kind 1"},
                      TileDamage{"ADetailMeshPastTheTriangles",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // Times the 4 bytes of a triangle this is 2 to the power of
                                     // 32, which wraps to 0 in 32 bits; a bound worked out in that
                                     // width would let it through.
                                     Put(f, d + DetailMeshesAt(h) + offsetof(dtPolyDetail, triBase),
                                         1u << 30);
                                 },
                                 "the detail mesh of polygon 0 reaches past"},
                      // Detour seeks the point of a polygon nearest to another on its detail triangles'
                      // outline.
                      TileDamage{"ADetailMeshWithoutTriangles",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // Only the count is cleared; the triangles stay in the data,
                                     // so the sizes still agree and the fault is in the detail
                                     // mesh itself.
                                     Put(f, d + DetailMeshesAt(h) + offsetof(dtPolyDetail, triCount),
                                         std::uint8_t{0});
                                 },
                                 "the detail mesh of polygon 0 has no triangle on its outline"},
                      TileDamage{"NoDetailTriangleOnTheOutline",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // Every triangle of the tile is changed, since one left with
                                     // an outline edge would keep its polygon valid.
                                     for (std::size_t tri = 0;
                                          tri < static_cast<std::size_t>(h.detailTriCount); ++tri) {
                                         // The fourth byte of a triangle holds its edge flags; at
                                         // 0 none of its edges counts as part of the outline.
                                         Put(f, d + DetailTrianglesAt(h) + 4 * tri + 3, std::uint8_t{0});
                                     }
                                 },
                                 "has no triangle on its outline"},
                      TileDamage{"ADetailTriangleCornerBeyondThePolygon",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // The first byte is a corner of the first detail triangle.
                                     // Corners index the polygon's own vertices and then its extra
                                     // detail vertices, and 250 is past both.
                                     Put(f, d + DetailTrianglesAt(h), std::uint8_t{250});
                                 },
                                 "names corner 250"},
                      TileDamage{"ABoundingVolumeEscapingPastTheTree",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // A negative index marks an inner volume and tells how many
                                     // nodes to skip when a query misses it. This skip starts at
                                     // node 0 and lands 5 nodes past the end.
                                     Put(f, d + BoundingVolumesAt(h) + offsetof(dtBVNode, i),
                                         -(h.bvNodeCount + 5));
                                 },
                                 "bounding volume 0 of"},
                      TileDamage{"ABoundingVolumeOfNoPolygon",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // An index of 0 or more marks a leaf and names its polygon;
                                     // the last valid one is polyCount - 1.
                                     Put(f, d + BoundingVolumesAt(h) + offsetof(dtBVNode, i),
                                         h.polyCount + 7);
                                 },
                                 "names polygon"},
                      TileDamage{"AVertexThatIsNotANumber",
                                 [](std::string& f, std::size_t d, const dtMeshHeader&) {
                                     // The vertices start right after the header, so 4 bytes
                                     // further on is the height of the first one.
                                     Put(f, d + sizeof(dtMeshHeader) + 4,
                                         std::numeric_limits<float>::quiet_NaN());
                                 },
                                 "a vertex is not finite"},
                      TileDamage{"BoundsTooWideForTheTree",
                                 [](std::string& f, std::size_t d, const dtMeshHeader& h) {
                                     // Writes the first element of bmax, the x side. The volumes
                                     // hold 16-bit coordinates, at most 65535 steps, too few for
                                     // 100000 units unless a step is longer than 1.5 units.
                                     Put(f, d + offsetof(dtMeshHeader, bmax), h.bmin[0] + 1e5f);
                                 },
                                 "too wide"}),
    [](const ::testing::TestParamInfo<TileDamage>& tested) { return tested.param.name; });

// Whatever a file is cut to, it is refused with a reason, never read past its end.
TEST_F(BakeTest, AFileCutAnywhereIsRefused) {
    const std::string file = Bake().Serialize();
    // The step grows with the size: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on. Short
    // cuts inside the header are tried closely, while a large file still needs few rounds.
    for (std::size_t size = 0; size < file.size(); size += 1 + size / 8) {
        std::string error;
        EXPECT_EQ(Engine::NavTileBake::Parse(std::string_view(file).substr(0, size), error), nullptr) << size;
        // A refusal without a reason would leave the log with nothing to say, so the text is
        // checked along with the null.
        EXPECT_NE(error, "") << size;
    }
}

/// The surface as a level has it: its bake a file under the asset folder.
class SurfaceBakeTest : public BakeTest {
protected:
    TestSupport::TempDirectory assets;

    void SetUp() override {
        // The yard is built by the base fixture, which this override would otherwise replace; the
        // wall and the settings come from there.
        BakeTest::SetUp();
        // The surface names its bake relative to this folder, so it has to be set before the first
        // frame builds a surface.
        context.Service<Engine::SceneManager>().SetAssetRoot(assets.Path());
        // The folder is there in each case, so a test that ships nothing lacks the file alone.
        std::filesystem::create_directories(assets.Path() / "navigation");
    }

    // Writes the bytes to the path that BakedSurface() names. The tests call it before the
    // surface's first frame, which is when the tiles are wanted.
    void Ship(const std::string& bytes) {
        TestSupport::TempDirectory::WriteFile(assets.Path() / "navigation/yard.navbake", bytes);
    }

    // The settings are copied from the fixture so that they match those Bake() used. They are set
    // before the next frame, in which the surface builds.
    Engine::NavigationSurface& BakedSurface() {
        Engine::NavigationSurface& surface = Surface();
        surface.settings = settings;
        surface.bake = "navigation/yard.navbake";
        return surface;
    }

    // Reads the whole log of the context, so the number of lines covers all frames so far, not
    // just the last one.
    std::vector<std::string> NavigationLines() {
        std::vector<std::string> lines;
        for (const Engine::Log::Line& line : context.GetLog().Lines()) {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix without scanning the line.
            if (line.text.rfind("navigation:", 0) == 0) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }
};

TEST_F(SurfaceBakeTest, AMatchingBakeIsTakenWithoutAWord) {
    Ship(Bake().Serialize());
    Engine::NavigationSurface& surface = BakedSurface();
    Frame();
    // The count would be the same had the tiles been built, so it shows only a correct surface;
    // the empty log below shows that the bake was taken.
    EXPECT_EQ(surface.PolygonCount(), Engine::NavMeshBuilder::Build(Source(), settings).mesh->PolygonCount());
    EXPECT_EQ(NavigationLines(), std::vector<std::string>{});
}

// The log says once which file lacked what, at the update that built the tiles; an update of the
// same ground again says nothing more.
TEST_F(SurfaceBakeTest, AStaleBakeIsBuiltAroundAndSaidSoOnce) {
    // The file is shipped while the scene still matches it, so the first frame has nothing to
    // report and the later line can come only from the moved wall.
    Ship(Bake().Serialize());
    Engine::NavigationSurface& surface = BakedSurface();
    Frame();
    wall->SetPosition(wall->Position() + glm::vec3(1, 0, 0));
    surface.UpdateNavMesh();
    // The second request meets ground that is unchanged since the first, and it must not add a
    // line.
    surface.UpdateNavMesh();
    // Gives the updates the frames they may be spread over and one more; the check for pending
    // updates then makes sure that the log is read only after both are done.
    Frame(surface.updateFrames + 1);
    EXPECT_EQ(surface.PendingUpdates(), 0);
    const std::vector<std::string> lines = NavigationLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("navigation: surface \"navigation\" built "), 0u) << lines[0];
    EXPECT_NE(lines[0].find("that its baked tiles navigation/yard.navbake lack: the colliders over tile ("),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(surface.PolygonCount(), Engine::NavMeshBuilder::Build(Source(), settings).mesh->PolygonCount());
}

// One state of the file on disk that a surface cannot use, with a part of the line the log must
// give for it.
struct Unusable {
    std::string name;
    /// Puts (or not) a file at `path`, given the good bake's bytes.
    std::function<void(const std::filesystem::path& path, const std::string& good)> make;
    std::string says;
};

void PrintTo(const Unusable& c, std::ostream* out) {
    *out << c.name;
}

class UnusableBakeTest : public SurfaceBakeTest, public ::testing::WithParamInterface<Unusable> {};

// The surface builds its tiles as if it had no bake, and one line names the file and its fault; a
// surface made again in the same context (the level loaded again) does not repeat it.
TEST_P(UnusableBakeTest, TheSurfaceBuildsAndTheLogNamesTheFile) {
    const Unusable& c = GetParam();
    // The file is put in place before any surface exists, so the first build already meets the
    // fault.
    c.make(assets.Path() / "navigation/yard.navbake", Bake().Serialize());
    Engine::NavigationSurface& surface = BakedSurface();
    Frame();
    EXPECT_EQ(surface.PolygonCount(), Engine::NavMeshBuilder::Build(Source(), settings).mesh->PolygonCount());
    surface.GetNode().Destroy();
    // A destroyed node goes at the end of the frame, so one must pass before the second surface is
    // made.
    Frame();
    Engine::NavigationSurface& again = BakedSurface();
    Frame();
    // The second surface must work as well: saying nothing the second time must not mean that it
    // built nothing.
    EXPECT_TRUE(again.IsWalkable());
    const std::vector<std::string> lines = NavigationLines();
    // The log covers both surfaces, so a single line proves that the repeat was held back.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("navigation: the baked tiles " + again.bake), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableBakeTest,
    ::testing::Values(Unusable{"Missing", [](const std::filesystem::path&, const std::string&) {},
                               "cannot be read, the tiles are built"},
                      Unusable{"Truncated",
                               [](const std::filesystem::path& path, const std::string& good) {
                                   // 100 bytes hold the header of 56 and stop in what follows, so
                                   // the file is found short by what its header promises.
                                   TestSupport::TempDirectory::WriteFile(path, good.substr(0, 100));
                               },
                               "cannot be used, the tiles are built: truncated"},
                      Unusable{"Corrupt",
                               [](const std::filesystem::path& path, const std::string& good) {
                                   std::string file = good;
                                   // The length stays right and a byte near the end changes, which
                                   // the checksum alone reveals.
                                   file[file.size() - 3] ^= 0x40;
                                   TestSupport::TempDirectory::WriteFile(path, file);
                               },
                               "cannot be used, the tiles are built: corrupt"},
                      // A tile made wrong under a checksum made again: it once crashed the build
                      // inside Detour.
                      Unusable{"ACorruptTileUnderAValidChecksum",
                               [](const std::filesystem::path& path, const std::string& good) {
                                   std::string file = good;
                                   // The fault lies inside a tile and the checksum holds, so the
                                   // surface must go through the checks of single tiles to refuse
                                   // it.
                                   TestSupport::ChangeNineBytes(file);
                                   TestSupport::TempDirectory::WriteFile(path, file);
                               },
                               "cannot be used, the tiles are built: corrupt: tile ("},
                      Unusable{"ADirectory",
                               [](const std::filesystem::path& path, const std::string&) {
                                   // The path exists but is no file, so finding something there is
                                   // not enough; it must be reported like a file that cannot be
                                   // read.
                                   std::filesystem::create_directories(path);
                               },
                               "cannot be read"}),
    [](const ::testing::TestParamInfo<Unusable>& tested) { return tested.param.name; });

TEST_F(SurfaceBakeTest, ABakeOutsideTheAssetFolderIsNotRead) {
    Engine::NavigationSurface& surface = Surface();
    surface.settings = settings;
    // The path climbs out of the folder. No file is put there, so the expected line must come from
    // judging the name and not from a failed read.
    surface.bake = "../yard.navbake";
    Frame();
    // A refused name only costs the bake; the surface still builds its ground from the scene.
    EXPECT_TRUE(surface.IsWalkable());
    const std::vector<std::string> lines = NavigationLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("a bake is named by a path inside the asset folder"), std::string::npos)
        << lines[0];
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace NavigationTests
