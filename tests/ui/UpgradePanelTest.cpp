/*
 * Checks the upgrade shop from the player's progress to the buttons and back. The panel makes four
 * rows from a template in its first frame; a press on a row's button buys a level, changes the
 * coins and refreshes the rows, while the hero's UpgradeTrigger opens and closes the panel as he
 * comes to the upgrade point and leaves it. The fixture wires these together and counts saves and
 * messages that send the player to the spawn point. Progress has to be set before the first Frame
 * when a test wants the rows built from it.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "framework/Messages.h"
#include "framework/UIController.h"
#include "framework/UIView.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/Engine.h"
#include "platform/scene/FactoryTemplate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "progress/DataManager.h"
#include "support/InMemoryProgress.h"
#include "ui/UI_UpgradeElement.h"
#include "ui/UI_UpgradePanel.h"
#include "ui/UpgradeTrigger.h"
#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::MaskType;
using TheGame::Components::UI_UpgradePanel;

const Engine::Color kActive{0.0f, 1.0f, 0.0f, 1.0f};
const Engine::Color kPipColor{0.2f, 0.2f, 0.2f, 1.0f};

/// Four power rows, a speed table of three rows priced 0, 50 and 120, two stack rows and one
/// income row (already at its top).
TheGame::Configurations::GameConfig UpgradeConfig() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(1);
    // A row's price is what it costs to reach that row's level, so the price on show is that of
    // the row after the current level. At level 0 power shows 10, and the 0 of the first row is
    // not charged.
    for (int price : {0, 10, 20, 30}) {
        TheGame::Configurations::UpgradesLevel row;
        row.Price = price;
        config.UpgradesLevel.push_back(row);
    }
    for (int price : {0, 50, 120}) {
        TheGame::Configurations::UpgradesSpeed row;
        row.Price = price;
        config.UpgradesSpeed.push_back(row);
    }
    // With two rows the top level is 1, so a single purchase for 15 finishes this table.
    for (int price : {0, 15}) {
        TheGame::Configurations::UpgradesStack row;
        row.Price = price;
        config.UpgradesStack.push_back(row);
    }
    // The one row is the top already, which makes income read MAX from the start.
    config.UpgradesIncome.resize(1);
    return config;
}

/// A row: its root carries the element; a button, an icon, three pips and three labels hang under it.
Engine::Node& BuildRow(Engine::Context& context, Engine::Node* parent) {
    Engine::Node& root = context.CreateNode("Row", parent);
    // Scene files are not used here, so the row gets its id in code, and its element is given its
    // widgets one by one below.
    root.SetSceneId("upgrade_row");
    root.Hide();  // the panel shows each row it makes
    auto& element = root.AddBehaviour<UI_UpgradeElement>();
    const auto child = [&](const std::string& name) -> Engine::Node& {
        return context.CreateNode(name, &root);
    };
    element.ActivationButton = &child("Button").AddBehaviour<Engine::Button>();
    element.Icon = &child("Icon").AddBehaviour<Engine::Image>();
    for (int i = 0; i < 3; ++i) {
        auto& pip = child("Pip").AddBehaviour<Engine::Image>();
        // Differs from the panel's active colour, so PipsLit can tell a pip the panel has lit from
        // one it left as the template made it.
        pip.SetColor(kPipColor);
        element.Points.emplace_back(&pip);
    }
    element.PriceLabel = &child("Price").AddBehaviour<Engine::TextLabel>();
    element.TitleLabel = &child("Title").AddBehaviour<Engine::TextLabel>();
    element.LevelLabel = &child("Level").AddBehaviour<Engine::TextLabel>();
    return root;
}

/// The hero beside the panel's canvas; an upgrade point three units ahead of him.
class UpgradePanelTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the save counter starts after the progress
    // store has been put in place. The views receive their components here, before the first frame
    // sets them up.
    UpgradePanelTest() {
        TheGame::Data::DataManager::SetSaveListener([this](const std::string&) { ++saves; });
        // Counts the messages sent, since the hero has no navigator here that would react to them.
        context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToSpawn>(
            [this](const TheGame::Messages::NavigateToSpawn&) { ++toSpawn; });
        // The expected row positions are measured from this place.
        panelNode.SetPosition({540, 960, 0});
        // Done before the panel makes any row, so the close button comes first among the children.
        closeNode.SetParent(&panelNode);
        canvas.AddBehaviour<TheGame::Objects::UIView>().components = {panel};

        // The detector looks only for units with the upgrade point's mask, and the trigger stands
        // beside it in the same view. The point below carries just that mask and a target.
        heroNode.AddBehaviour<TheGame::Objects::UnitView>().components = {
            std::make_shared<TheGame::Components::Mask>(MaskType::Player),
            std::make_shared<TheGame::Components::Target>(0.5f),
            std::make_shared<TheGame::Components::UnitDetector>(
                false, std::vector<MaskType>{MaskType::UpgradePoint}, 1.0f),
            trigger};
        pointNode.SetPosition({0, 0, 3});
        pointNode.AddBehaviour<TheGame::Objects::UnitView>().components = {
            std::make_shared<TheGame::Components::Mask>(MaskType::UpgradePoint),
            std::make_shared<TheGame::Components::Target>(1.0f)};
    }

    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(UpgradeConfig());
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& units =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    TheGame::Controllers::UIController& ui = controllers.AddBehaviour<TheGame::Controllers::UIController>();

    Engine::Node& canvas = context.CreateNode("canvas");
    // The panel's widgets stand apart from the canvas that carries its view, so that a test can take
    // the view away and keep the buttons.
    Engine::Node& panelNode = context.CreateNode("panel");
    Engine::Node& closeNode = context.CreateNode("close");
    Engine::Button& close = closeNode.AddBehaviour<Engine::Button>();
    Engine::Node& tutor = context.CreateNode("tutor");
    std::shared_ptr<Engine::FactoryTemplate> rowTemplate =
        std::make_shared<Engine::FactoryTemplate>("templates/upgrade_row.json", BuildRow);
    // The order of the icons is the order of the rows: power, speed, stack, income. The panel gets
    // pointers to nodes and the close button, so they must be declared above it.
    std::shared_ptr<UI_UpgradePanel> panel = std::make_shared<UI_UpgradePanel>(
        rowTemplate, std::vector<std::string>{"icon_power", "icon_speed", "icon_stack", "icon_income"},
        &panelNode, kActive, &close, &tutor);

    Engine::Node& heroNode = context.CreateNode("hero");
    std::shared_ptr<TheGame::Components::UpgradeTrigger> trigger =
        std::make_shared<TheGame::Components::UpgradeTrigger>();
    Engine::Node& pointNode = context.CreateNode("upgrade_point");

    int saves = 0;
    int toSpawn = 0;

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(); }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(0.02f);
        }
    }

    /// The rows in the order the panel made them: power, speed, stack, income. The close button is
    /// the panel's first child, so the rows follow it.
    std::vector<UI_UpgradeElement*> Rows() const {
        // Collected anew on each call, and children without a row element, such as the close
        // button, are passed over. Before the first frame the list is empty.
        std::vector<UI_UpgradeElement*> rows;
        for (Engine::Node* child : panelNode.Children()) {
            if (auto* element = child->GetBehaviour<UI_UpgradeElement>()) {
                rows.push_back(element);
            }
        }
        return rows;
    }
    // at() throws when the row does not exist, so a test that forgot to run a frame stops here
    // instead of reading past the end.
    UI_UpgradeElement& Row(int index) const { return *Rows().at(static_cast<std::size_t>(index)); }
    // A pip counts as lit only when its colour equals the active one exactly.
    static std::vector<bool> PipsLit(const UI_UpgradeElement& row) {
        std::vector<bool> lit;
        for (const auto& pip : row.Points) {
            lit.push_back(pip->GetColor() == kActive);
        }
        return lit;
    }
    // The result says whether the button accepted the press, which is not the same as a purchase
    // having gone through.
    bool Press(int row) { return Row(row).ActivationButton->Press(); }
};

TEST_F(UpgradePanelTest, ANewPlayerSeesFourRowsWithTheirTitlesIconsPricesAndLevels) {
    // Enough for each price on show, so the income row's button is disabled because the row is at
    // its top and not for want of coins.
    Progress().currentCoins.SetValue(200);
    Frame();
    ASSERT_EQ(Rows().size(), 4u);
    // The panel is built hidden. The rows below it are nevertheless active themselves, so showing
    // the panel node is enough to show them.
    EXPECT_FALSE(panelNode.ActiveSelf());
    EXPECT_FALSE(panel->IsShown.Value());

    const std::vector<std::string> titles{"POWER", "SPEED", "STACK", "INCOME"};
    const std::vector<std::string> icons{"icon_power", "icon_speed", "icon_stack", "icon_income"};
    const std::vector<std::string> prices{"10$", "50$", "15$", "MAX"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        const UI_UpgradeElement& row = Row(static_cast<int>(i));
        EXPECT_TRUE(row.GetNode().ActiveSelf());
        EXPECT_EQ(row.GetNode().Parent(), &panelNode);
        EXPECT_EQ(row.TitleLabel->Text(), titles[i]);
        EXPECT_EQ(row.Icon->OverrideSprite(), icons[i]);
        EXPECT_EQ(row.PriceLabel->Text(), prices[i]);
        EXPECT_EQ(row.LevelLabel->Text(), "LV0");
        EXPECT_EQ(PipsLit(row), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(row.ActivationButton->Interactable(), i != 3);
    }
    // The rows stand one below the other, from the panel's own place.
    EXPECT_EQ(Row(0).GetNode().Position(), glm::vec3(540, 960, 0));
    // Two rows down is 240 lower, which makes the spacing 120 per row.
    EXPECT_EQ(Row(2).GetNode().Position(), glm::vec3(540, 960 - 240, 0));
    // Each row's refresh saves; nothing was above level 0.
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(toSpawn, 0);
    EXPECT_FALSE(Progress().firstUpgraded.Value());
}

TEST_F(UpgradePanelTest, BuyingRaisesTheLevelTakesThePriceAndSendsThePlayerBackOnce) {
    Progress().currentCoins.SetValue(200);
    std::vector<int> speeds;
    Progress().currentUpgradeSpeed.SubscribeUnbound([&](const int& v) { speeds.push_back(v); });
    Frame();
    panel->Show();
    EXPECT_TRUE(tutor.ActiveSelf());
    // Forgets the saves made while the rows were built, so that the counts below belong to the
    // presses.
    saves = 0;

    // Speed goes from level 0 to 1 for 50, leaving 200 - 50 = 150. The label moves on to the next
    // row's price, 120, which the balance still covers.
    ASSERT_TRUE(Press(1));
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 1);
    EXPECT_EQ(Progress().currentCoins.Value(), 150);
    EXPECT_EQ(Row(1).PriceLabel->Text(), "120$");
    EXPECT_EQ(Row(1).LevelLabel->Text(), "LV1");
    EXPECT_EQ(PipsLit(Row(1)), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(Row(1).ActivationButton->Interactable());
    EXPECT_TRUE(Progress().firstUpgraded.Value());
    EXPECT_EQ(toSpawn, 1);
    EXPECT_FALSE(tutor.ActiveSelf());
    EXPECT_EQ(saves, 1);

    // The second purchase leaves 150 - 120 = 30 and reaches the last row of the table. The button
    // is then disabled whatever the balance.
    ASSERT_TRUE(Press(1));
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 2);
    EXPECT_EQ(Progress().currentCoins.Value(), 30);
    EXPECT_EQ(Row(1).PriceLabel->Text(), "MAX");
    EXPECT_EQ(Row(1).LevelLabel->Text(), "LV2");
    EXPECT_EQ(PipsLit(Row(1)), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(Row(1).ActivationButton->Interactable());
    // Unchanged by the second purchase: the player is sent back only for the first upgrade.
    EXPECT_EQ(toSpawn, 1);
    EXPECT_EQ(saves, 2);
    // The subscription's first value, then each purchase, forced.
    EXPECT_EQ(speeds, (std::vector<int>{0, 1, 2}));
    // The other rows follow the smaller balance: power still costs 10, stack 15.
    EXPECT_TRUE(Row(0).ActivationButton->Interactable());
    EXPECT_TRUE(Row(2).ActivationButton->Interactable());
}

TEST_F(UpgradePanelTest, AButtonIsInteractableOnlyWhileTheBalanceCoversThePrice) {
    // One coin short of the 50 that speed costs, and more than the 10 that power costs.
    Progress().currentCoins.SetValue(49);
    Frame();
    panel->Show();
    EXPECT_FALSE(Row(1).ActivationButton->Interactable());
    EXPECT_TRUE(Row(0).ActivationButton->Interactable());
    saves = 0;
    EXPECT_FALSE(Press(1));  // ignored: nothing bought, nothing saved
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 0);
    EXPECT_EQ(Progress().currentCoins.Value(), 49);
    EXPECT_EQ(saves, 0);

    // A balance equal to the price is enough. The button follows the change itself, with no frame
    // and no press between.
    Progress().currentCoins.SetValue(50);  // a delivery pays: the row can be bought at once
    EXPECT_TRUE(Row(1).ActivationButton->Interactable());
    Progress().currentCoins.SetValue(9);
    EXPECT_FALSE(Row(0).ActivationButton->Interactable());
    EXPECT_FALSE(Row(1).ActivationButton->Interactable());
    // Lack of coins disables the button but leaves the price on show.
    EXPECT_EQ(Row(0).PriceLabel->Text(), "10$");
}

TEST_F(UpgradePanelTest, APressThatArrivesAtTheTopOrShortOfCoinsChangesNothingButTheSave) {
    Progress().currentCoins.SetValue(5);
    Progress().currentUpgradeStack.SetValue(1);  // the top of a two-row table
    Frame();
    panel->Show();
    saves = 0;
    // The two reasons to refuse a purchase: the stack row is at the top of its table, and the
    // speed row costs 50 with 5 coins in hand. The buttons accept both presses, so the refusal has
    // to come from the purchase itself.
    for (int row : {2, 1}) {
        Row(row).ActivationButton->SetInteractable(true);  // as if the flag had lagged behind
        ASSERT_TRUE(Press(row));
    }
    EXPECT_EQ(Progress().currentUpgradeStack.Value(), 1);
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 0);
    EXPECT_EQ(Progress().currentCoins.Value(), 5);
    EXPECT_EQ(Row(2).PriceLabel->Text(), "MAX");
    // The refresh after each press puts the flag back to what the progress calls for, undoing the
    // value forced above.
    EXPECT_FALSE(Row(2).ActivationButton->Interactable());
    EXPECT_FALSE(Row(1).ActivationButton->Interactable());
    // A refused press still refreshes its row and saves, once for each of the two.
    EXPECT_EQ(saves, 2);
}

TEST_F(UpgradePanelTest, ALevelLoadedAboveZeroCountsAsTheFirstUpgradeWhileThePanelIsBuilt) {
    // Set before the first frame, so the panel meets this level while it builds its rows and not
    // through a purchase.
    Progress().currentUpgradeLevel.SetValue(2);
    Frame();
    EXPECT_EQ(Row(0).LevelLabel->Text(), "LV2");
    // Level 2 is followed by the fourth row, whose price is 30.
    EXPECT_EQ(Row(0).PriceLabel->Text(), "30$");
    EXPECT_EQ(PipsLit(Row(0)), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(Progress().firstUpgraded.Value());
    // Three more rows are built after this one and still there is a single message.
    EXPECT_EQ(toSpawn, 1);
    EXPECT_FALSE(tutor.ActiveSelf());
    // Counting the first upgrade adds no save of its own: there is one for each row, as for a new
    // player.
    EXPECT_EQ(saves, 4);
    panel->Show();
    EXPECT_FALSE(tutor.ActiveSelf());  // the pointer is for players who have not upgraded yet
}

TEST_F(UpgradePanelTest, StandingAtThePointOpensThePanelOnceAndLeavingClosesItOnce) {
    std::vector<bool> shown;
    // The subscription reports the current value at once, which is the leading false in the list
    // at the end.
    panel->IsShown.SubscribeUnbound([&](const bool& v) { shown.push_back(v); });
    Frame(2);
    EXPECT_FALSE(panelNode.ActiveSelf());
    // Half a unit from the point at z = 3. Twenty frames of 0.02 give the hero 0.4 seconds there,
    // and the panel has to open once and not again in each frame.
    heroNode.SetPosition({0, 0, 2.5f});
    Frame(20);
    EXPECT_TRUE(panelNode.ActiveSelf());
    EXPECT_TRUE(trigger->Active());

    // The close button hides it; staying does not open it again.
    ASSERT_TRUE(close.Press());
    // The trigger acts on arriving and not on being there, so a panel closed by hand stays closed
    // while the hero stands still.
    Frame(20);
    EXPECT_FALSE(panelNode.ActiveSelf());

    // Leaving ends the trigger's active state, which is what allows the next arrival to open the
    // panel again. The panel is closed already, so this adds nothing to the recorded values.
    heroNode.SetPosition({0, 0, -5});
    Frame(5);
    EXPECT_FALSE(trigger->Active());
    heroNode.SetPosition({0, 0, 2.5f});
    Frame();
    EXPECT_TRUE(panelNode.ActiveSelf());
    heroNode.SetPosition({0, 0, -5});
    Frame();
    EXPECT_FALSE(panelNode.ActiveSelf());
    // In order: the value on subscribing, the first arrival, the close button, the second arrival,
    // the second departure.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(UpgradePanelTest, ThePanelsListenersEndWithItsView) {
    Progress().currentCoins.SetValue(200);
    Frame();
    UI_UpgradeElement& speed = Row(1);
    // Taken before the view goes. The row hangs under the panel's node and not under the canvas,
    // so the button outlives it.
    Engine::Button& buy = *speed.ActivationButton.Get();
    canvas.Destroy();
    Frame();
    // The node is shown directly, since the view that would do it is gone, and the button has to
    // be visible for the press to be a fair trial. With 200 coins a listener still attached would
    // buy the level for 50.
    panelNode.Show();
    EXPECT_TRUE(buy.Press());  // the button itself still takes presses; nobody listens
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 0);
    EXPECT_EQ(close.ListenerCount(), 0u);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
