/*
 * Checks two listeners on the message bus: the Navigator, which turns the hero's arrow towards a
 * goal, and the NavigationRequestHandler, which passes rebuild requests on to a navigation
 * surface. In the first fixture goals are units told apart by their masks; a frame must run after
 * they are made, then a published message picks the goal at once and the following frames turn the
 * arrow. The second fixture counts the updates pending on the surface and watches its data version
 * to see when they land.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "combat/Spawn.h"
#include "framework/Messages.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/Engine.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/BoxCollider.h"
#include "support/InMemoryProgress.h"
#include "ui/NavigationRequestHandler.h"
#include "ui/Navigator.h"
#include "units/Mask.h"
#include "units/Target.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::MaskType;
using TheGame::Components::Navigator;

/// The hero at the origin with his arrow over his head; goals of every kind around him.
class NavigatorTest : public ::testing::Test {
protected:
    // The arrow starts hidden, so a test that finds it active knows that a message showed it. It
    // hangs 2.5 above the hero as his child and moves with him, which makes its line to a goal on
    // the ground slope downwards.
    NavigatorTest() {
        arrow.SetLocalPosition({0, 2.5f, 0});
        arrow.Hide();
        heroNode.AddBehaviour<TheGame::Objects::UnitView>().components = {
            std::make_shared<TheGame::Components::Mask>(MaskType::Player), navigator};
    }

    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress();
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& units =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    Engine::Node& heroNode = context.CreateNode("hero");
    Engine::Node& arrow = context.CreateNode("arrow", &heroNode);
    // The navigator takes the arrow's address, so the arrow has to be declared above it.
    std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>(&arrow);

    /// A goal: a unit with a mask (and a spawn point's Spawn when it is one).
    Engine::Node& Goal(const std::string& name, MaskType mask, glm::vec3 position,
                       std::shared_ptr<TheGame::Components::Spawn> spawn = nullptr) {
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition(position);
        TheGame::Components::ComponentList components{std::make_shared<TheGame::Components::Mask>(mask)};
        if (spawn) {
            components.push_back(spawn);
        }
        // The components are in place before the first frame, so a test makes its goals first and
        // calls Frame before it publishes.
        node.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        return node;
    }
    std::shared_ptr<TheGame::Components::Spawn> SpawnPoint() {
        return std::make_shared<TheGame::Components::Spawn>(1.0f, 0, nullptr, false);
    }

    // Being a member template without parameters, each instance has the same signature, which lets
    // a table of cases hold them as member pointers.
    template <typename M>
    void Publish() {
        context.Bus().Publish(M{});
    }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(0.02f);
        }
    }
    // Gives the node behind the navigator's current reference, or null when it has no target.
    const Engine::Node* Tracked() const { return navigator->CurrentTarget.Value().Get(); }
    // Copies the texts out so that a whole log can be compared with one list. The cast is there
    // because the method is const while the log is fetched from a non-const context.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const auto& line : const_cast<Engine::Context&>(context).GetLog().Lines()) {
            lines.push_back(line.text);
        }
        return lines;
    }
};

TEST_F(NavigatorTest, EachMessagePointsTheArrowAtItsOwnGoal) {
    Engine::Node& spawn = Goal("spawn", MaskType::Spawn, {10, 0, 0}, SpawnPoint());
    Engine::Node& skyscraper = Goal("skyscraper", MaskType::Skyscraper, {-10, 0, 0});
    Engine::Node& police = Goal("police", MaskType::UnstackPoint, {0, 0, 10});
    Engine::Node& home = Goal("home", MaskType::UpgradePoint, {0, 0, -10});
    // Stands about 4.2 from the hero while the four goals stand 10 away. Choosing the nearest unit
    // without regard to its mask would therefore pick the wrong one.
    Goal("bandit", MaskType::Bot, {3, 0, 3});
    Frame();
    // One line comes from the set-up. At the end of the test the log holds one more line for each
    // of the four messages.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"In"}));
    EXPECT_EQ(Tracked(), nullptr);

    struct Case {
        const char* name;
        void (NavigatorTest::*publish)();
        Engine::Node* goal;
    };
    const Case cases[] = {
        {"spawn", &NavigatorTest::Publish<TheGame::Messages::NavigateToSpawn>, &spawn},
        {"boss", &NavigatorTest::Publish<TheGame::Messages::NavigateToBoss>, &skyscraper},
        {"police", &NavigatorTest::Publish<TheGame::Messages::NavigateToPolice>, &police},
        {"home", &NavigatorTest::Publish<TheGame::Messages::NavigateToHome>, &home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (this->*c.publish)();
        // The target and the arrow's visibility change inside Publish; the direction is checked
        // only after the next frame, which does the turning.
        EXPECT_EQ(Tracked(), c.goal);
        EXPECT_TRUE(arrow.ActiveSelf());
        Frame();
        // Both vectors have length 1, so a dot product of 1 means that they point the same way.
        const glm::vec3 toGoal = glm::normalize(c.goal->Position() - arrow.Position());
        EXPECT_NEAR(glm::dot(arrow.Forward(), toGoal), 1.0f, 1e-4f);
        // With the world's up as reference, the height of the arrow's own up vector equals the
        // horizontal length of its direction. For a goal 10 away and 2.5 below, the direction is
        // about (0.970, -0.243, 0) and the up vector's y is 0.970. A roll about the direction
        // would make it smaller.
        EXPECT_NEAR(arrow.Up().y, glm::length(glm::vec2(toGoal.x, toGoal.z)), 1e-4f);  // world up as up
    }
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"In", "1", "1", "1", "1"}));
}

TEST_F(NavigatorTest, WithNoGoalTheArrowKeepsWhatItHad) {
    Engine::Node& police = Goal("police", MaskType::UnstackPoint, {0, 0, 10});
    auto idle = SpawnPoint();
    Goal("spawn", MaskType::Spawn, {10, 0, 0}, idle);
    Frame();
    // The only spawn point is switched off after it has registered, so the message finds a unit
    // with the right mask but none that may be used.
    idle->Disable();
    Publish<TheGame::Messages::NavigateToSpawn>();
    EXPECT_EQ(Tracked(), nullptr);
    EXPECT_FALSE(arrow.ActiveSelf());

    // Once a goal is set, messages that find none must neither clear it nor hide the arrow. The
    // police goal therefore outlives both calls below.
    Publish<TheGame::Messages::NavigateToPolice>();
    Publish<TheGame::Messages::NavigateToSpawn>();
    Publish<TheGame::Messages::NavigateToBoss>();  // there is no skyscraper here
    EXPECT_EQ(Tracked(), &police);
    EXPECT_TRUE(arrow.ActiveSelf());
}

TEST_F(NavigatorTest, TheFirstActiveSpawnPointIsTheGoal) {
    auto tutorial = SpawnPoint();
    Goal("tutorial_spawn", MaskType::Spawn, {10, 0, 0}, tutorial);
    // Both points carry the same mask, so what decides between them is their order and whether
    // they are active. With the first one disabled the search has to go on instead of giving up.
    Engine::Node& second = Goal("second_spawn", MaskType::Spawn, {20, 0, 0}, SpawnPoint());
    Frame();
    tutorial->Disable();  // the tutorial's spawn point switches itself off once beaten
    Publish<TheGame::Messages::NavigateToSpawn>();
    EXPECT_EQ(Tracked(), &second);
}

TEST_F(NavigatorTest, TwoMessagesInOneFrameLeaveTheSecondGoal) {
    Goal("police", MaskType::UnstackPoint, {0, 0, 10});
    Engine::Node& home = Goal("home", MaskType::UpgradePoint, {0, 0, -10});
    Frame();
    // No frame runs between the two messages, so the second must replace a target the arrow has
    // not yet turned to.
    Publish<TheGame::Messages::NavigateToPolice>();
    Publish<TheGame::Messages::NavigateToHome>();
    Frame();
    EXPECT_EQ(Tracked(), &home);
}

TEST_F(NavigatorTest, TheArrowHidesWhenTheHeroIsNearerThanTwoUnits) {
    Engine::Node& home = Goal("home", MaskType::UpgradePoint, {0, 0, -10});
    Frame();
    Publish<TheGame::Messages::NavigateToHome>();
    // The limit is strict, and it is measured from the hero and not from his arrow: at a distance
    // of 2 along the ground the arrow, 2.5 higher, is still about 3.2 from the goal.
    heroNode.SetPosition({0, 0, -8.0f});  // exactly 2 away: it stays and keeps pointing
    Frame(3);
    EXPECT_EQ(Tracked(), &home);
    EXPECT_TRUE(arrow.ActiveSelf());

    // Now 1.99 away, just inside the limit. A single frame both clears the target and hides the
    // arrow.
    heroNode.SetPosition({0, 0, -8.01f});
    Frame();
    EXPECT_EQ(Tracked(), nullptr);
    EXPECT_FALSE(arrow.ActiveSelf());
    // Turned once more in that frame: it faced the goal as it hid.
    EXPECT_NEAR(glm::dot(arrow.Forward(), glm::normalize(home.Position() - arrow.Position())), 1.0f, 1e-4f);

    // The hero is 15 away from the goal again, but the target was cleared on arrival, so distance
    // alone does not bring the arrow back.
    heroNode.SetPosition({0, 0, 5});
    Frame();
    EXPECT_FALSE(arrow.ActiveSelf());  // shown again only by a new message
}

TEST_F(NavigatorTest, AGoalWhoseViewIsGoneIsPassedOverAndNoLongerFollowed) {
    Engine::Node& first = Goal("police_a", MaskType::UnstackPoint, {0, 0, 10});
    Engine::Node& second = Goal("police_b", MaskType::UnstackPoint, {0, 0, 20});
    Frame();
    Publish<TheGame::Messages::NavigateToPolice>();
    EXPECT_EQ(Tracked(), &first);
    // Losing the goal differs from reaching it: the arrow stays visible with nothing to follow,
    // and the next message skips the destroyed unit and takes the second one.
    first.Destroy();
    Frame();  // nothing to turn to: the arrow stays as it was
    EXPECT_TRUE(arrow.ActiveSelf());
    Publish<TheGame::Messages::NavigateToPolice>();
    EXPECT_EQ(Tracked(), &second);
}

TEST_F(NavigatorTest, TheHerosGoneViewEndsTheSubscriptions) {
    Goal("police", MaskType::UnstackPoint, {0, 0, 10});
    Frame();
    heroNode.Destroy();
    Frame();
    Publish<TheGame::Messages::NavigateToPolice>();
    EXPECT_EQ(Tracked(), nullptr);
    // The log has not grown either, so the message did not reach the handler at all; a handler
    // that ran and found no goal is ruled out.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"In"}));
}

/// The handler beside a surface over a ground of 20 by 20.
class NavigationRequestHandlerTest : public ::testing::Test {
protected:
    // With its centre at -0.5 and a height of 1, the box has its upper face at y = 0.
    NavigationRequestHandlerTest() {
        ground.SetPosition({0, -0.5f, 0});
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({20, 1, 20});
    }

    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    Engine::Node& ground = context.CreateNode("ground");
    Engine::Node& navigationNode = context.CreateNode("navigation");
    // Declared before the handler, which is given its address.
    Engine::NavigationSurface& surface = navigationNode.AddBehaviour<Engine::NavigationSurface>();
    TheGame::Other::NavigationRequestHandler& handler =
        navigationNode.AddBehaviour<TheGame::Other::NavigationRequestHandler>(&surface);

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(0.02f);
        }
    }
};

TEST_F(NavigationRequestHandlerTest, EveryRequestStartsOneUpdateThatLandsAFixedNumberOfFramesLater) {
    Frame();
    // The version after the first frame is the baseline, so the test does not depend on how many
    // builds the start itself makes.
    const std::uint64_t built = surface.DataVersion();
    // Three tiles closing while the level is set up: three requests, none merged.
    for (int i = 0; i < 3; ++i) {
        context.Bus().Publish(TheGame::Messages::RecalculateNavigationRequest{});
    }
    EXPECT_EQ(surface.PendingUpdates(), 3);
    EXPECT_EQ(handler.Requests(), 3);
    // One frame short of the delay nothing has landed. The next frame brings in all three updates
    // together, because they were asked for in the same frame, and each raises the version by one.
    Frame(surface.updateFrames - 1);
    EXPECT_EQ(surface.DataVersion(), built);
    Frame();
    EXPECT_EQ(surface.DataVersion(), built + 3);
    EXPECT_EQ(surface.PendingUpdates(), 0);
}

TEST_F(NavigationRequestHandlerTest, AGoneHandlerTakesNoRequest) {
    Frame();
    // No frame runs before the message is published, so the subscription has to end with Destroy
    // itself.
    handler.Destroy();
    context.Bus().Publish(TheGame::Messages::RecalculateNavigationRequest{});
    EXPECT_EQ(surface.PendingUpdates(), 0);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
