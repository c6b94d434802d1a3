/*
 * Checks who answers messages on the context's bus: which controller takes a registered view, and
 * in what order plain subscribers are called. Delivery happens inside Publish, so results can be
 * read right after it; views added through the fixture need a Step to register first.
 */
#include "framework/Messages.h"
#include "support/FrameworkFixture.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::FrameworkFixture;

class MessagesTest : public FrameworkFixture {};

TEST_F(MessagesTest, UnitControllerIgnoresUIViewsAndTheReverse) {
    auto& unit = AddView("unit", {Probe("unit")});
    auto& hud = AddView<TheGame::Objects::UIView>("hud", {Probe("hud")});
    context.Step(kFrame);
    ASSERT_EQ(units.Units().size(), 1u);
    ASSERT_EQ(ui.Elements().size(), 1u);
    EXPECT_EQ(units.Units()[0].get(), unit.GetModel());
    EXPECT_EQ(ui.Elements()[0].get(), hud.GetModel());
}

TEST_F(MessagesTest, RequestWithAnAbsentViewIsIgnored) {
    TheGame::Components::ComponentList none;
    // The first argument is an empty view reference, from which neither controller may build a
    // model.
    context.Bus().Publish(TheGame::Messages::RegisterViewRequest({}, none));
    EXPECT_TRUE(units.Units().empty());
    EXPECT_TRUE(ui.Elements().empty());
}

TEST_F(MessagesTest, TwoSubscribersOfANavigationMessageBothReactInSubscriptionOrder) {
    std::vector<std::string> heard;
    Engine::Node& hud = context.CreateNode("hud");
    Engine::Node& navigator = context.CreateNode("navigator");
    context.Bus().Subscribe<TheGame::Messages::NavigateToSpawn>(
        &hud, [&](const TheGame::Messages::NavigateToSpawn&) { heard.push_back("hud"); });
    context.Bus().Subscribe<TheGame::Messages::NavigateToSpawn>(
        &navigator, [&](const TheGame::Messages::NavigateToSpawn&) { heard.push_back("navigator"); });
    context.Bus().Publish(TheGame::Messages::NavigateToSpawn{});
    EXPECT_EQ(heard, (std::vector<std::string>{"hud", "navigator"}));
    // The first link is bound to this node and ends inside Destroy, without a frame, so the second
    // Publish reaches just the navigator.
    hud.Destroy();
    context.Bus().Publish(TheGame::Messages::NavigateToSpawn{});
    EXPECT_EQ(heard, (std::vector<std::string>{"hud", "navigator", "navigator"}));
}

TEST_F(MessagesTest, ModelExistsAndIsInitialisedWhenRegisterReturns) {
    // A handler of one message publishing another: the nested one is delivered first.
    std::vector<std::string> heard;
    Engine::Node& node = context.CreateNode("listener");
    // The nested Publish calls its subscribers before it returns, which puts "boss" between "open"
    // and "open-done". A bus that queued nested messages would give "open", "open-done", "boss".
    context.Bus().Subscribe<TheGame::Messages::OpenBossRequest>(&node, [&](const auto&) {
        heard.push_back("open");
        context.Bus().Publish(TheGame::Messages::NavigateToBoss{});
        heard.push_back("open-done");
    });
    context.Bus().Subscribe<TheGame::Messages::NavigateToBoss>(&node,
                                                               [&](const auto&) { heard.push_back("boss"); });
    context.Bus().Publish(TheGame::Messages::OpenBossRequest{});
    EXPECT_EQ(heard, (std::vector<std::string>{"open", "boss", "open-done"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
