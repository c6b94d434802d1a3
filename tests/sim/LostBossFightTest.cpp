// A fight lost on the roof is not the end of the stage: a player in the middle of the tutorial
// with no power upgrade is beaten by the boss, revives on the ground, climbs again without a further
// delivery and, the boss worn down by every try, completes the stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::kAssets;
using TestSupport::TempDirectory;

TEST(LostBossFight, AHeroBeatenOnTheRoofClimbsAgainWithoutADeliveryAndCompletesTheStage) {
    TempDirectory data;
    TempDirectory files;
    std::string save = TempDirectory::ReadFile(kAssets / "saves/mid_tutorial.json");
    const std::string power = R"("currentUpgradeLevel":{"value":2})";
    const std::size_t at = save.find(power);
    ASSERT_NE(at, std::string::npos) << save;
    save.replace(at, power.size(), R"("currentUpgradeLevel":{"value":0})");
    const auto saveFile = files.Path() / "power0.json";
    TempDirectory::WriteFile(saveFile, save);

    const std::vector<std::string> args{
        "--assets",     kAssets.string(),  "--data-dir",  data.Path().string(),
        "--start-save", saveFile.string(), "--autopilot", "--until",
        "stage",        "--seconds",       "600",         "--story"};
    const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
    const std::string& story = run.out;
    ASSERT_EQ(run.code, 0) << run.err << story;

    const std::size_t climbed = story.find("hero climbs onto the roof");
    ASSERT_NE(climbed, std::string::npos) << story;
    const std::size_t beaten = story.find("hero is beaten", climbed);
    ASSERT_NE(beaten, std::string::npos) << "a hero of no power loses his first fight:\n" << story;
    const std::size_t again = story.find("hero shoots the hook up the skyscraper", beaten);
    ASSERT_NE(again, std::string::npos) << "he climbs again:\n" << story;
    EXPECT_EQ(story.substr(beaten, again - beaten).find("delivered to the police"), std::string::npos)
        << "with no delivery between:\n"
        << story;
    EXPECT_NE(story.find("stage 1 completed", again), std::string::npos) << story;
}

}  // namespace THEGAME_FILE_ID
}  // namespace
