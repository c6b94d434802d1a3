// The skyscraper's roof as shipped holds whoever stands on it: a hero who runs at its edge in every
// direction, the gaps where the jump points stand included, is stopped by the parapet, and the roof
// or its ledge is under his feet all the while.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>

#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "support/InMemoryProgress.h"

namespace {
namespace THEGAME_FILE_ID {

const std::filesystem::path kRoofAssets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";

TEST(Roof, TheParapetKeepsTheHeroOnTheRoofAndTheRoofIsUnderHimEverywhere) {
    Engine::Context context;
    auto config =
        TheGame::Configurations::GameConfigLoader::ReadFile(kRoofAssets / "config/game_config.json");
    ASSERT_TRUE(config.Ok());
    auto store = TestSupport::UseInMemoryProgress(*config.config);
    // Strong enough to outlast the boss's blows for the whole walk.
    TheGame::Data::DataManager::Current().currentUpgradeLevel.SetValue(5);
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    auto& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(kRoofAssets);
    const auto loaded = scenes.LoadSceneFile(kRoofAssets / "scenes/city.json", Engine::LoadSceneMode::Single);
    ASSERT_TRUE(loaded.Ok()) << loaded.errors.front().ToString();
    Engine::Node* hero = scenes.FindNode("hero");
    ASSERT_NE(hero, nullptr);
    hero->SetPosition({21.5f, 12.0f, 5.0f});  // on the ledge, before the south gap of the parapet
    Engine::Joystick* stick = scenes.FindNode("joystick")->GetBehaviour<Engine::Joystick>();
    auto& physics = context.Service<Engine::PhysicsWorld>();

    struct Run {
        const char* toward;
        glm::vec2 axes;
        float seconds;
    };
    // Into the gap, then round the roof along the parapet, the boss in the middle.
    const Run runs[] = {{"the south gap", {-1, 0}, 2},     {"the south edge", {0, -1}, 2},
                        {"the east edge", {1, 0}, 4},      {"the north-east corner", {0.3f, 1}, 4},
                        {"the north edge", {-0.2f, 1}, 1}, {"the north-west corner", {-1, 0.3f}, 4},
                        {"the west edge", {-1, -0.2f}, 2}};
    glm::vec2 least(100.0f);
    glm::vec2 most(-100.0f);
    for (const Run& run : runs) {
        stick->SetAxes(run.axes.x, run.axes.y);
        for (int frame = 0; frame < static_cast<int>(run.seconds * 60.0f); ++frame) {
            context.Step(1.0f / 60.0f);
            const glm::vec3 feet = hero->Position();
            ASSERT_NEAR(feet.y, 12.0f, 1e-3f) << "toward " << run.toward;
            ASSERT_TRUE(feet.x > 21.0f && feet.x < 32.6f && feet.z > 3.2f && feet.z < 12.8f)
                << "toward " << run.toward << " he is at (" << feet.x << ", " << feet.z << ")";
            const auto under = physics.LineCast(feet + glm::vec3(0, 0.25f, 0), feet - glm::vec3(0, 0.3f, 0),
                                                Engine::LayerBit(0));
            ASSERT_TRUE(under.has_value()) << "toward " << run.toward;
            least = glm::min(least, glm::vec2(feet.x, feet.z));
            most = glm::max(most, glm::vec2(feet.x, feet.z));
        }
    }
    // He did run into the parapet on every side.
    EXPECT_LT(least.x, 21.4f);
    EXPECT_LT(least.y, 3.9f);
    EXPECT_GT(most.x, 32.0f);
    EXPECT_GT(most.y, 12.0f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
