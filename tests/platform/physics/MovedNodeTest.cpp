// The world follows nodes that code moves, shows, hides or destroys between steps, also when it looks
// only at what moved: a row of walls of which a few change at a time.

#include <vector>

#include "PhysicsScene.h"

namespace PhysicsTests {
namespace {

class MovedNodeTest : public PhysicsTest {
protected:
    static constexpr int kWalls = 40;

    void SetUp() override {
        for (int i = 0; i < kWalls; ++i) {
            walls.push_back(&Wall(context.CreateNode("wall"), {3.0f * static_cast<float>(i), 0, 0}));
        }
        StepTimes(2);
    }

    static Engine::Node& Wall(Engine::Node& node, const glm::vec3& position) {
        node.SetPosition(position);
        node.AddBehaviour<Engine::BoxCollider>();
        return node;
    }

    /// Whether a line across the row at `x` meets `wall`.
    bool MeetsAt(float x, Engine::Node& wall) {
        auto hit = World().LineCast({x, 0, -5}, {x, 0, 5});
        return hit.has_value() && hit->node == wall.Handle();
    }
    bool MeetsNothingAt(float x) { return !World().LineCast({x, 0, -5}, {x, 0, 5}).has_value(); }

    std::vector<Engine::Node*> walls;
};

TEST_F(MovedNodeTest, AWallMovedByHandBetweenStepsIsMetWhereItNowStands) {
    walls[5]->SetPosition({200, 0, 0});
    StepOnce();
    EXPECT_TRUE(MeetsAt(200, *walls[5]));
    EXPECT_TRUE(MeetsNothingAt(15));
    // Moved again between a cast and the next, with no step between.
    walls[5]->SetPosition({210, 0, 0});
    EXPECT_TRUE(MeetsAt(210, *walls[5]));
    EXPECT_TRUE(MeetsNothingAt(200));
    // The walls that did not move stay where they were.
    EXPECT_TRUE(MeetsAt(18, *walls[6]));
}

TEST_F(MovedNodeTest, AWallIsCarriedByTheNodeItHangsFrom) {
    Engine::Node& carrier = context.CreateNode("carrier");
    walls[7]->SetParent(&carrier);
    StepOnce();
    carrier.SetPosition({300, 0, 0});
    StepOnce();
    EXPECT_TRUE(MeetsAt(321, *walls[7]));
    EXPECT_TRUE(MeetsNothingAt(21));
}

// A body moved by request carries the nodes under it, made before it or after it; those made after
// it are where it took them within the same step.
TEST_F(MovedNodeTest, ABodyMovedByRequestCarriesTheWallsUnderIt) {
    Engine::Node& carrier = context.CreateNode("carrier");
    carrier.AddBehaviour<Engine::SphereCollider>().SetRadius(0.1f);
    Engine::RigidBody& body = carrier.AddBehaviour<Engine::RigidBody>();
    body.SetKinematic(true);
    carrier.SetPosition({0, 50, 0});
    walls[3]->SetParent(&carrier);  // made before the carrier
    Engine::Node& later = Wall(context.CreateNode("later"), {2, 0, 0});
    later.SetParent(&carrier);
    Engine::RigidBody& ball = Ball({2, 1, 0});  // resting on the later wall
    StepTimes(3);
    body.MovePosition({400, 50, 0});
    StepOnce();
    // The wall left from under the ball before the step: the ball falls in it.
    EXPECT_LT(ball.Velocity().y, -0.1f);
    EXPECT_TRUE(MeetsAt(400 + 9, *walls[3]));
    EXPECT_TRUE(MeetsAt(400 + 2, later));
    StepOnce();
    EXPECT_TRUE(MeetsAt(400 + 9, *walls[3]));
    EXPECT_TRUE(MeetsNothingAt(9));
}

TEST_F(MovedNodeTest, AWallMovedWhileHiddenIsMetWhereItStandsWhenShown) {
    walls[2]->Hide();
    StepOnce();
    EXPECT_TRUE(MeetsNothingAt(6));
    walls[2]->SetPosition({500, 0, 0});
    StepOnce();
    EXPECT_TRUE(MeetsNothingAt(500));
    walls[2]->Show();
    StepOnce();
    EXPECT_TRUE(MeetsAt(500, *walls[2]));
    EXPECT_TRUE(MeetsNothingAt(6));
}

TEST_F(MovedNodeTest, MovesAreFollowedAfterAWallIsDestroyed) {
    walls[4]->SetPosition({600, 0, 0});
    walls[1]->Destroy();
    StepOnce();
    EXPECT_TRUE(MeetsAt(600, *walls[4]));
    EXPECT_TRUE(MeetsNothingAt(3));
    EXPECT_EQ(World().SimulatedObjectCount(), kWalls - 1);
    for (int round = 0; round < 3; ++round) {
        const float x = 700.0f + 10.0f * static_cast<float>(round);
        walls[8]->SetPosition({x, 0, 0});
        StepOnce();
        EXPECT_TRUE(MeetsAt(x, *walls[8])) << "round " << round;
    }
}

// So many moves at once that the world looks at every wall again.
TEST_F(MovedNodeTest, EveryWallMovedAtOnceIsFollowed) {
    for (int i = 0; i < kWalls; ++i) {
        walls[static_cast<std::size_t>(i)]->SetPosition({3.0f * static_cast<float>(i), 0, 100});
    }
    StepOnce();
    walls[9]->SetPosition({800, 0, 100});
    StepOnce();
    auto hit = World().LineCast({800, 0, 95}, {800, 0, 105});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, walls[9]->Handle());
    EXPECT_TRUE(MeetsNothingAt(0));
    hit = World().LineCast({0, 0, 95}, {0, 0, 105});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, walls[0]->Handle());
}

}  // namespace
}  // namespace PhysicsTests
