/*
 * Checks the gameplay HUD against a hand-built widget tree and progress kept in memory. The
 * fixture builds the nodes first; a test may then change the progress, and MakeHud hands the
 * widgets to a UI_Gameplay whose set-up runs in the next Step. From there the tests drive the HUD
 * by writing observable progress values, by publishing navigation messages or by calling its
 * methods, and read the results back from the same widgets. Most expectations follow with no frame
 * in between, so they also hold the HUD to reacting at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Messages.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "support/FrameworkFixture.h"
#include "support/InMemoryProgress.h"
#include "ui/UI_Gameplay.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::UI_Gameplay;

// Each table gets a single default row, so level 0 has a row to be looked up in and is at the same
// time the top of its table.
TheGame::Configurations::GameConfig OneStage() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(1);
    config.UpgradesLevel.resize(1);
    config.UpgradesSpeed.resize(1);
    config.UpgradesStack.resize(1);
    config.UpgradesIncome.resize(1);
    return config;
}

class GameplayHud : public TestSupport::FrameworkFixture {
protected:
    // Members are initialised in the order they are declared, and these initialisers depend on
    // each other: Widget hangs its node under root unless told otherwise, and the loading and win
    // nodes must exist before the widgets placed below them. Keep that order when adding a widget.
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(OneStage());
    Engine::Node& root = context.CreateNode("hud");
    Engine::Image& fill = Widget<Engine::Image>("fill");
    Engine::TextLabel& coins = Widget<Engine::TextLabel>("coins");
    Engine::Node& loading = context.CreateNode("loading", &root);
    Engine::Image& loadingFill = Widget<Engine::Image>("loading fill", &loading);
    Engine::Node& win = context.CreateNode("win", &root);
    Engine::Button& next = Widget<Engine::Button>("next", &win);
    Engine::TextLabel& tutor = Widget<Engine::TextLabel>("tutor");
    Engine::TextLabel& winLevel = Widget<Engine::TextLabel>("win level", &win);
    Engine::TextLabel& winCoins = Widget<Engine::TextLabel>("win coins", &win);
    std::shared_ptr<UI_Gameplay> hud;

    // A default argument cannot name the member root, so a null parent stands for it.
    template <typename W>
    W& Widget(const std::string& name, Engine::Node* parent = nullptr) {
        return context.CreateNode(name, parent != nullptr ? parent : &root).AddBehaviour<W>();
    }

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(context); }

    /// The tutor text once a message of type M has been published.
    template <typename M>
    std::string TutorAfter() {
        // The text is read straight after Publish, with no frame between, so a handler that put
        // its work off to the next frame would fail here.
        context.Bus().Publish(M{});
        return tutor.Text();
    }

    /// The HUD's view on its own node; it sets itself up in the next frame.
    void MakeHud() {
        // A text that no message sets, so a test can tell an untouched label from one the HUD
        // wrote.
        tutor.SetText("from the scene");
        hud = std::make_shared<UI_Gameplay>(UI_Gameplay::Widgets{
            Engine::Ref<Engine::Image>(&fill), Engine::Ref<Engine::TextLabel>(&coins), loading.Handle(),
            Engine::Ref<Engine::Image>(&loadingFill), win.Handle(), Engine::Ref<Engine::Button>(&next),
            Engine::Ref<Engine::TextLabel>(&tutor), Engine::Ref<Engine::TextLabel>(&winLevel),
            Engine::Ref<Engine::TextLabel>(&winCoins)});
        AddView<TheGame::Objects::UIView>("hud view", {hud});
    }
};

TEST_F(GameplayHud, TheCoinLabelShowsTheBalanceWithTheSignAfterItAndFollowsItAtOnce) {
    MakeHud();
    context.Step(kFrame);
    EXPECT_EQ(coins.Text(), "20$");
    Progress().currentCoins.SetValue(25);
    EXPECT_EQ(coins.Text(), "25$");
}

TEST_F(GameplayHud, EachNavigationMessageSetsItsTutorTextWhateverTheTutorialState) {
    MakeHud();
    context.Step(kFrame);
    EXPECT_EQ(tutor.Text(), "from the scene") << "kept until the first message";
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToSpawn>(), "Beat Bandits");
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToPolice>(), "Bring to the police");
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToHome>(), "Upgrade the power");
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToBoss>(), "Beat the Boss");
    // Completion clears the text at the moment it is set, but it does not silence later messages:
    // the next one writes its text again.
    Progress().tutorialCompleted.SetValue(true);
    EXPECT_EQ(tutor.Text(), "");
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToSpawn>(), "Beat Bandits");
}

TEST_F(GameplayHud, ATutorialCompletedBeforeSetUpEmptiesTheTextFromTheFirstFrame) {
    Progress().tutorialCompleted.SetValue(true);
    MakeHud();
    context.Step(kFrame);
    EXPECT_EQ(tutor.Text(), "");
    EXPECT_EQ(TutorAfter<TheGame::Messages::NavigateToSpawn>(), "Beat Bandits")
        << "the first upgrade's guidance still shows";
}

TEST_F(GameplayHud, TheProgressBarShowsDeliveredOverTheGoalAndNothingWithoutAGoal) {
    MakeHud();
    context.Step(kFrame);
    // The share is limited to 1 (12 of 10 fills the bar), and a total of zero or less gives 0
    // instead of a division.
    const struct {
        int sold;
        int total;
        float fill;
    } cases[] = {{3, 10, 0.3f}, {0, 10, 0.0f}, {10, 10, 1.0f}, {12, 10, 1.0f},
                 {4, 0, 0.0f},  {0, 0, 0.0f},  {3, -2, 0.0f}};
    for (const auto& c : cases) {
        // Half full is the answer to none of the cases, so a call that leaves the bar alone cannot
        // pass.
        fill.SetFillAmount(0.5f);
        hud->OnEnemySell(c.sold, c.total);
        EXPECT_FLOAT_EQ(fill.FillAmount(), c.fill) << c.sold << " of " << c.total;
    }
}

TEST_F(GameplayHud, TheLoadingBarFillsOverFiveSecondsAndTheScreenHidesAfter) {
    MakeHud();
    std::vector<float> shown;
    // The first frame sets the HUD up and still shows 0. Each later half second adds 0.5 / 5 =
    // 0.1, so the eleventh frame reaches 1.0 with the screen still visible.
    for (int frame = 1; frame <= 11; ++frame) {
        context.Step(0.5f);
        shown.push_back(loadingFill.FillAmount());
        EXPECT_TRUE(loading.ActiveSelf()) << "frame " << frame;
    }
    const std::vector<float> expected{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FLOAT_EQ(shown[i], expected[i]) << "frame " << i + 1;
    }
    context.Step(0.5f);
    EXPECT_FALSE(loading.ActiveSelf()) << "hidden in the twelfth frame";
}

TEST_F(GameplayHud, TheWinScreenNamesTheLevelFinishedAndTheCoinsEarnedOnItNotThoseSpent) {
    Progress().currentLevel = 1;
    MakeHud();
    context.Step(kFrame);
    Progress().currentCoins.SetValue(45);  // +25
    Progress().currentCoins.SetValue(30);  // an upgrade bought
    Progress().currentCoins.SetValue(37);  // +7
    // Only rises of the balance count: 20 to 45 gives 25, the fall to 30 is left out, and 30 to 37
    // gives 7, together 32. The plain difference from the start would be 17.
    hud->ShowWinScreen();
    EXPECT_EQ(winLevel.Text(), "Level 1 complete");
    EXPECT_EQ(winCoins.Text(), "+32$");
}

TEST_F(GameplayHud, TheWinScreenWaitsHiddenAndItsButtonTakesNoPressUntilShown) {
    MakeHud();
    context.Step(kFrame);
    EXPECT_FALSE(win.ActiveSelf());
    EXPECT_FALSE(next.Press());
    hud->ShowWinScreen();
    EXPECT_TRUE(win.ActiveSelf());
    EXPECT_EQ(next.ListenerCount(), 1u);
}

TEST_F(GameplayHud, TheNextButtonsListenerEndsWithTheHud) {
    MakeHud();
    context.Step(kFrame);
    // The fixture keeps no reference to the view's node, so it is found by name among the roots.
    // The loop ends right after Destroy and does not go on over a list that may have changed.
    for (Engine::Node* node : context.Roots()) {
        if (node->Name() == "hud view") {
            node->Destroy();
            break;
        }
    }
    context.Step(kFrame);
    EXPECT_EQ(next.ListenerCount(), 0u);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
