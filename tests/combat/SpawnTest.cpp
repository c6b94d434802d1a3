/*
 * Puts spawn points through simulated frames and checks when they fill, how they count beaten
 * units and what they log. A test sets the progress flags it needs, makes points with MakePoint
 * and calls Frame, because a new point is empty until a frame has run. It then punches bandits
 * through HealthOf and reads the result from Bandits, the Spawn, the police counter or the log.
 * Kills are counted inside the punch itself; the refill after a beaten batch needs frames to pass.
 */
#include "combat/CombatScene.h"
#include "combat/Spawn.h"
#include "framework/Messages.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/FactoryTemplate.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using TheGame::Components::Health;
using TheGame::Components::Spawn;

class SpawnTest : public CombatTests::CombatScene {
protected:
    /// A bandit that stands still and cannot hit, so that only the test beats it.
    std::shared_ptr<Engine::FactoryTemplate> bandit = std::make_shared<Engine::FactoryTemplate>(
        "templates/bandit.json", [](Engine::Context& c, Engine::Node* parent) -> Engine::Node& {
            Engine::Node& node = c.CreateNode("Bandit", parent);
            node.SetSceneId("bandit");
            // Built anew in each call, so the bandits of a batch do not share a Health and can be
            // beaten one by one.
            FighterSetup setup;
            setup.withCombat = false;
            Fighter made;
            node.AddBehaviour<TheGame::Objects::UnitView>().components =
                FighterComponents(setup, made, node, nullptr);
            return node;
        });

    struct Point {
        Engine::Node* node = nullptr;
        std::shared_ptr<Spawn> spawn;

        /// The bandits it made, in order.
        std::vector<Engine::Node*> Bandits() const {
            // Collected afresh from the node's children on each call. Beaten bandits stay children
            // and keep their index, so after a batch of 3 the second batch starts at index 3.
            std::vector<Engine::Node*> found;
            for (Engine::Node* child : node->Children()) {
                if (child->Name() == "Bandit") {
                    found.push_back(child);
                }
            }
            return found;
        }
        // Goes from the i-th bandit's view to its model and takes the Health there. A frame must
        // have run since the bandit was made, or its view has no model yet, and the unit must have
        // a Health, since the pointer is dereferenced. An index past the end throws from at().
        Health& HealthOf(std::size_t i) const {
            Health* health = nullptr;
            Bandits().at(i)->GetBehaviour<TheGame::Objects::UnitView>()->GetModel()->TryGet(health);
            return *health;
        }
    };

    // The Spawn starts in the next Frame, when the view gets its model. An empty unit handle
    // stands for the bandit template.
    Point MakePoint(const std::string& name, glm::vec3 position, int count, bool tutorial,
                    Engine::TemplateHandle unit = {}, float radius = 2.0f) {
        Point point;
        point.node = &context.CreateNode(name);
        point.node->SetPosition(position);
        point.spawn = std::make_shared<Spawn>(radius, count, unit ? unit : bandit, tutorial);
        point.node->AddBehaviour<TheGame::Objects::UnitView>().components = {point.spawn};
        return point;
    }

    int heardPolice = 0;
    // Bound to no node, so the link is held by this member. It is declared after the counter its
    // handler raises, and so is destroyed before it.
    Engine::Subscription police = context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToPolice>(
        [this](const TheGame::Messages::NavigateToPolice&) { ++heardPolice; });
};

TEST_F(SpawnTest, TheNextBatchComesFifteenSecondsAfterTheLastKillOfABatch) {
    Progress().firstArrested.SetValue(true);
    Point point = MakePoint("spawn", {0, 0, 0}, 3, false);
    Frame();
    ASSERT_EQ(point.Bandits().size(), 3u);

    point.HealthOf(0).Punch(100);
    EXPECT_EQ(point.spawn->Killed(), 1) << "counted inside the killing punch";
    // 80 frames for 10 s make one frame 0.125 s, so the 15 s wait is 120 frames.
    Frame(80);  // 10 s
    point.HealthOf(1).Punch(100);
    point.HealthOf(1).Punch(100);  // a beaten bandit is not counted twice
    point.HealthOf(2).Punch(100);
    EXPECT_EQ(point.spawn->Killed(), 0) << "the batch is complete; the count starts over";
    // 119 + 1 frames make the 120. Counted from the first kill it would be 80 + 119 = 199 here, so
    // a wait started by that kill would already have refilled the point.
    Frame(119);
    EXPECT_EQ(point.Bandits().size(), 3u) << "not yet: 15 s after the first kill have long passed";
    Frame();
    ASSERT_EQ(point.Bandits().size(), 6u) << "the beaten stay where they lie";

    point.HealthOf(3).Punch(100);
    point.HealthOf(4).Punch(100);
    EXPECT_EQ(point.spawn->Killed(), 2);
    // A whole batch has been beaten by now, but it was an ordinary point's batch, which sends
    // nobody to the police.
    EXPECT_EQ(heardPolice, 0);
}

TEST_F(SpawnTest, ANewGameFillsOnlyTheTutorialSpawnAndItsBeatenBatchSendsThePlayerToThePolice) {
    Point tutorial = MakePoint("tutorial", {0, 0, 0}, 2, true);
    Point ordinary = MakePoint("ordinary", {20, 0, 0}, 2, false);
    Frame();
    ASSERT_EQ(tutorial.Bandits().size(), 2u);
    EXPECT_EQ(ordinary.Bandits().size(), 0u);

    tutorial.HealthOf(0).Punch(100);
    EXPECT_EQ(heardPolice, 0);
    EXPECT_TRUE(tutorial.spawn->IsActive());
    // The message and the switch to inactive both happen inside this punch; no frame runs before
    // the checks.
    tutorial.HealthOf(1).Punch(100);
    EXPECT_EQ(heardPolice, 1);
    EXPECT_FALSE(tutorial.spawn->IsActive());
    // 200 frames are 25 s, well past the 15 s after which an ordinary point refills.
    Frame(200);
    EXPECT_EQ(tutorial.Bandits().size(), 2u) << "the tutorial spawn makes nothing more";

    Progress().firstArrested.SetValue(true);  // the first delivery at the police point
    EXPECT_EQ(ordinary.Bandits().size(), 2u) << "at once";
    EXPECT_EQ(tutorial.Bandits().size(), 2u);
}

TEST_F(SpawnTest, ASavedGameFillsItsSpawnPointsAsSoonAsTheLevelStarts) {
    // One row for each pair of flags. The ordinary point fills when firstArrested is set; the
    // tutorial point fills then too, and also while the tutorial is not completed, so just the row
    // {true, false} leaves it empty.
    struct Case {
        bool tutorialCompleted;
        bool firstArrested;
        std::size_t tutorialBandits;
        std::size_t ordinaryBandits;
    };
    const Case cases[] = {
        {false, false, 2, 0},
        {false, true, 2, 2},
        {true, false, 0, 0},  // a finished tutorial's spawn waits like an ordinary one
        {true, true, 2, 2},
    };
    for (const Case& c : cases) {
        Progress().tutorialCompleted.SetValue(c.tutorialCompleted);
        Progress().firstArrested.SetValue(c.firstArrested);
        Point tutorial = MakePoint("tutorial", {0, 0, 0}, 2, true);
        Point ordinary = MakePoint("ordinary", {20, 0, 0}, 2, false);
        Frame();
        EXPECT_EQ(tutorial.Bandits().size(), c.tutorialBandits)
            << "tutorial " << c.tutorialCompleted << ", arrested " << c.firstArrested;
        EXPECT_EQ(ordinary.Bandits().size(), c.ordinaryBandits)
            << "tutorial " << c.tutorialCompleted << ", arrested " << c.firstArrested;
        // The points go before the next row sets its flags, as a living point can fill the moment
        // firstArrested changes.
        tutorial.node->Destroy();
        ordinary.node->Destroy();
        Frame();
    }
}

TEST_F(SpawnTest, BanditsStandOnTheSpawnsHeightWithinItsRadiusAsItsChildren) {
    Progress().firstArrested.SetValue(true);
    const glm::vec3 centre(10, 2, -4);
    Point point = MakePoint("spawn", centre, 200, false, {}, 3.0f);
    Frame();
    const std::vector<Engine::Node*> made = point.Bandits();
    ASSERT_EQ(made.size(), 200u);
    float farthest = 0.0f;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const glm::vec3 at = made[i]->Position();
        EXPECT_EQ(at.y, centre.y);
        const float across = glm::length(glm::vec2(at.x - centre.x, at.z - centre.z));
        EXPECT_LE(across, 3.0f + 1e-4f);
        farthest = std::max(farthest, across);
        // Instances get a number after the template's id, counted from 1: i = 0 is bandit#1.
        EXPECT_EQ(made[i]->SceneId(), "bandit#" + std::to_string(i + 1));
    }
    // With an even spread over the disc, one bandit lands within 2.5 with a chance of (2.5 / 3)² =
    // 0.69, so 200 of them all doing so is next to impossible.
    EXPECT_GT(farthest, 2.5f) << "scattered over the whole disc";
}

TEST_F(SpawnTest, UnitsWithoutHealthAreNeverCountedAndThePointSaysSoOnce) {
    Progress().firstArrested.SetValue(true);
    auto plain = std::make_shared<Engine::FactoryTemplate>(
        "templates/plain.json", [](Engine::Context& c, Engine::Node* parent) -> Engine::Node& {
            Engine::Node& node = c.CreateNode("Bandit", parent);
            node.AddBehaviour<TheGame::Objects::UnitView>();
            return node;
        });
    Point point = MakePoint("spawn", {0, 0, 0}, 2, false, plain);
    Frame();
    // Called by hand, since units that are not counted never complete a batch and so never start
    // the wait for the next.
    point.spawn->Respawn();
    Frame();
    EXPECT_EQ(point.Bandits().size(), 4u);
    ASSERT_EQ(context.GetLog().Lines().size(), 1u);
    EXPECT_EQ(context.GetLog().Lines()[0].text,
              "spawn point \"spawn\" makes units without a Health; their deaths are not counted");
}

TEST_F(SpawnTest, ASpawnPointWhoseDiscLeavesTheWalkableGroundSaysSoOnceAtLoad) {
    // A ground 20 wide around the origin with a block on it; the navigation is built from both.
    Engine::Node& ground = context.CreateNode("ground");
    // A centre at -0.5 and a height of 1 put the top at y = 0, where the points stand. The ground
    // spans -10 to 10 in x and z, the block 3.5 to 6.5.
    ground.SetPosition({0, -0.5f, 0});
    ground.AddBehaviour<Engine::BoxCollider>().SetSize({20, 1, 20});
    Engine::Node& block = context.CreateNode("block");
    block.SetPosition({5, 1, 5});
    block.AddBehaviour<Engine::BoxCollider>().SetSize({3, 2, 3});
    context.CreateNode("navigation").AddBehaviour<Engine::NavigationSurface>();
    MakePoint("on_the_ground", {-4, 0, -4}, 1, false, {}, 2.0f);
    // x = 8 with radius 3 reaches 11, past the edge at 10. The spot in the log lies on the rim at
    // 45 degrees: 3 * 0.707 = 2.12 gives x = 10.12 and z = -4 + 2.12 = -1.88, printed as 10.1 and
    // -1.9.
    MakePoint("over_the_edge", {8, 0, -4}, 1, false, {}, 3.0f);
    MakePoint("in_the_block", {5, 0, 5}, 1, false, {}, 0.5f);
    Frame();
    Frame();
    std::vector<std::string> lines;
    for (const auto& line : context.GetLog().Lines()) {
        lines.push_back(line.text);
    }
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_TRUE(
        lines[0].starts_with("spawn point \"over_the_edge\": its disc (radius 3) reaches off the walkable "
                             "ground or into a collider at (10.1, 0.0, -1.9)"))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("spawn point \"in_the_block\": its disc (radius 0.5)")) << lines[1];
}

}  // namespace THEGAME_FILE_ID
}  // namespace
