/*
 * Checks that navigation tiles kept in a cache give the same bytes as tiles built afresh, and that
 * a rebuild makes only those whose input changed. The scene tests fill a cache with a first build,
 * change the scene or the settings, and compare a build through the cache with one that has none.
 * The number of tiles built then tells reuse from rebuilding, which the data alone cannot show.
 * The last tests drive the cache by hand: a lookup gives a claim, whose owner must either keep a
 * tile or abandon it, while other claims on the same input wait for that outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationScene.h"

namespace NavigationTests {
namespace {
namespace THEGAME_FILE_ID {

/// A yard cut into small tiles (4 by 4: a tile every 4 units from the ground's corner at -12), with
/// walls and a pillar that holds the source's bounds whatever the walls do.
class TileReuseTest : public NavigationScene {
protected:
    Engine::NavMeshSettings settings;
    Engine::Node* pillar = nullptr;
    // Both walls stay owned by the scene. A test that destroys one must not use its pointer after
    // the next frame.
    Engine::Node* wall = nullptr;
    Engine::Node* hidden = nullptr;

    void SetUp() override {
        settings.tileSize = 16;
        Ground(24.0f);
        pillar = &Box("pillar", {-10, 1.5f, -10}, {1, 3, 1});
        Wall({-6, 0, 2}, {1, 0, 6});
        // The newest root is the wall just made, so each pointer has to be taken before the next
        // wall is added.
        wall = context.Roots().back();
        Wall({6, 0, -6}, {3, 0, 1});
        hidden = context.Roots().back();
        // A hidden collider stays in the scene but is left out of the collected source, so the
        // first build sees open ground where it stands.
        hidden->Hide();
    }

    Engine::NavMeshSource Source() { return Engine::NavMeshSource::Collect(context, Engine::LayerBit(0)); }
};

// One edit of the scene between two builds through the same cache.
struct Change {
    std::string name;
    std::function<void(Engine::Context&, Engine::Node& wall, Engine::Node& hidden)> make;
    /// Whether the built data differs from the data before the change.
    bool changesTheGround;
};

void PrintTo(const Change& c, std::ostream* out) {
    *out << c.name;
}

class TileChangeTest : public TileReuseTest, public ::testing::WithParamInterface<Change> {};

// The tiles a rebuild takes from the cache and those it makes again give exactly the data of a
// build of every tile, and only the tiles the change touches are made again.
TEST_P(TileChangeTest, ARebuildGivesWhatAFullBuildGivesAndMakesOnlyTheTilesItTouches) {
    const Change& c = GetParam();
    Engine::NavTileCache cache;
    // Fills the cache, which is empty, so this build makes all tiles and its count is the total
    // for the yard.
    const Engine::NavMeshBuilder::Result before = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    ASSERT_NE(before.mesh, nullptr) << before.problem;
    // More than 9, so that the limit of 9 further down really means that only a part was made
    // again.
    ASSERT_GT(before.tilesBuilt, 9);

    c.make(context, *wall, *hidden);
    Frame();  // a destroyed node goes at the end of the frame
    // Both builds below get this one source, so a difference between them can come only from the
    // cache.
    const Engine::NavMeshSource source = Source();
    const Engine::NavMeshBuilder::Result rebuilt = Engine::NavMeshBuilder::Build(source, settings, &cache);
    const Engine::NavMeshBuilder::Result full = Engine::NavMeshBuilder::Build(source, settings);
    ASSERT_NE(rebuilt.mesh, nullptr) << rebuilt.problem;
    ASSERT_NE(full.mesh, nullptr) << full.problem;

    EXPECT_EQ(rebuilt.mesh->TileData(), full.mesh->TileData());
    EXPECT_EQ(rebuilt.mesh->PolygonCount(), full.mesh->PolygonCount());
    // Compared as true or false, so it also fails when a change meant to leave the ground alone
    // does alter it.
    EXPECT_EQ(full.mesh->TileData() != before.mesh->TileData(), c.changesTheGround)
        << "the change must show in the data for the comparison to mean anything";
    EXPECT_EQ(full.tilesBuilt, before.tilesBuilt) << "a build without a cache makes every tile";
    if (c.changesTheGround) {
        EXPECT_GT(rebuilt.tilesBuilt, 0);
        // A change within one tile can also reach the borders of the eight around it: 3 by 3 makes
        // 9.
        EXPECT_LE(rebuilt.tilesBuilt, 9) << "no change here reaches beyond a tile's neighbours";
    } else {
        EXPECT_EQ(rebuilt.tilesBuilt, 0);
    }
    // The data answers as the full build's does.
    EXPECT_EQ(rebuilt.mesh->FindPath({-9, 0, 2}, {9, 0, 2}, 3.0f).corners,
              full.mesh->FindPath({-9, 0, 2}, {9, 0, 2}, 3.0f).corners);
}

// Between them the cases add, move and remove input, and two leave the collected source as it was
// and so must build nothing.
INSTANTIATE_TEST_SUITE_P(
    Changes, TileChangeTest,
    ::testing::Values(Change{"NothingChanged", [](Engine::Context&, Engine::Node&, Engine::Node&) {}, false},
                      Change{"ColliderHidden",
                             [](Engine::Context&, Engine::Node& wall, Engine::Node&) { wall.Hide(); }, true},
                      Change{"ColliderShown",
                             [](Engine::Context&, Engine::Node&, Engine::Node& hidden) { hidden.Show(); },
                             true},
                      Change{"ColliderMoved",
                             [](Engine::Context&, Engine::Node& wall, Engine::Node&) {
                                 wall.SetPosition(wall.Position() + glm::vec3(1.0f, 0.0f, 0.0f));
                             },
                             true},
                      Change{"ColliderRemoved",
                             [](Engine::Context&, Engine::Node& wall, Engine::Node&) { wall.Destroy(); },
                             true},
                      // Just inside the tile from x = 0 to 4: the tile west of it sees it within its border.
                      Change{"ColliderOnATileBorder",
                             [](Engine::Context& context, Engine::Node&, Engine::Node&) {
                                 Engine::Node& post = context.CreateNode("post");
                                 // The post is 0.3 wide around x = 0.2, so it spans 0.05 to 0.35
                                 // and starts just east of the tile edge at 0.
                                 post.SetPosition({0.2f, 1.0f, 5.0f});
                                 post.AddBehaviour<Engine::BoxCollider>().SetSize({0.3f, 2.0f, 0.3f});
                             },
                             true},
                      Change{"HiddenColliderMovedStaysUnseen",
                             [](Engine::Context&, Engine::Node&, Engine::Node& hidden) {
                                 // The node moves but is not collected, so the input of each tile
                                 // is unchanged and all of them come from the cache.
                                 hidden.SetPosition(hidden.Position() + glm::vec3(0.0f, 0.0f, 3.0f));
                             },
                             false}),
    [](const ::testing::TestParamInfo<Change>& tested) { return tested.param.name; });

// A tile is built with a border of its neighbours' ground, so a wall just beyond its edge still
// keeps agents off: the ground is cut back the same on both sides of the edge at x = 0.
TEST_F(TileReuseTest, AWallJustAcrossATileEdgeKeepsTheGroundOffItOnBothSides) {
    // The wall covers x from 0.05 to 1.05, so it lies wholly east of the edge while the agent's
    // radius around it reaches into the western tile.
    const Footprint post = Wall({0.55f, 0, 5}, {1.0f, 0, 4});
    const Engine::NavMeshBuilder::Result built = Engine::NavMeshBuilder::Build(Source(), settings);
    ASSERT_NE(built.mesh, nullptr) << built.problem;
    // Both points are inside the wall. From 0.3 the nearer side is the western one, 0.25 away, and
    // from 0.8 the eastern one, so each side of the wall is asked for once.
    for (const glm::vec3& inside : {glm::vec3(0.3f, 0, 5), glm::vec3(0.8f, 0, 5)}) {
        const std::optional<glm::vec3> nearest = built.mesh->NearestPoint(inside);
        ASSERT_TRUE(nearest.has_value());
        // The ground is cut in whole cells, so its edge may lie a little closer than the radius;
        // 0.05 allows for that.
        EXPECT_GE(post.DistanceTo(*nearest), kRadius - 0.05f) << Show(inside) << " to " << Show(*nearest);
    }
}

TEST_F(TileReuseTest, AChangedBorderOfTheWholeSourceMakesEveryTileAgainAndStillAgrees) {
    Engine::NavTileCache cache;
    const Engine::NavMeshBuilder::Result before = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    // A taller pillar raises the source's top: every tile's cells are counted from other bounds.
    pillar->SetLocalScale({1.0f, 2.0f, 1.0f});
    const Engine::NavMeshBuilder::Result rebuilt = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    const Engine::NavMeshBuilder::Result full = Engine::NavMeshBuilder::Build(Source(), settings);
    // Although only the pillar changed, the count equals that of the first build: not one cached
    // tile was used.
    EXPECT_EQ(rebuilt.tilesBuilt, before.tilesBuilt);
    EXPECT_EQ(rebuilt.mesh->TileData(), full.mesh->TileData());
}

TEST_F(TileReuseTest, OtherSettingsShareNoTile) {
    Engine::NavTileCache cache;
    Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    Engine::NavMeshSettings wider = settings;
    // The radius belongs to the input of each tile, so tiles cached for the old one must not match
    // even though the scene is the same.
    wider.agentRadius = 0.75f;
    const Engine::NavMeshBuilder::Result rebuilt = Engine::NavMeshBuilder::Build(Source(), wider, &cache);
    const Engine::NavMeshBuilder::Result full = Engine::NavMeshBuilder::Build(Source(), wider);
    // The cache is full at this point, yet as many tiles are made as in a build without it.
    EXPECT_EQ(rebuilt.tilesBuilt, full.tilesBuilt);
    EXPECT_EQ(rebuilt.mesh->TileData(), full.mesh->TileData());
}

TEST_F(TileReuseTest, TheBudgetDropsTheTilesUsedLongestAgo) {
    Engine::NavTileCache cache;
    const Engine::NavMeshBuilder::Result first = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    // Room for one build's tiles only.
    const std::size_t budget = cache.Bytes();
    cache.SetBudget(budget);
    // The tiles around the wall get new input and so new entries, which do not fit beside the old
    // ones within the budget.
    wall->Hide();
    const Engine::NavMeshBuilder::Result second = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    ASSERT_GT(second.tilesBuilt, 0);
    EXPECT_LE(cache.Bytes(), budget);
    // That build used old tiles beside new ones. Taking an old tile must count as a use, or it
    // would be dropped before those that nothing asked for.
    EXPECT_EQ(Engine::NavMeshBuilder::Build(Source(), settings, &cache).tilesBuilt, 0)
        << "the tiles of the last build stay";
    wall->Show();
    // Making room for the second build's tiles dropped some of those only the first one used.
    const Engine::NavMeshBuilder::Result third = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    EXPECT_GT(third.tilesBuilt, 0);
    // Only tiles that the second build replaced can be lacking, so the third makes at most as many
    // as the second did.
    EXPECT_LE(third.tilesBuilt, second.tilesBuilt);
    EXPECT_EQ(third.mesh->TileData(), first.mesh->TileData());

    // A smaller budget takes effect at once, without waiting for the next tile to be kept.
    cache.SetBudget(0);
    EXPECT_EQ(cache.Entries(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
    // With no room at all the build still has to finish with right data; it merely finds nothing
    // to reuse.
    const Engine::NavMeshBuilder::Result again = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    EXPECT_EQ(again.tilesBuilt, first.tilesBuilt);
    EXPECT_EQ(again.mesh->TileData(), first.mesh->TileData());
}

TEST_F(TileReuseTest, ASurfaceMadeAgainInTheSameContextFindsItsTilesBuilt) {
    Engine::NavigationSurface& first = Surface();
    first.settings = settings;
    Frame();  // builds
    // Built without a cache, so that this reference does not itself put tiles into the cache being
    // tested.
    const std::vector<std::vector<unsigned char>> data =
        Engine::NavMeshBuilder::Build(Source(), settings).mesh->TileData();
    first.GetNode().Destroy();
    Frame();
    // The cache belongs to the context's navigation service and not to a surface, which is why it
    // outlives the destroyed one.
    Engine::NavTileCache& cache = *context.Service<Engine::Navigation>().TileCache();
    const Engine::NavMeshBuilder::Result again = Engine::NavMeshBuilder::Build(Source(), settings, &cache);
    EXPECT_EQ(again.tilesBuilt, 0) << "the level loaded again builds nothing";
    EXPECT_EQ(again.mesh->TileData(), data);
}

// Inputs made this way have the same length and differ only in the last word, while the tests
// choose the hash themselves, so two inputs can be made to collide.
std::vector<std::uint32_t> Input(std::uint32_t value) {
    return {1u, 2u, value};
}

TEST(NavTileCache, AnInputIsBuiltOnceAndWaitedForByTheBuildsThatNeedItMeanwhile) {
    Engine::NavTileCache cache;
    Engine::NavTileCache::Claim first = cache.Find(7, Input(3));
    // Asked for before the first claim is settled, so it gets the tile to come and not the task of
    // building it.
    Engine::NavTileCache::Claim second = cache.Find(7, Input(3));
    ASSERT_TRUE(first.mine);
    EXPECT_FALSE(second.mine) << "it is being built";
    auto tile = std::make_shared<Engine::NavTile>();
    tile->data = {4, 5, 6};
    // Settles the first claim and with it the second. The test runs on one thread, so asking the
    // second for its tile before this would wait forever.
    cache.Keep(first, tile);
    EXPECT_EQ(second.tile.get()->data, tile->data);
    EXPECT_FALSE(cache.Find(7, Input(3)).mine);
    EXPECT_EQ(cache.Entries(), 1u);
}

TEST(NavTileCache, AnotherInputOfTheSameHashIsNotTakenForIt) {
    Engine::NavTileCache cache;
    Engine::NavTileCache::Claim first = cache.Find(7, Input(3));
    cache.Keep(first, std::make_shared<Engine::NavTile>(Engine::NavTile{{1}, {}}));
    // The hash is 7 again but the last word is 4, so the whole input has to be compared before a
    // tile is handed out.
    Engine::NavTileCache::Claim other = cache.Find(7, Input(4));
    ASSERT_TRUE(other.mine);
    cache.Keep(other, std::make_shared<Engine::NavTile>(Engine::NavTile{{2}, {}}));
    EXPECT_EQ(cache.Find(7, Input(4)).tile.get()->data, std::vector<unsigned char>{2});
    // A hash has one entry, so keeping the tile for input 4 replaced the one for input 3, which
    // must now be built again.
    EXPECT_TRUE(cache.Find(7, Input(3)).mine) << "the entry of the hash now holds the other input";
}

TEST(NavTileCache, AFailedTileIsNotKeptAndItsWaitersFail) {
    Engine::NavTileCache cache;
    Engine::NavTileCache::Claim first = cache.Find(7, Input(3));
    Engine::NavTileCache::Claim waiting = cache.Find(7, Input(3));
    // Hands the error to those already waiting and removes the entry, so that a failure does not
    // block later lookups.
    cache.Abandon(first, std::make_exception_ptr(std::runtime_error("out of memory")));
    EXPECT_THROW(waiting.tile.get(), std::runtime_error);
    EXPECT_EQ(cache.Entries(), 0u);

    Engine::NavTileCache::Claim again = cache.Find(7, Input(3));
    ASSERT_TRUE(again.mine);
    // This tile carries the text of a problem. That sets it apart from a tile that merely has no
    // ground, so keeping it must settle the claim without storing the result.
    cache.Keep(again, std::make_shared<Engine::NavTile>(Engine::NavTile{{}, "making polygons failed"}));
    EXPECT_TRUE(cache.Find(7, Input(3)).mine) << "a tile that could not be built is tried again";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace NavigationTests
