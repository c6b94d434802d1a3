/*
 * Checks a counter of deliveries: each call to Count() raises the count, fills a progress bar by
 * count over goal and, from the goal on, posts messages on the bus. A fixture puts in-memory
 * progress and a goal table in place, adds the views and steps one frame, after which the tests
 * call the counter directly and read the bar and the recorded messages. The saved stage is shared
 * state: the counter reads its goal through it, so tests may change it in mid-run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "carry/UnstackCounter.h"
#include "framework/Messages.h"
#include "platform/ui/Image.h"
#include "support/FrameworkFixture.h"
#include "support/InMemoryProgress.h"
#include "ui/UI_Gameplay.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::UI_Gameplay;
using TheGame::Components::UnstackCounter;

/// Stage i has the goal `goals[i]`.
TheGame::Configurations::GameConfig Goals(const std::vector<int>& goals) {
    TheGame::Configurations::GameConfig config;
    for (int goal : goals) {
        TheGame::Configurations::LevelSpawnSetting stage;
        stage.EnemyGoal = goal;
        config.LevelProgression.push_back(stage);
    }
    // Each upgrade table gets a single default row, so none is empty; the tests here depend on the
    // stage goals alone.
    config.UpgradesLevel.resize(1);
    config.UpgradesSpeed.resize(1);
    config.UpgradesStack.resize(1);
    config.UpgradesIncome.resize(1);
    return config;
}

class DeliveryCounter : public TestSupport::FrameworkFixture {
protected:
    std::shared_ptr<UnstackCounter> counter = std::make_shared<UnstackCounter>();
    Engine::Image* fill = nullptr;
    std::vector<std::string> messages;

    /// The police point and, when asked, a HUD with a progress bar; both ready after one frame.
    void Start(const std::vector<int>& goals, int currentStage, bool withHud = true) {
        TestSupport::UseInMemoryProgress(Goals(goals));
        // Progress is set up before the views are added, so the first frame already finds the
        // stage and its goal.
        Progress().currentStage = currentStage;
        if (withHud) {
            fill = &context.CreateNode("fill").AddBehaviour<Engine::Image>();
            UI_Gameplay::Widgets widgets;
            widgets.enemyProgressFill = Engine::Ref<Engine::Image>(fill);
            AddView<TheGame::Objects::UIView>("hud", {std::make_shared<UI_Gameplay>(widgets)});
        }
        AddView("police", {counter});
        // Both handlers append to the same list, so a test can check the order of the two messages
        // as well as their presence.
        context.Bus().SubscribeUnbound<TheGame::Messages::OpenBossRequest>(
            [this](const auto&) { messages.push_back("OpenBossRequest"); });
        context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToBoss>(
            [this](const auto&) { messages.push_back("NavigateToBoss"); });
        context.Step(kFrame);
    }

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(context); }
};

TEST_F(DeliveryCounter, TheBarShowsNoneOfTheGoalAsSoonAsTheLevelIsReady) {
    Start({5}, 0);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->FillAmount(), 0.0f) << "an Image starts full; the counter empties it";
}

TEST_F(DeliveryCounter, EveryDeliveryFromTheGoalOnOpensTheBossAndGuidesToIt) {
    Start({5}, 0);
    const std::vector<float> fills{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (int delivery = 1; delivery <= 6; ++delivery) {
        // Clearing before each delivery makes the comparison below cover that delivery alone.
        // Without it the sixth would show the messages of the fifth too.
        messages.clear();
        counter->Count();
        EXPECT_EQ(counter->Collected(), delivery);
        // The fill stops at full: delivery 2 of 5 gives 0.4, while delivery 6 gives 1.0 and not
        // 1.2.
        EXPECT_FLOAT_EQ(fill->FillAmount(), fills[static_cast<std::size_t>(delivery - 1)]) << delivery;
        const std::vector<std::string> expected =
            delivery < 5 ? std::vector<std::string>{}
                         : std::vector<std::string>{"OpenBossRequest", "NavigateToBoss"};
        EXPECT_EQ(messages, expected) << "delivery " << delivery;
    }
}

// The boss is beaten by the time his body is delivered: the tutorial guides to him no more.
TEST_F(DeliveryCounter, TheBossesBodyOpensTheBossButGuidesNoMoreToHim) {
    Start({1}, 0);
    // The argument marks the body as the boss's; with a goal of 1 this single delivery reaches it.
    counter->Count(true);
    EXPECT_EQ(counter->Collected(), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"OpenBossRequest"});
}

TEST_F(DeliveryCounter, WithTheTutorialDoneTheGoalOpensTheBossOnly) {
    Start({1}, 0);
    // Set after the first frame, so the counter must respect a tutorial that is completed while it
    // is already running.
    Progress().tutorialCompleted.SetValue(true);
    counter->Count();
    EXPECT_EQ(messages, std::vector<std::string>{"OpenBossRequest"});
}

TEST_F(DeliveryCounter, WithoutAHudTheCountingAndTheMessagesWorkTheSame) {
    Start({2}, 0, false);
    counter->Count();
    counter->Count();
    EXPECT_EQ(counter->Collected(), 2);
    EXPECT_EQ(messages, (std::vector<std::string>{"OpenBossRequest", "NavigateToBoss"}));
}

// The saved stage and the row whose goal applies: clamp(stage - 1, 0, 100).
TEST_F(DeliveryCounter, TheGoalIsThatOfTheStageBeforeTheSavedOneAndTheRowNeverPassesAHundred) {
    // Each goal names its row (row i holds 1000 + i), and 110 rows leave some above 100 that must
    // not be picked. Stage 2 reads row 1, so 1001; stage 150 would be row 149 but is held to row
    // 100, so 1100.
    std::vector<int> goals;
    for (int i = 0; i < 110; ++i) {
        goals.push_back(1000 + i);
    }
    Start(goals, 0);
    const std::pair<int, int> cases[] = {{-3, 1000}, {0, 1000},   {1, 1000},
                                         {2, 1001},  {101, 1100}, {150, 1100}};
    for (const auto& [stage, goal] : cases) {
        Progress().currentStage = stage;
        EXPECT_EQ(counter->Goal(), goal) << "stage " << stage;
    }
}

TEST_F(DeliveryCounter, AStageChangeMovesTheGoalButNotTheCount) {
    // Stage 1 uses row 0 with goal 3, so one delivery stays silent. Stage 2 uses row 1 with goal
    // 1; the count goes on to 2, already past that goal, and the messages still go out.
    Start({3, 1}, 1);
    counter->Count();
    EXPECT_TRUE(messages.empty());
    Progress().currentStage = 2;
    counter->Count();
    EXPECT_EQ(counter->Collected(), 2);
    EXPECT_EQ(messages, (std::vector<std::string>{"OpenBossRequest", "NavigateToBoss"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
