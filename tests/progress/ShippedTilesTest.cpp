/*
 * Loads the shipped tile templates into a bare engine context and checks them as the game will use
 * them. The parameterized test sets the yard and one tile side by side, bakes a navigation surface
 * over both, and compares the path across their border before and after the tile is activated. The
 * other test takes its templates from the shipped game configuration and checks the looks of each
 * tile. Both need the game's types registered and a step run before a tile's state is looked at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "framework/UnitController.h"
#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/GameConfigLoader.h"
#include "progress/Tile.h"
#include "support/InMemoryProgress.h"

namespace {
namespace THEGAME_FILE_ID {

const std::filesystem::path kAssets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";

// Each shipped stage tile, placed right beyond the yard's far edge (z = 40), the way into it from the
// yard across its near edge.
class ShippedTile : public ::testing::TestWithParam<std::string> {
protected:
    // Declared before scenes, which is bound to a service of this context while the fixture is
    // constructed.
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();

    void SetUp() override {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        scenes.SetAssetRoot(kAssets);
        context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    }

    // Instantiates a template with no rotation: glm::quat takes w first, so (1, 0, 0, 0) is the
    // identity. When loading reports no error text, the path itself becomes the failure message.
    Engine::Node& Place(const std::string& path, const glm::vec3& position) {
        std::vector<Engine::JsonError> errors;
        Engine::TemplateHandle source = scenes.LoadTemplate(path, errors);
        EXPECT_TRUE(source) << (errors.empty() ? path : errors.front().ToString());
        return context.Instantiate(*source, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
};

TEST_P(ShippedTile, ClosedItKeepsEveryoneOutAndOpenItLetsThemIn) {
    Place("templates/yard.json", glm::vec3(0.0f));
    Engine::Node& root = Place(GetParam(), glm::vec3(0.0f, 0.0f, 60.0f));
    auto& surface = context.CreateNode("surface").AddBehaviour<Engine::NavigationSurface>();
    context.Step(1.0f / 60.0f);  // the tile registers and closes

    TheGame::Components::Tile* tile = nullptr;
    TheGame::Models::Model* model = root.GetBehaviour<TheGame::Objects::ObjectView>()->GetModel();
    // The null check short-circuits, so TryGet runs on a real model only; it fills in the tile
    // used from here on.
    ASSERT_TRUE(model != nullptr && model->TryGet(tile));
    ASSERT_FALSE(tile->IsTileActive());

    // The start lies 10 short of the border at z = 40 and the goal 35 beyond it, so a path between
    // them has to cross the tile's near edge.
    const glm::vec3 yard(0.0f, 0.0f, 30.0f);
    const glm::vec3 inside(-15.0f, 0.0f, 75.0f);
    surface.BuildNow();
    // Partial means the path sets out but cannot reach the goal: the closed tile still blocks the
    // way.
    EXPECT_EQ(surface.CalculatePath(yard, inside).status, Engine::NavigationPath::Status::Partial);
    tile->Activate();
    // The surface keeps the result of its last build, and no step runs after Activate, so it is
    // rebuilt by hand before the second query.
    surface.BuildNow();
    const Engine::NavigationPath open = surface.CalculatePath(yard, inside);
    EXPECT_EQ(open.status, Engine::NavigationPath::Status::Complete);
    ASSERT_FALSE(open.corners.empty());
    // The status alone would not show where the path ends, so its last corner must also lie within
    // 0.5 of the goal.
    EXPECT_LT(glm::distance(open.corners.back(), inside), 0.5f);
}

// This list is separate from the game configuration: a new stage's tile gets the navigation test
// only once its template is added here.
INSTANTIATE_TEST_SUITE_P(Stages, ShippedTile,
                         ::testing::Values("templates/tile_stage0.json", "templates/tile_stage1.json",
                                           "templates/tile_stage2.json"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // Test names may not hold slashes or dots, so the index stands in for
                             // the path: templates/tile_stage1.json runs as Stage1.
                             return "Stage" + std::to_string(param.index);
                         });

TEST(ShippedConfiguration, EveryStageTileTemplateCarriesATileWithBothLooks) {
    Engine::Context context;
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(kAssets);
    const auto loaded = TheGame::Configurations::GameConfigLoader::ReadFile(
        kAssets / TheGame::Configurations::GameConfigLoader::kAssetPath);
    ASSERT_TRUE(loaded.Ok());
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    // The tiles all sit at the origin and overlap, which does no harm here because only their
    // looks are examined. One step after the loop serves them all.
    std::vector<Engine::Node*> roots;
    for (const auto& stage : loaded.config->LevelProgression) {
        std::vector<Engine::JsonError> errors;
        Engine::TemplateHandle source = scenes.LoadTemplate(stage.Tile, errors);
        ASSERT_TRUE(source) << stage.Tile;
        roots.push_back(&context.Instantiate(*source, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    }
    context.Step(1.0f / 60.0f);
    for (Engine::Node* root : roots) {
        TheGame::Components::Tile* tile = nullptr;
        TheGame::Models::Model* model = root->GetBehaviour<TheGame::Objects::ObjectView>()->GetModel();
        ASSERT_TRUE(model != nullptr && model->TryGet(tile)) << root->SceneId();
        // Both handles must resolve whichever look is showing, since switching the tile needs the
        // two of them.
        EXPECT_TRUE(tile->ActiveLook().Alive()) << root->SceneId();
        EXPECT_TRUE(tile->InactiveLook().Alive()) << root->SceneId();
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
