/*
 * Drops, pushes, pins and teleports bodies in small scenes, then compares positions, velocities,
 * pair counts and line casts with values worked out by hand. The tests build their scene from the
 * fixture's helpers and advance it in frames of one fixed step, save where a shorter frame is the
 * point. Poses are read both from the body and from its node, since the two must agree after a
 * step. Exact comparisons mark places where nothing may have moved the body; tolerances allow for
 * solver or rounding error. The last test builds contexts of its own, so that two runs share
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/physics/PhysicsScene.h"

// Bodies under gravity, velocities, moves by code, kinematic bodies, contacts, layers, scale, and a
// run that repeats bit for bit.

namespace PhysicsTests {
namespace {
namespace THEGAME_FILE_ID {

TEST_F(PhysicsTest, DynamicBodyFallsByFixedStepsAndCarriesItsNode) {
    Engine::RigidBody& body = Ball({0, 10, 0});
    StepTimes(10);
    // Semi-implicit Euler with exactly the fixed step: y = y0 - g dt^2 n(n+1)/2.
    const float expected = 10.0f - 9.81f * kStep * kStep * 55.0f;
    // With n = 10 the sum is 55, so the body should be near 9.784. Moving by the old velocity
    // first would sum to 45 and give 9.823, well outside the tolerance.
    EXPECT_NEAR(body.GetNode().Position().y, expected, 1e-4f);
    EXPECT_NEAR(body.Velocity().y, -9.81f * kStep * 10.0f, 1e-4f);
}

TEST_F(PhysicsTest, FramesWithoutAFixedStepDoNotMoveBodies) {
    Engine::RigidBody& body = Ball({0, 10, 0});
    context.Step(kStep / 4.0f);  // the accumulator does not yet hold a step
    EXPECT_EQ(body.GetNode().Position(), glm::vec3(0, 10, 0));
}

TEST_F(PhysicsTest, FrozenHeightHoldsAgainstGravityVelocityAndContacts) {
    Ground(0.0f);
    Engine::RigidBody& body = Ball({0, 0.4f, 0});  // sunk into the ground a little
    body.SetConstraints(Engine::BodyConstraints::FreezePositionY);
    body.SetVelocity({3, 5, 0});
    // The frozen axis is dropped as soon as the velocity is set, before any step runs.
    EXPECT_EQ(body.Velocity().y, 0.0f);
    StepTimes(20);
    // Exact on purpose: the ball starts 0.1 deep in the ground, and pushing it out must not leak
    // into the frozen height.
    EXPECT_EQ(body.GetNode().Position().y, 0.4f);
    // Free travel would be 3 x 0.02 x 20 = 1.2; the lower bound leaves room for the ground slowing
    // the ball.
    EXPECT_GT(body.GetNode().Position().x, 0.5f);
}

TEST_F(PhysicsTest, VelocityMovesAFreeBodyByVelocityTimesStep) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetVelocity({2, 0, -1});
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {2 * kStep, 0, -kStep}, 1e-6f));
}

TEST_F(PhysicsTest, MovePositionAndRotationTakeEffectAtTheNextStep) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    StepOnce();
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    body.MovePosition({5, 0, 5});
    body.MoveRotation(turned);
    EXPECT_EQ(body.Position(), glm::vec3(0, 0, 0));
    EXPECT_EQ(body.Rotation(), glm::quat(1, 0, 0, 0));
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {5, 0, 5}));
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(glm::abs(glm::dot(body.Rotation(), turned)), 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, ABodyStillSinceALineCastGetsItsStepWork) {
    // The line cast brings every moved node's body along; the step after it finds these nodes where
    // they were and must still move the kinematic body asked to move and brake the drifting one.
    Engine::RigidBody& kinematic = Ball({-5, 0, 0});
    kinematic.SetKinematic(true);
    Engine::RigidBody& drifting = Ball({5, 0, 0});
    drifting.SetUseGravity(false);
    // Drag 5 over a step of 0.02 divides by 1.1, so a speed of 1 becomes about 0.909.
    drifting.SetDrag(5.0f);
    StepOnce();
    // The node goes to height 1 and the request asks for 2, so the final check tells which of them
    // won.
    kinematic.GetNode().SetPosition({-5, 1, 0});
    drifting.SetVelocity({1, 0, 0});
    kinematic.MovePosition({-5, 2, 0});
    // The cast passes far from both bodies and must miss; it is here for bringing the moved nodes'
    // bodies along before the step.
    EXPECT_FALSE(World().LineCast({0, 10, 0}, {0, 9, 0}).has_value());
    StepOnce();
    EXPECT_EQ(kinematic.Position(), glm::vec3(-5, 2, 0));
    // Drag divides the speed by (1 + step x drag) each step.
    EXPECT_NEAR(drifting.Velocity().x, 1.0f / (1.0f + kStep * 5.0f), 1e-5f);
}

TEST_F(PhysicsTest, MoveRequestsWaitForAStepEvenAcrossFramesWithoutOne) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.MovePosition({1, 2, 3});
    context.Step(kStep / 4.0f);
    EXPECT_EQ(body.Position(), glm::vec3(0, 0, 0));
    // The earlier quarter step is still in the accumulator: 0.005 + 0.02 = 0.025 holds one whole
    // step, which carries out the request.
    context.Step(kStep);
    EXPECT_TRUE(Near(body.Position(), {1, 2, 3}));
}

TEST_F(PhysicsTest, NodeMovedByCodeCarriesItsDynamicBody) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetVelocity({1, 0, 0});
    StepOnce();
    body.GetNode().SetPosition({10, 0, 0});
    StepOnce();
    // The step starts from the node's new place and adds one step of the kept velocity: 10 + 1 x
    // 0.02.
    EXPECT_TRUE(Near(body.Position(), {10 + kStep, 0, 0}, 1e-5f));
    EXPECT_TRUE(Near(body.Velocity(), {1, 0, 0}, 1e-5f));
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsNodeAndIgnoresGravity) {
    Engine::RigidBody& body = Ball({0, 5, 0});
    body.SetKinematic(true);
    StepTimes(5);
    EXPECT_EQ(body.GetNode().Position(), glm::vec3(0, 5, 0));
    body.GetNode().SetPosition({3, 5, 0});
    StepOnce();
    EXPECT_EQ(body.GetNode().Position(), glm::vec3(3, 5, 0));
    // A line cast finds it where its node is.
    auto hit = World().LineCast({3, 10, 0}, {3, 0, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, body.GetNode().Handle());
}

TEST_F(PhysicsTest, ReleasingAKinematicBodyHandsItToGravity) {
    Engine::RigidBody& body = Ball({0, 5, 0});
    body.SetKinematic(true);
    StepTimes(3);
    body.SetKinematic(false);
    StepTimes(3);
    // Three steps of gravity take it down by 9.81 x 0.0004 x 6, about 0.024.
    EXPECT_LT(body.GetNode().Position().y, 5.0f);
    body.SetKinematic(true);
    // Read after the switch and before any step, so a jump caused by the switch taking effect
    // would show.
    const float held = body.GetNode().Position().y;
    StepTimes(3);
    EXPECT_EQ(body.GetNode().Position().y, held);
}

TEST_F(PhysicsTest, ABodyTurnedKinematicInFlightStaysWhereItWas) {
    Engine::RigidBody& body = Ball({0, 5, 0});
    body.SetUseGravity(false);
    body.SetVelocity({5, 0, 0});
    StepTimes(20);
    body.SetKinematic(true);
    const glm::vec3 held = body.GetNode().Position();
    // Twenty steps at speed 5 cover about 2 units. The casts below need the ball well clear of its
    // start to tell the two places apart.
    ASSERT_GT(held.x, 1.5f);
    StepTimes(3);
    EXPECT_EQ(body.GetNode().Position(), held);
    // The simulation holds it there too: a cast finds it at its node, and nothing where it set out.
    auto hit = World().LineCast(held + glm::vec3(0, 3, 0), held - glm::vec3(0, 3, 0));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, body.GetNode().Handle());
    // The cast starts 3 above the centre and meets the sphere's top, 0.5 above it.
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    EXPECT_FALSE(World().LineCast({0, 8, 0}, {0, 2, 0}).has_value());
}

// Bullet reckons a kinematic body's speed from where it was at the last step to where it is.
TEST_F(PhysicsTest, ASleepingBodyTurnedKinematicStandsStill) {
    Ground();
    Engine::RigidBody& ball = Ball({0, 0.5f, 0});
    StepTimes(200);
    // The test means nothing unless the ball really sleeps, so it stops here otherwise.
    ASSERT_TRUE(ball.IsSleeping());
    ball.SetKinematic(true);
    StepOnce();
    EXPECT_EQ(ball.Velocity(), glm::vec3(0.0f));
    EXPECT_LT(glm::length(ball.AngularVelocity()), 1e-3f);
}

TEST_F(PhysicsTest, AKinematicBodyStandingStillHasNoSpeedWhateverCodeGaveIt) {
    Engine::RigidBody& body = Ball({0, 5, 0});
    body.SetKinematic(true);
    StepTimes(5);
    body.SetVelocity({3, 0, 0});
    StepOnce();
    // The node did not move during the step, so the speed reckoned from its motion replaces the 3
    // set by code.
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body.GetNode().Position(), glm::vec3(0, 5, 0));
}

TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
    Engine::RigidBody& pusher = Ball({0, 0, 0});
    pusher.SetKinematic(true);
    Engine::RigidBody& pushed = Ball({1.2f, 0, 0});
    pushed.SetUseGravity(false);
    for (int i = 1; i <= 25; ++i) {
        // The spheres touch when their centres are 1 apart, so contact begins near i = 5, at x =
        // 0.2. Small moves of 0.04 let the contact push; one big jump would test something else.
        pusher.GetNode().SetPosition({0.04f * static_cast<float>(i), 0, 0});
        StepOnce();
    }
    EXPECT_GT(pushed.Position().x, 1.2f);
}

TEST_F(PhysicsTest, SphereComesToRestOnStaticGround) {
    Ground(0.0f);
    Engine::RigidBody& body = Ball({0, 2, 0}, 0.5f);
    // Three seconds leave time for the 1.5 unit fall and for the bounce, if there is one, to die
    // out.
    StepTimes(150);
    EXPECT_NEAR(body.Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body.Velocity().y, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, MorePairsThanTheContactPoolHoldsStillPushApart) {
    // Fifty balls dropped into one another: 1,225 touching pairs, more than the world's pools keep,
    // so the rest of the contacts come from the heap and push just the same.
    Ground(0.0f);
    std::vector<Engine::RigidBody*> balls;
    for (int i = 0; i < 50; ++i) {
        // The angle and the rising height keep any two centres from coinciding, while all lie
        // within about 0.5 of each other, less than the diameter of 1. That gives 50 x 49 / 2 =
        // 1,225 pairs.
        const float a = static_cast<float>(i) * 2.39996f;
        balls.push_back(
            &Ball({0.05f * std::cos(a), 3.0f + 0.01f * static_cast<float>(i), 0.05f * std::sin(a)}));
    }
    StepOnce();
    EXPECT_GT(World().PairCount(), 1100);
    StepTimes(200);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        for (std::size_t j = i + 1; j < balls.size(); ++j) {
            // Full separation is 1, two radii; 0.8 tolerates some overlap left in the pile.
            EXPECT_GT(glm::distance(balls[i]->Position(), balls[j]->Position()), 0.8f) << i << " and " << j;
        }
    }
}

TEST_F(PhysicsTest, LayersThatDoNotCollidePassThroughEachOther) {
    Engine::Node& ground = Ground(0.0f);
    ground.GetBehaviour<Engine::BoxCollider>()->SetLayer(3);
    Engine::RigidBody& body = Ball({0, 2, 0});
    body.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(5);
    World().SetLayersCollide(3, 5, false);
    // Asked in the other order, as the setting holds for the pair whichever layer comes first.
    EXPECT_FALSE(World().LayersCollide(5, 3));
    StepTimes(100);
    EXPECT_LT(body.Position().y, -1.0f);
}

TEST_F(PhysicsTest, FrozenRotationAxesGetNoTurnAndAngularDragSlowsTheRest) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetConstraints(Engine::BodyConstraints::FreezeRotationX | Engine::BodyConstraints::FreezeRotationZ);
    body.SetAngularDrag(10.0f);
    body.SetAngularVelocity({4, 2, 4});
    EXPECT_TRUE(Near(body.AngularVelocity(), {0, 2, 0}));
    StepOnce();
    // The divisor is 1 + 0.02 x 10 = 1.2, so the free axis slows from 2 to about 1.667.
    EXPECT_TRUE(Near(body.AngularVelocity(), {0, 2.0f / (1.0f + kStep * 10.0f), 0}, 1e-5f));
}

TEST_F(PhysicsTest, ScalingANodeOrItsParentRescalesItsShapes) {
    Engine::Node& ground = Ground();  // a box 1 high with its top at 0
    StepOnce();
    // Stops the test on a miss, since the next line reads the result without checking it.
    ASSERT_TRUE(World().LineCast({0, 10, 0}, {0, -10, 0}).has_value());
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 0.0f, 1e-4f);

    ground.SetLocalScale({1, 10, 1});  // centre at -0.5, now 10 high: top at 4.5
    StepOnce();
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 4.5f, 1e-4f);

    Engine::Node& holder = context.CreateNode("holder");
    ground.SetParent(&holder, true);
    holder.SetLocalScale({1, 0.1f, 1});  // the parent squeezes it back to 1 high around y -0.05
    StepOnce();
    // The centre goes to -0.5 x 0.1 = -0.05 and the height to 10 x 0.1 = 1, so the top is at -0.05
    // + 0.5 = 0.45.
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 0.45f, 1e-4f);
}

TEST_F(PhysicsTest, ASecondBodyOnANodeTakesOverWhenTheFirstGoes) {
    Engine::RigidBody& first = Ball({0, 5, 0});
    // Taken before the first body is destroyed, because the node outlives it and is still needed.
    Engine::Node& node = first.GetNode();
    Engine::RigidBody& second = node.AddBehaviour<Engine::RigidBody>();
    first.SetKinematic(true);  // holds the node still while it is the node's body
    StepTimes(5);
    EXPECT_FLOAT_EQ(node.Position().y, 5.0f);
    first.Destroy();
    StepTimes(5);
    EXPECT_LT(node.Position().y, 4.99f) << "the second body falls once it is the node's body";
    EXPECT_LT(second.Velocity().y, 0.0f);
}

TEST_F(PhysicsTest, HiddenAndDestroyedCollidersLeaveTheWorld) {
    Engine::Node& wall = context.CreateNode("wall");
    // No rigid body is added: a collider alone is enough for line casts to find. No step runs in
    // this test either, so each change must show at the very next cast.
    wall.AddBehaviour<Engine::BoxCollider>();
    EXPECT_TRUE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.Hide();
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.Show();
    EXPECT_TRUE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.GetBehaviour<Engine::BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    // Back on before the node is destroyed; otherwise the miss that follows would prove nothing.
    wall.GetBehaviour<Engine::BoxCollider>()->SetEnabled(true);
    wall.Destroy();
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    EXPECT_EQ(World().SimulatedObjectCount(), 0);
}

TEST_F(PhysicsTest, PairsOfKinematicBodiesAreNotInTheBroadphase) {
    std::vector<Engine::RigidBody*> bones;
    for (int i = 0; i < 4; ++i) {
        Engine::Node& node = context.CreateNode("bone");
        node.SetPosition({0.1f * static_cast<float>(i), 1, 0});  // all overlapping
        node.AddBehaviour<Engine::SphereCollider>();
        bones.push_back(&node.AddBehaviour<Engine::RigidBody>());
        bones.back()->SetKinematic(true);
    }
    Ground(-10.0f);
    StepTimes(2);
    // Four overlapping bodies would make 6 pairs if kinematic ones were paired with each other.
    EXPECT_EQ(World().PairCount(), 0);
    bones[0]->SetKinematic(false);
    bones[0]->SetUseGravity(false);
    StepTimes(1);
    EXPECT_EQ(World().PairCount(), 3);  // the one that moves meets the three that do not
}

TEST_F(PhysicsTest, SameSceneAndInputsGiveTheSameRunBitForBit) {
    auto run = [] {
        Engine::Context local;
        Engine::Node& ground = local.CreateNode("ground");
        ground.SetPosition({0, -0.5f, 0});
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({20, 1, 20});
        std::vector<Engine::RigidBody*> balls;
        for (int i = 0; i < 5; ++i) {
            Engine::Node& node = local.CreateNode("ball");
            node.SetPosition({0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), 0});
            node.AddBehaviour<Engine::SphereCollider>();
            balls.push_back(&node.AddBehaviour<Engine::RigidBody>());
        }
        for (int i = 0; i < 120; ++i) {
            // A frame of 1/60 is shorter than the fixed step, so some frames run no step and the
            // accumulator's remainder is part of what must repeat.
            local.Step(1.0f / 60.0f);
        }
        std::vector<glm::vec3> positions;
        for (auto* ball : balls) {
            // Copied out by value, since the balls go away with the local context.
            positions.push_back(ball->Position());
        }
        return positions;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace PhysicsTests
