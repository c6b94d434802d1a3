// The docks, the second level, as the city's win screen leads a player there: every stage tile is
// open (the saved stage goes on across levels), the last stage's goal opens the boss, his delivery
// completes the level and the win screen's next button takes the player back to the city. And a
// level scene that lacks its camera, its HUD or its police point is refused, naming what is missing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/InMemoryProgress.h"
#include "support/RunnerReplay.h"
#include "support/SceneAssets.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::kAssets;
using TestSupport::TempDirectory;

/// A player who has just won the city: every stage done, the tutorial behind him, level 2 saved.
const char* kAfterTheCity =
    R"({"currentPass":1,"currentLevel":2,"currentStage":3,"tutorialCompleted":{"value":true},)"
    R"("firstArrested":{"value":true},"firstUpgraded":{"value":true},"currentCoins":{"value":20},)"
    R"("currentUpgradeLevel":{"value":2},"currentUpgradeSpeed":{"value":1},"currentUpgradeStack":{"value":1},)"
    R"("currentUpgradeIncome":{"value":1}})";

TEST(DocksLevel, TheAutopilotPlaysTheDocksThroughAndTheWinScreenLeadsBackToTheCity) {
    TempDirectory data;
    TempDirectory files;
    const auto save = files.Path() / "after_the_city.json";
    TempDirectory::WriteFile(save, kAfterTheCity);
    const std::vector<std::string> args{"--assets",     kAssets.string(), "--data-dir",  data.Path().string(),
                                        "--start-save", save.string(),    "--autopilot", "--until",
                                        "level",        "--seconds",      "600",         "--story"};
    const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
    const std::string& story = run.out;
    ASSERT_EQ(run.code, 0) << run.err << story;
    const std::vector<std::string> steps = {
        "level docks loaded",
        "stage 0 tile",
        "stage 1 tile",
        "stage 2 tile",
        "the stage's goal is reached: the boss opens",
        "hero climbs onto the roof",
        "the boss is beaten",
        "hero jumps down",
        "boss delivered to the police",
        "win screen shown: every stage of the level completed",
        "level advanced to 1",
        "level city loaded",
    };
    std::size_t at = 0;
    for (const std::string& step : steps) {
        const std::size_t found = story.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << story;
        at = found + step.size();
    }
    // The last stage's goal (8) of bandits before the boss: nine bodies delivered in all.
    const std::size_t open = story.find("the stage's goal is reached");
    std::size_t deliveries = 0;
    for (std::size_t found = story.find("delivered to the police"); found < open;
         found = story.find("delivered to the police", found + 1)) {
        ++deliveries;
    }
    EXPECT_EQ(deliveries, 8u) << story;
}

struct MissingPart {
    const char* name;
    const char* line;  // the instance left out of the shipped docks
    const char* message;
};

class DocksWithoutAPart : public testing::TestWithParam<MissingPart> {};

TEST_P(DocksWithoutAPart, IsRefusedNamingWhatIsMissing) {
    const MissingPart& c = GetParam();
    TestSupport::SceneAssets assets;
    for (const char* file :
         {"templates/hero.json", "templates/camera_rig.json", "templates/police_point.json",
          "templates/upgrade_point.json", "templates/boss_district.json", "templates/boss.json",
          "templates/hud.json", "templates/upgrade_panel.json", "templates/upgrade_row.json",
          "templates/unit_bar.json", "templates/bandit.json"}) {
        assets.Write(file, TempDirectory::ReadFile(kAssets / file));
    }
    std::string docks = TempDirectory::ReadFile(kAssets / "scenes/docks.json");
    const std::size_t line = docks.find(c.line);
    ASSERT_NE(line, std::string::npos) << c.line;
    docks.replace(line, std::string(c.line).size(), R"({ "id": "left_out" })");
    Engine::Context context;
    auto store = TestSupport::UseInMemoryProgress();
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    auto& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    const auto result =
        scenes.LoadSceneFile(assets.Write("scenes/docks.json", docks), Engine::LoadSceneMode::Single);
    ASSERT_FALSE(result.Ok());
    std::string all;
    for (const Engine::JsonError& error : result.errors) {
        all += error.ToString() + "\n";
    }
    EXPECT_NE(all.find(c.message), std::string::npos) << all;
    EXPECT_TRUE(context.Roots().empty()) << "nothing is built";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DocksWithoutAPart,
    testing::Values(
        MissingPart{
            "Camera", R"({ "id": "camera_rig", "template": "templates/camera_rig.json" })",
            // The hero's template drags the level's camera rig, which says so first.
            "names \"../camera_rig\" (at /nodes/0/behaviours/2/components/14/camera): no node with id "
            "\"camera_rig\" in this file, which includes it"},
        MissingPart{"Hud", R"({ "id": "hud", "template": "templates/hud.json" })",
                    "/nodes/1/behaviours/0: a Level needs a UI_Gameplay in its scene, and there is none"},
        MissingPart{
            "PolicePoint",
            R"({ "id": "police", "template": "templates/police_point.json", "position": [8, 0, -6] })",
            "/nodes/1/behaviours/0: a Level needs a UnstackCounter in its scene, and there is none"}),
    [](const testing::TestParamInfo<MissingPart>& param) { return std::string(param.param.name); });

}  // namespace THEGAME_FILE_ID
}  // namespace
