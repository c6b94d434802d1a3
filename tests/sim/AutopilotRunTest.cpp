// The autopilot plays the shipped level from a fresh save, as thegame-sim --autopilot runs it: it
// gets through the tutorial and the first stage (fights, deliveries, the first purchase, the climb,
// the boss, the jump, the boss delivered) for several seeds, plays the same
// game twice from one seed, and a run with nothing to do ends as stuck, saying where it stood.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/SimRunner.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;

using AutopilotResult = TestSupport::RunnerResult;

AutopilotResult Play(const TempDirectory& data, std::vector<std::string> args) {
    std::vector<std::string> all{"--assets", kAssets.string(), "--data-dir", data.Path().string(),
                                 "--autopilot"};
    all.insert(all.end(), args.begin(), args.end());
    return TestSupport::RunRunner(all);
}

// A fresh game through the tutorial and the first stage. Seeds change where the bandits spawn and
// so every fight.
class AutopilotTutorial : public testing::TestWithParam<int> {};

TEST_P(AutopilotTutorial, FinishesTheTutorialFromAFreshSave) {
    TempDirectory data;
    const AutopilotResult result =
        Play(data, {"--seed", std::to_string(GetParam()), "--until", "tutorial", "--story"});
    ASSERT_EQ(result.code, 0) << result.err << result.out;
    const std::string& story = result.out;
    // The story in the order the tutorial leads through it; each step found after the one before.
    const std::vector<std::string> steps = {
        "tutor text \"Beat Bandits\"",
        "tutor text \"Bring to the police\"",
        "delivered to the police: +5 coins",
        "tutor text \"Upgrade the power\"",
        "bought POWER level 1 for 15 coins",
        "tutor text \"Beat Bandits\"",
        "the stage's goal is reached: the boss opens",
        "tutor text \"Beat the Boss\"",
        "hero shoots the hook up the skyscraper",
        "hero climbs onto the roof",
        "the boss is beaten: the jump points open",
        "tutor text \"Bring to the police\"",
        "boss is beaten\n",
        "boss stacked on the hero's back",
        "hero jumps down from",
        "hero lands at",
        "boss delivered to the police",
        "tutorial completed",
        "tutor text cleared",
        "stage 1 completed",
        "stage 0 tile tile0#1 opens",
    };
    std::size_t at = 0;
    for (const std::string& step : steps) {
        const std::size_t found = story.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after what came before:\n" << story;
        at = found + step.size();
    }
    EXPECT_NE(story.find("summary: "), std::string::npos);
}

// Each seed costs some ten seconds in the sanitizer build; seeds 1 to 20 are played by hand
// (./scripts/run --seed N) when the city is tuned.
INSTANTIATE_TEST_SUITE_P(Seeds, AutopilotTutorial, testing::Values(1, 2));

TEST(AutopilotRun, OneSeedPlaysOneGame) {
    TempDirectory first;
    TempDirectory second;
    const std::string a = (first.Path() / "trace.jsonl").string();
    const std::string b = (second.Path() / "trace.jsonl").string();
    ASSERT_EQ(Play(first, {"--seed", "7", "--seconds", "15", "--trace", a}).code, 0);
    ASSERT_EQ(Play(second, {"--seed", "7", "--seconds", "15", "--trace", b}).code, 0);
    const std::string trace = TempDirectory::ReadFile(a);
    EXPECT_NE(trace.find("\"type\":\"delivery\""), std::string::npos) << "the autopilot played";
    EXPECT_TRUE(trace == TempDirectory::ReadFile(b)) << "two runs of seed 7 differ";
}

TEST(AutopilotRun, NothingToDoEndsStuckSayingWhere) {
    TempDirectory data;
    // A hero alone on a floor: no bandits, no points, no tutor text.
    const std::filesystem::path scene = data.Path() / "lonely.json";
    TempDirectory::WriteFile(scene, R"({"nodes": [
        {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
        {"id": "ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"id": "hero", "position": [1, 0, 2], "behaviours": [
            {"type": "CapsuleCollider", "center": [0, 1.05, 0], "radius": 0.4, "height": 2.0, "layer": 8},
            {"type": "UnitView", "components": [
                {"type": "Movement"}, {"type": "Control", "joystick": "joystick"}, {"type": "Mask", "mask": 0}]}]},
        {"id": "joystick", "behaviours": [{"type": "Joystick"}]}
    ]})");
    const AutopilotResult result =
        Play(data, {"--scene", scene.string(), "--seconds", "300", "--story", "--print-save"});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err.rfind(
                  "thegame-sim: the autopilot is stuck: nothing moved on for 120 s of game time; at 120.", 0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("the hero stood at (1.0, 0.0, 2.0), trying to find something to do"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("STUCK: "), std::string::npos) << result.out;
    // Where the game stands is printed all the same: a stuck player most wants to see it.
    EXPECT_NE(result.out.find(R"({"currentPass":0,"currentLevel":0,"currentStage":0,)"), std::string::npos)
        << result.out;
}

TEST(AutopilotRun, AGoalNotReachedInTheRunsLengthFails) {
    TempDirectory data;
    const AutopilotResult result = Play(data, {"--seconds", "3", "--until", "tutorial", "--print-save"});
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.err.find("--until tutorial was not reached in 3.0 s of game time"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find(R"("tutorialCompleted":{"value":false})"), std::string::npos) << result.out;
}

}  // namespace THEGAME_FILE_ID
}  // namespace
