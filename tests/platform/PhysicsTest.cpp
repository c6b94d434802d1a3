#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace {
namespace THEGAME_FILE_ID {

// Has to match the engine's fixed step: a shorter value would leave some StepOnce calls without a
// simulated step, and a longer one would give some calls two.
constexpr float kStep = 0.02f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class PhysicsTest : public ::testing::Test {
protected:
    Engine::Context context;

    /// One frame holding exactly one fixed step.
    void StepOnce() { context.Step(kStep); }
    void StepTimes(int count) {
        for (int i = 0; i < count; ++i) {
            StepOnce();
        }
    }

    // Static ground: a collider with no RigidBody. The box is 1 high, so its centre sits 0.5 below
    // the wanted surface; top 0 puts it at y = -0.5.
    Engine::Node& Ground(float top = 0.0f) {
        Engine::Node& node = context.CreateNode("ground");
        node.SetPosition({0, top - 0.5f, 0});
        node.AddBehaviour<Engine::BoxCollider>().SetSize({100, 1, 100});
        return node;
    }

    Engine::RigidBody& Ball(const glm::vec3& position, float radius = 0.5f) {
        Engine::Node& node = context.CreateNode("ball");
        node.SetPosition(position);
        node.AddBehaviour<Engine::SphereCollider>().SetRadius(radius);
        return node.AddBehaviour<Engine::RigidBody>();
    }

    Engine::PhysicsWorld& World() { return context.Service<Engine::PhysicsWorld>(); }
};

TEST_F(PhysicsTest, DynamicBodyFallsByFixedStepsAndCarriesItsNode) {
    Engine::RigidBody& body = Ball({0, 10, 0});
    StepTimes(10);
    // Semi-implicit Euler with exactly the fixed step: y = y0 - g dt^2 n(n+1)/2.
    const float expected = 10.0f - 9.81f * kStep * kStep * 55.0f;
    // With n = 10 the drop is 9.81 * 0.0004 * 55 = 0.216, so y is about 9.784, and the speed has
    // reached 1.962 downwards.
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
    // The frozen axis is already dropped when the velocity is set, before any step runs.
    EXPECT_EQ(body.Velocity().y, 0.0f);
    StepTimes(20);
    // Compared exactly: the ball starts 0.1 inside the ground, and not even the push out of that
    // overlap may change y.
    EXPECT_EQ(body.GetNode().Position().y, 0.4f);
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
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    EXPECT_NEAR(glm::abs(glm::dot(body.Rotation(), turned)), 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, ABodyStillSinceALineCastGetsItsStepWork) {
    // The line cast brings every moved node's body along; the step after it finds these nodes where
    // they were and must still move the kinematic body asked to move and brake the drifting one.
    Engine::RigidBody& kinematic = Ball({-5, 0, 0});
    kinematic.SetKinematic(true);
    Engine::RigidBody& drifting = Ball({5, 0, 0});
    drifting.SetUseGravity(false);
    drifting.SetDrag(5.0f);
    StepOnce();
    kinematic.GetNode().SetPosition({-5, 1, 0});
    drifting.SetVelocity({1, 0, 0});
    kinematic.MovePosition({-5, 2, 0});
    EXPECT_FALSE(World().LineCast({0, 10, 0}, {0, 9, 0}).has_value());
    StepOnce();
    EXPECT_EQ(kinematic.Position(), glm::vec3(-5, 2, 0));
    // Drag divides the speed by (1 + step x drag) each step.
    EXPECT_NEAR(drifting.Velocity().x, 1.0f / (1.0f + kStep * 5.0f), 1e-5f);
}

TEST_F(PhysicsTest, SlideToStopsAtTheFirstThingInTheWayAndKeepsTheVelocity) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({3, 0, 0});  // its face at x = 2.5
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 4});
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    StepOnce();
    body.SetVelocity({0, 0, 1});
    // The sweep towards x = 6 meets the face at 2.5, which a sphere of radius 0.5 reaches with its
    // centre at 2.0. The velocity along z is separate, so the same step also adds 0.02 to z.
    body.SlideTo({6, 0, 0});
    StepOnce();
    // The ball (radius 0.5) stops just short of the face, then moves on by its own velocity.
    EXPECT_NEAR(body.Position().x, 2.0f, 0.02f);
    EXPECT_LE(body.Position().x, 2.0f);
    EXPECT_NEAR(body.Position().z, kStep, 1e-4f);
    EXPECT_TRUE(Near(body.Velocity(), {0, 0, 1}, 1e-4f));
    // Free space: the whole way, in one step.
    body.SlideTo({2, 0, -4});
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {2, 0, -4 + kStep}, 1e-4f));
}

TEST_F(PhysicsTest, SlideToIgnoresWhatTheBodyDoesNotCollideWithAndPlacesAKinematicBody) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({3, 0, 0});
    auto& box = wall.AddBehaviour<Engine::BoxCollider>();
    box.SetSize({1, 4, 4});
    box.SetLayer(4);
    // Turns the pair off for the ball's starting layer 0 and the wall's layer 4, so the sweep may
    // pass the wall's span from 2.5 to 3.5.
    World().SetLayersCollide(0, 4, false);
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    Engine::RigidBody& kinematic = Ball({0, 0, 2});
    kinematic.SetKinematic(true);
    Engine::Node& other = context.CreateNode("other");
    other.SetPosition({3, 0, 2});
    // Stands in the kinematic ball's path on a layer that does collide, so reaching x = 6 shows
    // that a kinematic body is not swept.
    other.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 1});
    StepOnce();
    body.SlideTo({6, 0, 0});
    kinematic.SlideTo({6, 0, 2});
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {6, 0, 0}, 1e-4f)) << "through a layer it does not touch";
    EXPECT_TRUE(Near(kinematic.Position(), {6, 0, 2}, 1e-4f)) << "a kinematic body is placed";
}

TEST_F(PhysicsTest, ASlidingBodyIsNotStoppedByTheBodiesHangingBelowIt) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    Engine::Node& bone = context.CreateNode("bone", &body.GetNode());
    bone.SetLocalPosition({0.3f, 0, 0});  // inside the ball, and ahead of it
    // Reaches from x = 0.1 to 0.5, so it lies on the sweep's path from the start and would block
    // it if counted.
    bone.AddBehaviour<Engine::SphereCollider>().SetRadius(0.2f);
    bone.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
    StepOnce();
    body.SlideTo({4, 0, 0});
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {4, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(bone.Position(), {4.3f, 0, 0}, 1e-4f)) << "it came along";
}

TEST_F(PhysicsTest, MoveRequestsWaitForAStepEvenAcrossFramesWithoutOne) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.MovePosition({1, 2, 3});
    context.Step(kStep / 4.0f);
    EXPECT_EQ(body.Position(), glm::vec3(0, 0, 0));
    // The leftover 0.005 and this 0.02 add up to 0.025, enough for one step; the request kept from
    // the first frame is applied in it.
    context.Step(kStep);
    EXPECT_TRUE(Near(body.Position(), {1, 2, 3}));
}

TEST_F(PhysicsTest, NodeMovedByCodeCarriesItsDynamicBody) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetVelocity({1, 0, 0});
    StepOnce();
    // The node's new place overrides the body's simulated one, and the next step adds 1 * 0.02
    // from there. The velocity is kept rather than worked out from the jump of 10.
    body.GetNode().SetPosition({10, 0, 0});
    StepOnce();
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
    EXPECT_LT(body.GetNode().Position().y, 5.0f);
    body.SetKinematic(true);
    // Taken as the ball is caught in mid-fall; any speed left over from the fall must not move it
    // further, hence the exact comparison.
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
    ASSERT_GT(held.x, 1.5f);
    StepTimes(3);
    EXPECT_EQ(body.GetNode().Position(), held);
    // The simulation holds it there too: a cast finds it at its node, and nothing where it set out.
    auto hit = World().LineCast(held + glm::vec3(0, 3, 0), held - glm::vec3(0, 3, 0));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, body.GetNode().Handle());
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    EXPECT_FALSE(World().LineCast({0, 8, 0}, {0, 2, 0}).has_value());
}

// Bullet reckons a kinematic body's speed from where it was at the last step to where it is.
TEST_F(PhysicsTest, ASleepingBodyTurnedKinematicStandsStill) {
    Ground();
    Engine::RigidBody& ball = Ball({0, 0.5f, 0});
    StepTimes(200);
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
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body.GetNode().Position(), glm::vec3(0, 5, 0));
}

TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
    Engine::RigidBody& pusher = Ball({0, 0, 0});
    pusher.SetKinematic(true);
    Engine::RigidBody& pushed = Ball({1.2f, 0, 0});
    pushed.SetUseGravity(false);
    for (int i = 1; i <= 25; ++i) {
        // The centres start 1.2 apart and touch at 1.0, so contact begins around the fifth step,
        // at x = 0.2. The pusher ends at x = 1.0, which leaves no room for the other ball at 1.2.
        pusher.GetNode().SetPosition({0.04f * static_cast<float>(i), 0, 0});
        StepOnce();
    }
    EXPECT_GT(pushed.Position().x, 1.2f);
}

TEST_F(PhysicsTest, SphereComesToRestOnStaticGround) {
    Ground(0.0f);
    Engine::RigidBody& body = Ball({0, 2, 0}, 0.5f);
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
        const float a = static_cast<float>(i) * 2.39996f;
        balls.push_back(
            &Ball({0.05f * std::cos(a), 3.0f + 0.01f * static_cast<float>(i), 0.05f * std::sin(a)}));
    }
    StepOnce();
    EXPECT_GT(World().PairCount(), 1100);
    StepTimes(200);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        for (std::size_t j = i + 1; j < balls.size(); ++j) {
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
    // Set as (3, 5) and read as (5, 3): the order of the layers does not matter.
    EXPECT_FALSE(World().LayersCollide(5, 3));
    StepTimes(100);
    // Resting on the ground would leave the centre at 0.5, so a value below -1 means it went
    // through.
    EXPECT_LT(body.Position().y, -1.0f);
}

/// A bone on layer 9 that a joint ties to `connected` (or none): one body of a skeleton.
Engine::RigidBody& Bone(Engine::Context& context, const glm::vec3& position, Engine::RigidBody* connected) {
    Engine::Node& node = context.CreateNode("bone");
    node.SetPosition(position);
    auto& collider = node.AddBehaviour<Engine::SphereCollider>();
    collider.SetRadius(0.3f);
    collider.SetLayer(9);
    Engine::RigidBody& body = node.AddBehaviour<Engine::RigidBody>();
    // A bone without a partner gets no joint, so it belongs to no skeleton but its own until one
    // is added.
    if (connected != nullptr) {
        node.AddBehaviour<Engine::BoneJoint>().SetConnectedBody(connected);
    }
    return body;
}

// One row of the table: the layer of the dropped ball, whether different skeletons on layer 9
// ignore each other, and where the ball should stop. The name becomes the test's suffix.
struct SkeletonCase {
    const char* name;
    int ballLayer;
    bool skeletonsApart;
    bool landsOnTheShelf;
};

class SkeletonLayerTest : public PhysicsTest, public ::testing::WithParamInterface<SkeletonCase> {};

TEST_P(SkeletonLayerTest, ABallDroppedOnAnotherSkeletonsBone) {
    const SkeletonCase& c = GetParam();
    Ground(0.0f);
    // The shelf: a kinematic bone on layer 9 with a limp one hanging from it, off to the side.
    Engine::Node& shelf = context.CreateNode("shelf");
    shelf.SetPosition({0, 1, 0});
    auto& board = shelf.AddBehaviour<Engine::BoxCollider>();
    board.SetSize({2, 0.2f, 2});
    board.SetLayer(9);
    Engine::RigidBody& shelfBody = shelf.AddBehaviour<Engine::RigidBody>();
    shelfBody.SetKinematic(true);
    // Makes the shelf part of a skeleton, because a joint ties the two bodies. At x = 3 it is
    // clear of the board, which ends at x = 1, and of the falling ball.
    Bone(context, {3, 1, 0}, &shelfBody);
    World().SetSkeletonsCollide(9, !c.skeletonsApart);
    EXPECT_EQ(World().SkeletonsCollide(9), !c.skeletonsApart);

    Engine::RigidBody& ball = Ball({0, 3, 0}, 0.3f);
    ball.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(c.ballLayer);
    StepTimes(150);
    // The board's top is at 1 + 0.1 = 1.1, so a ball of radius 0.3 rests at 1.4 on it, or at 0.3
    // on the ground below.
    EXPECT_NEAR(ball.Position().y, c.landsOnTheShelf ? 1.4f : 0.3f, 0.03f);
}

// The switch covers only pairs within layer 9: in the last row skeletons are apart, yet a ball on
// layer 4 still lands. Names have to be unique and made of letters, digits or underscores, since
// they form the test names.
INSTANTIATE_TEST_SUITE_P(
    PhysicsTest, SkeletonLayerTest,
    ::testing::Values(SkeletonCase{"BonePassesThroughWhereSkeletonsAreApart", 9, true, false},
                      SkeletonCase{"BoneLandsWhereSkeletonsMeet", 9, false, true},
                      SkeletonCase{"BodyOnAnotherLayerLands", 4, true, true}),
    [](const ::testing::TestParamInfo<SkeletonCase>& param) { return std::string(param.param.name); });

// A skeleton is the set of bodies linked through joints, even indirectly: left and right have no
// joint between them, only one each to the root.
TEST_F(PhysicsTest, BonesOfOneSkeletonStillMeetWhereSkeletonsAreApart) {
    World().SetSkeletonsCollide(9, false);
    Engine::Node& root = context.CreateNode("root");
    root.SetPosition({0, 1, 0});
    root.AddBehaviour<Engine::SphereCollider>().SetLayer(9);
    Engine::RigidBody& rootBody = root.AddBehaviour<Engine::RigidBody>();
    rootBody.SetKinematic(true);
    // Two bones of the root's skeleton that overlap each other, and a stranger overlapping both.
    Engine::RigidBody& left = Bone(context, {-0.1f, 3, 0}, &rootBody);
    Engine::RigidBody& right = Bone(context, {0.1f, 3, 0}, &rootBody);
    Engine::RigidBody& stranger = Bone(context, {0, 3.1f, 0}, nullptr);
    for (Engine::RigidBody* body : {&left, &right, &stranger}) {
        body->SetUseGravity(false);
    }
    StepOnce();
    EXPECT_EQ(World().PairCount(), 1);  // the two bones; the root is far below, the stranger apart
    World().SetSkeletonsCollide(9, true);
    StepOnce();
    // Left with right, and the stranger with each of them; the root stays out of reach.
    EXPECT_EQ(World().PairCount(), 3);

    // A joint made once the bodies are simulated makes the stranger one of the skeleton too.
    World().SetSkeletonsCollide(9, false);
    StepOnce();
    EXPECT_EQ(World().PairCount(), 1);
    stranger.GetNode().AddBehaviour<Engine::BoneJoint>().SetConnectedBody(&rootBody);
    StepOnce();
    EXPECT_EQ(World().PairCount(), 3);
}

TEST_F(PhysicsTest, FrozenRotationAxesGetNoTurnAndAngularDragSlowsTheRest) {
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetConstraints(Engine::BodyConstraints::FreezeRotationX | Engine::BodyConstraints::FreezeRotationZ);
    body.SetAngularDrag(10.0f);
    body.SetAngularVelocity({4, 2, 4});
    EXPECT_TRUE(Near(body.AngularVelocity(), {0, 2, 0}));
    StepOnce();
    // Drag divides the speed by 1 + 0.02 * 10 = 1.2, so 2 becomes about 1.667; with a positive
    // drag this form cannot reverse the spin, however large the drag is.
    EXPECT_TRUE(Near(body.AngularVelocity(), {0, 2.0f / (1.0f + kStep * 10.0f), 0}, 1e-5f));
}

TEST_F(PhysicsTest, ScalingANodeOrItsParentRescalesItsShapes) {
    Engine::Node& ground = Ground();  // a box 1 high with its top at 0
    StepOnce();
    ASSERT_TRUE(World().LineCast({0, 10, 0}, {0, -10, 0}).has_value());
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 0.0f, 1e-4f);

    ground.SetLocalScale({1, 10, 1});  // centre at -0.5, now 10 high: top at 4.5
    StepOnce();
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 4.5f, 1e-4f);

    Engine::Node& holder = context.CreateNode("holder");
    // The holder is still at the origin with scale 1, so attaching changes nothing; only the next
    // line squeezes the ground.
    ground.SetParent(&holder, true);
    holder.SetLocalScale({1, 0.1f, 1});  // the parent squeezes it back to 1 high around y -0.05
    StepOnce();
    EXPECT_NEAR(World().LineCast({0, 10, 0}, {0, -10, 0})->point.y, 0.45f, 1e-4f);
}

// A node is driven by one body at a time, here the one added first; the later one waits and does
// not move the node.
TEST_F(PhysicsTest, ASecondBodyOnANodeTakesOverWhenTheFirstGoes) {
    Engine::RigidBody& first = Ball({0, 5, 0});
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

// No step runs between the changes and the casts: hiding, showing, disabling and destroying must
// each act on the world at once.
TEST_F(PhysicsTest, HiddenAndDestroyedCollidersLeaveTheWorld) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.AddBehaviour<Engine::BoxCollider>();
    EXPECT_TRUE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.Hide();
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.Show();
    EXPECT_TRUE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    wall.GetBehaviour<Engine::BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    // Enabled again so that the miss below is due to Destroy and not to the disabled collider.
    wall.GetBehaviour<Engine::BoxCollider>()->SetEnabled(true);
    wall.Destroy();
    EXPECT_FALSE(World().LineCast({0, 0, -5}, {0, 0, 5}).has_value());
    EXPECT_EQ(World().SimulatedObjectCount(), 0);
}

TEST_F(PhysicsTest, JointHoldsAHangingBoneAtItsAnchor) {
    Engine::Node& upper = context.CreateNode("upper");
    upper.SetPosition({0, 5, 0});
    upper.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    Engine::RigidBody& upperBody = upper.AddBehaviour<Engine::RigidBody>();
    upperBody.SetKinematic(true);

    Engine::Node& lower = context.CreateNode("lower", &upper);
    // World y is 5 - 1 = 4, which puts the anchor, 0.5 up in the bone's own space, at 4.5.
    lower.SetLocalPosition({0, -1, 0});
    lower.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    lower.AddBehaviour<Engine::RigidBody>();
    auto& joint = lower.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(&upperBody);
    joint.SetAnchor({0, 0.5f, 0});
    joint.SetAxis({0, 1, 0});

    StepTimes(100);
    // The anchor (half a unit above the lower bone's origin) stays at 4.5 under the upper bone.
    const glm::vec3 anchor = glm::vec3(lower.WorldMatrix() * glm::vec4(0, 0.5f, 0, 1));
    EXPECT_TRUE(Near(anchor, {0, 4.5f, 0}, 0.02f));

    // Without the joint the bone falls.
    joint.Destroy();
    // One second of free fall covers about 5, so the bone drops far below 3 although its node is
    // still a child of the held one.
    StepTimes(50);
    EXPECT_LT(lower.Position().y, 3.0f);
}

/// A limb held out level from its joint, which is its node's origin (as the characters' bones are
/// made), its colliders all on one side of the joint.
struct Limb {
    const char* name;
    std::vector<glm::vec3> colliders;  // centres of spheres of radius 0.1 in the limb's frame
};

class HangingLimbTest : public PhysicsTest, public ::testing::WithParamInterface<Limb> {};

TEST_P(HangingLimbTest, TurnsAboutTheMiddleOfItsCollidersAndHangsFromItsJoint) {
    Engine::Node& shoulder = context.CreateNode("shoulder");
    shoulder.SetPosition({0, 5, 0});
    shoulder.AddBehaviour<Engine::SphereCollider>().SetRadius(0.1f);
    Engine::RigidBody& shoulderBody = shoulder.AddBehaviour<Engine::RigidBody>();
    shoulderBody.SetKinematic(true);

    Engine::Node& limb = context.CreateNode("limb", &shoulder);
    limb.SetLocalPosition({0.2f, 0, 0});
    for (const glm::vec3& centre : GetParam().colliders) {
        auto& sphere = limb.AddBehaviour<Engine::SphereCollider>();
        sphere.SetRadius(0.1f);
        sphere.SetCenter(centre);
    }
    limb.AddBehaviour<Engine::RigidBody>().SetAngularDrag(2.0f);
    auto& joint = limb.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(&shoulderBody);
    joint.SetAxis({1, 0, 0});
    joint.SetSwingLimit(120.0f);

    StepTimes(250);
    // The node stays at the joint; the limb's own x axis, along which its colliders lie, points down.
    EXPECT_TRUE(Near(limb.Position(), {0.2f, 5, 0}, 0.02f));
    const glm::vec3 along = limb.Rotation() * glm::vec3(1, 0, 0);
    EXPECT_LT(along.y, -0.8f);
}

INSTANTIATE_TEST_SUITE_P(Limbs, HangingLimbTest,
                         ::testing::Values(Limb{"OneCollider", {{0.4f, 0, 0}}},
                                           Limb{"TwoColliders", {{0.2f, 0, 0}, {0.6f, 0, 0}}}),
                         [](const ::testing::TestParamInfo<Limb>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PhysicsTest, ABodyAtRestSleepsAndWakesWhenSomethingLandsOnIt) {
    Ground();
    Engine::RigidBody& resting = Ball({0, 0.5f, 0});
    StepTimes(20);
    EXPECT_EQ(World().AwakeBodyCount(), 1);
    StepTimes(150);  // two seconds at rest, and a little
    EXPECT_EQ(World().AwakeBodyCount(), 0);
    EXPECT_TRUE(resting.IsSleeping());
    const std::uint64_t placed = resting.GetNode().PlacementVersion();
    StepTimes(10);
    EXPECT_EQ(resting.GetNode().PlacementVersion(), placed);  // a sleeping body writes nothing back

    // The offset of 0.3 makes the hit push sideways. The balls touch when their centres are 1
    // apart, with the falling one near y = 1.45, after about 28 steps, so 40 steps are enough.
    Engine::RigidBody& falling = Ball({0.3f, 3, 0});
    StepTimes(40);
    EXPECT_GT(glm::length(resting.Position() - glm::vec3(0, 0.5f, 0)), 0.01f);  // knocked aside
    EXPECT_GT(falling.Position().y, 0.4f);  // landed on it or beside it, not through it
    EXPECT_GE(World().AwakeBodyCount(), 1);
}

/// What code may do to a sleeping ball; each must wake it.
struct Wake {
    const char* name;
    std::function<void(Engine::RigidBody& ball, Engine::Node& ground)> act;
};

class SleepingBodyTest : public PhysicsTest, public ::testing::WithParamInterface<Wake> {};

TEST_P(SleepingBodyTest, WakesWhenCodeMovesItOrWhatItLiesOn) {
    Engine::Node& ground = Ground();
    Engine::RigidBody& ball = Ball({0, 0.5f, 0});
    // Four seconds, long enough to fall asleep; the ASSERT keeps a ball that is still awake from
    // passing as woken.
    StepTimes(200);
    ASSERT_EQ(World().AwakeBodyCount(), 0);
    const glm::vec3 before = ball.Position();
    GetParam().act(ball, ground);
    StepTimes(2);
    // The ground has no RigidBody and is not counted, so 1 means the ball.
    EXPECT_EQ(World().AwakeBodyCount(), 1);
    StepTimes(20);
    EXPECT_GT(glm::length(ball.Position() - before), 0.05f);
}

// Three entries act on the ball itself. The last two touch only the ground, and the ball has to
// notice that its support is gone.
INSTANTIATE_TEST_SUITE_P(
    Wakes, SleepingBodyTest,
    ::testing::Values(Wake{"NodeMoved",
                           [](Engine::RigidBody& ball, Engine::Node&) {
                               ball.GetNode().SetPosition({0, 2, 0});
                           }},
                      Wake{"MovePosition",
                           [](Engine::RigidBody& ball, Engine::Node&) {
                               ball.MovePosition({0, 2, 0});
                           }},
                      Wake{"VelocitySet",
                           [](Engine::RigidBody& ball, Engine::Node&) {
                               ball.SetVelocity({1, 0, 0});
                           }},
                      Wake{"GroundMovedAway",
                           [](Engine::RigidBody&, Engine::Node& ground) {
                               ground.SetPosition({0, -3, 0});
                           }},
                      Wake{"GroundHidden", [](Engine::RigidBody&, Engine::Node& ground) { ground.Hide(); }}),
    [](const ::testing::TestParamInfo<Wake>& param) { return std::string(param.param.name); });

/// Something beside a sleeping bone (their bounds overlapping, their shapes apart) leaves the world:
/// it is hidden, or, a kinematic bone, it goes limp, as a delivered body does on the pile.
struct Neighbour {
    const char* name;
    int layer;
    bool kinematic;     // a kinematic bone, else static scenery
    bool hidden;        // else it goes limp
    bool wakesTheBone;  // only what could have touched the bone
};

class SleepingNeighbourTest : public PhysicsTest, public ::testing::WithParamInterface<Neighbour> {};

TEST_P(SleepingNeighbourTest, WhatLeavesTheWorldWakesOnlyWhatItCouldTouch) {
    const Neighbour& c = GetParam();
    Ground();
    World().SetSkeletonsCollide(9, false);
    World().SetLayersCollide(4, 9, false);
    Engine::RigidBody& bone = Ball({0, 0.5f, 0});
    bone.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(9);
    Engine::Node& other = context.CreateNode("other");
    other.SetPosition({0.6f, 0.5f, 0.6f});
    auto& shape = other.AddBehaviour<Engine::SphereCollider>();
    shape.SetRadius(0.3f);
    shape.SetLayer(c.layer);
    Engine::RigidBody* otherBody = nullptr;
    if (c.kinematic) {
        otherBody = &other.AddBehaviour<Engine::RigidBody>();
        otherBody->SetKinematic(true);
    }
    StepTimes(200);
    ASSERT_TRUE(bone.IsSleeping());
    if (c.hidden) {
        other.Hide();
    } else {
        otherBody->SetKinematic(false);
    }
    StepTimes(2);
    EXPECT_EQ(bone.IsSleeping(), !c.wakesTheBone);
    EXPECT_EQ(World().AwakeBodyCount(), (c.wakesTheBone ? 1 : 0) + (c.hidden ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, SleepingNeighbourTest,
    ::testing::Values(Neighbour{"BoneOfAnotherSkeletonGoesLimp", 9, true, false, false},
                      Neighbour{"BoneOfAnotherSkeletonIsHidden", 9, true, true, false},
                      Neighbour{"BodyOfALayerItPassesThroughIsHidden", 4, true, true, false},
                      Neighbour{"SceneryItMeetsIsHidden", 0, false, true, true}),
    [](const ::testing::TestParamInfo<Neighbour>& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, ASleepingBodyTurnedByCodeWakesAndTakesTheTurn) {
    Ground();
    Engine::RigidBody& ball = Ball({0, 0.5f, 0});
    StepTimes(200);
    ASSERT_EQ(World().AwakeBodyCount(), 0);
    const glm::quat turn = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    // A turn about the vertical leaves the centre and the contact point where they are, so waking
    // has to depend on the rotation too.
    ball.MoveRotation(turn);
    StepOnce();
    EXPECT_GT(std::abs(glm::dot(ball.Rotation(), turn)), 1.0f - 1e-5f);
    EXPECT_EQ(World().AwakeBodyCount(), 1);
}

TEST_F(PhysicsTest, AKinematicBodyMovedIntoASleepingOneWakesAndPushesIt) {
    Ground();
    Engine::RigidBody& ball = Ball({0, 0.5f, 0});
    Engine::Node& pusher = context.CreateNode("pusher");
    pusher.SetPosition({-3, 0.5f, 0});
    pusher.AddBehaviour<Engine::BoxCollider>();
    pusher.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
    StepTimes(200);
    ASSERT_EQ(World().AwakeBodyCount(), 0);
    for (int i = 0; i < 60; ++i) {
        // Moves 0.05 per step, 3 units in all, so the pusher's centre ends at x = 0, where the
        // ball was sleeping.
        pusher.SetPosition(pusher.Position() + glm::vec3(0.05f, 0, 0));
        StepOnce();
    }
    EXPECT_GT(ball.Position().x, 0.3f);
}

/// A body whose bounds stood still for a while (asleep, the step leaves them as they were; the
/// broadphase files them with what stands still), then moved by code.
struct StoodStill {
    const char* name;
    bool kinematic;
    int stillSteps;
    bool asleep;  // when it is moved
};

class StoodStillTest : public PhysicsTest, public ::testing::WithParamInterface<StoodStill> {};

TEST_P(StoodStillTest, AMoveByCodeGivesItNewBoundsThatCastsAndBodiesFind) {
    const StoodStill& c = GetParam();
    Ground();
    constexpr int kLayer = 4;
    // A ball far off that could touch the body, so that a kinematic one is simulated every step.
    Ball({-20, 0.5f, 0});
    Engine::Node& node = context.CreateNode("body");
    node.SetPosition({0, 0.5f, 0});
    node.AddBehaviour<Engine::BoxCollider>().SetLayer(kLayer);
    Engine::RigidBody& body = node.AddBehaviour<Engine::RigidBody>();
    body.SetKinematic(c.kinematic);
    StepOnce();
    node.SetPosition({0, 0.5f, 0.01f});  // awake: a kinematic body that moved stays awake two seconds
    StepTimes(c.stillSteps);
    ASSERT_EQ(body.IsSleeping(), c.asleep);

    const auto found = [&](float x) {
        auto hit = World().LineCast({x, 3, 0}, {x, -0.2f, 0}, Engine::LayerBit(kLayer));
        return hit.has_value() && hit->node.Get() == &node;
    };
    node.SetPosition({5, 0.5f, 0});
    EXPECT_TRUE(found(5.0f)) << "before a step";
    EXPECT_FALSE(found(0.0f)) << "before a step";
    StepOnce();
    EXPECT_TRUE(found(5.0f)) << "after a step";
    EXPECT_FALSE(found(0.0f)) << "after a step";

    // A ball dropped where it went lands on it.
    Engine::RigidBody& dropped = Ball({5, 2.5f, 0}, 0.25f);
    StepTimes(60);
    EXPECT_GT(dropped.Position().y, 1.1f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, StoodStillTest,
                         ::testing::Values(StoodStill{"SleepingBody", false, 200, true},
                                           StoodStill{"SleepingKinematicBody", true, 200, true},
                                           StoodStill{"AwakeKinematicBody", true, 30, false}),
                         [](const ::testing::TestParamInfo<StoodStill>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PhysicsTest, JointsBetweenKinematicBonesStayOutOfTheSolver) {
    Engine::Node& upper = context.CreateNode("upper");
    upper.SetPosition({0, 5, 0});
    upper.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    Engine::RigidBody& upperBody = upper.AddBehaviour<Engine::RigidBody>();
    upperBody.SetKinematic(true);
    Engine::Node& lower = context.CreateNode("lower", &upper);
    lower.SetLocalPosition({0, -1, 0});
    lower.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    Engine::RigidBody& lowerBody = lower.AddBehaviour<Engine::RigidBody>();
    lowerBody.SetKinematic(true);
    auto& joint = lower.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(&upperBody);
    joint.SetAnchor({0, 0.5f, 0});

    StepTimes(3);
    // With both ends kinematic there is nothing the joint could move, so it is left out until one
    // end goes limp.
    EXPECT_EQ(World().SolvedJointCount(), 0);
    upper.SetPosition({2, 5, 0});  // the frames were fixed when both were first simulated
    StepTimes(3);
    lowerBody.SetKinematic(false);  // the lower bone goes limp: the joint holds it
    StepTimes(100);
    EXPECT_EQ(World().SolvedJointCount(), 1);
    // The lower node followed its parent to (2, 4, 0) while kinematic, so the anchor to be held is
    // 0.5 above that.
    const glm::vec3 anchor = glm::vec3(lower.WorldMatrix() * glm::vec4(0, 0.5f, 0, 1));
    EXPECT_TRUE(Near(anchor, {2, 4.5f, 0}, 0.02f));
    lowerBody.SetKinematic(true);
    StepOnce();
    EXPECT_EQ(World().SolvedJointCount(), 0);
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
    EXPECT_EQ(World().PairCount(), 0);
    bones[0]->SetKinematic(false);
    // Without gravity it stays among the others, so the three overlaps are still there when
    // counted.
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
            // Each ball starts 0.3 to the side of the one below, so they knock each other about
            // rather than stack, which makes small differences grow.
            node.SetPosition({0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), 0});
            node.AddBehaviour<Engine::SphereCollider>();
            balls.push_back(&node.AddBehaviour<Engine::RigidBody>());
        }
        for (int i = 0; i < 120; ++i) {
            // A frame of 1/60 second is shorter than a step, so some frames simulate none; how the
            // remainder is carried is part of what must repeat.
            local.Step(1.0f / 60.0f);
        }
        std::vector<glm::vec3> positions;
        for (auto* ball : balls) {
            positions.push_back(ball->Position());
        }
        return positions;
    };
    EXPECT_EQ(run(), run());
}

// Line casts against real colliders.

class LineCastTest : public PhysicsTest {
protected:
    // Three shapes in a row along +z, each on its own layer: the box spans z from 4 to 6, the
    // sphere 9 to 11, and the capsule sits at 15. The box is created first, which a later test
    // relies on to find it among the roots.
    void SetUp() override {
        Engine::Node& box = context.CreateNode("box");
        box.SetPosition({0, 0, 5});
        box.AddBehaviour<Engine::BoxCollider>().SetSize({2, 2, 2});
        box.GetBehaviour<Engine::BoxCollider>()->SetLayer(1);

        Engine::Node& sphere = context.CreateNode("sphere");
        sphere.SetPosition({0, 0, 10});
        sphere.AddBehaviour<Engine::SphereCollider>().SetRadius(1.0f);
        sphere.GetBehaviour<Engine::SphereCollider>()->SetLayer(2);

        Engine::Node& capsule = context.CreateNode("capsule");
        capsule.SetPosition({0, 0, 15});
        capsule.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.5f);
        capsule.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
        capsule.GetBehaviour<Engine::CapsuleCollider>()->SetLayer(3);
    }

    std::string FirstHit(Engine::LayerMask mask, glm::vec3 from = {0, 0, 0}, glm::vec3 to = {0, 0, 20}) {
        auto hit = World().LineCast(from, to, mask);
        return hit ? hit->node->Name() : "nothing";
    }
};

TEST_F(LineCastTest, ReturnsTheNearestColliderOnTheMaskedLayers) {
    struct Case {
        Engine::LayerMask mask;
        const char* expected;
    };
    // The mask decides before distance does: without layer 1 the nearer box is passed over and the
    // sphere is met. Nothing sits on layer 0, and an empty mask matches no collider.
    const Case cases[] = {
        {Engine::kAllLayers, "box"},
        {Engine::LayerBit(2) | Engine::LayerBit(3), "sphere"},
        {Engine::LayerBit(3), "capsule"},
        {Engine::LayerBit(0), "nothing"},
        {0, "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstHit(c.mask), c.expected) << "mask " << c.mask;
    }
}

TEST_F(LineCastTest, ReportsPointNormalAndDistanceOfTheHit) {
    auto hit = World().LineCast({0, 0, 0}, {0, 0, 20});
    ASSERT_TRUE(hit.has_value());
    // The face nearest the start is at z = 5 - 1 = 4 and its normal points back along the cast.
    // Distance is in world units, not a fraction of the segment's length of 20.
    EXPECT_TRUE(Near(hit->point, {0, 0, 4}, 1e-3f));
    EXPECT_TRUE(Near(hit->normal, {0, 0, -1}, 1e-3f));
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
}

TEST_F(LineCastTest, CastingTheOtherWayFindsTheOtherEndFirst) {
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 20}, {0, 0, 0}), "capsule");
}

TEST_F(LineCastTest, MissesWhatIsBesideOrBeyondTheSegment) {
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {3, 0, 0}, {3, 0, 20}), "nothing");
    // The box begins at z = 4, so a segment ending at 3.5 stops short. The next one has no length
    // and reports a miss.
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 0}, {0, 0, 3.5f}), "nothing");
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 0}, {0, 0, 0}), "nothing");
}

TEST_F(LineCastTest, SeesANodeMovedByCodeBeforeAnyStep) {
    Engine::Node* box = context.Roots()[0];
    // z = 30 is past the segment's end at 20; no step follows, so the cast itself has to use the
    // node's new place.
    box->SetPosition({0, 0, 30});
    EXPECT_EQ(FirstHit(Engine::kAllLayers), "sphere");
}

// A cast places only what lies on its layers; whatever else moved keeps its old place for the
// moment and is placed by the next cast that looks at it, or by the step.
TEST_F(LineCastTest, ANodeMovedOffTheCastLayersIsPlacedWhenACastOrTheStepLooksAtIt) {
    Engine::Node* box = context.Roots()[0];
    Engine::Node* capsule = context.Roots()[2];
    capsule->SetPosition({0, 0, 3});
    box->SetPosition({0, 0, 30});
    EXPECT_EQ(FirstHit(Engine::LayerBit(1)), "nothing") << "the box is placed: it is on the cast's layer";
    EXPECT_EQ(FirstHit(Engine::LayerBit(3)), "capsule") << "the capsule is placed once a cast looks at it";
    EXPECT_NEAR(World().LineCast({0, 0, 0}, {0, 0, 20}, Engine::LayerBit(3))->distance, 2.5f, 1e-2f);

    capsule->SetPosition({0, 0, 1.5f});
    EXPECT_EQ(FirstHit(Engine::LayerBit(2)), "sphere");
    StepOnce();
    EXPECT_EQ(capsule->Position(), glm::vec3(0, 0, 1.5f)) << "the step placed the kinematic capsule";
    EXPECT_NEAR(World().LineCast({0, 0, 0}, {0, 0, 20})->distance, 1.0f, 1e-2f);  // the capsule's margin
}

TEST_F(LineCastTest, ChecksTheLayerOfEachColliderOfANode) {
    Engine::Node& mixed = context.CreateNode("mixed");
    mixed.SetPosition({0, 0, 2});
    mixed.AddBehaviour<Engine::BoxCollider>().SetLayer(7);
    auto& far = mixed.AddBehaviour<Engine::SphereCollider>();
    // The centre is local: z = 2 + 1 = 3 in the world, and with radius 0.2 the near side is at
    // 2.8.
    far.SetCenter({0, 0, 1});
    far.SetRadius(0.2f);
    far.SetLayer(8);
    // The box part (layer 7) is nearer; with only layer 8 the cast meets the sphere part.
    auto hit = World().LineCast({0, 0, 0}, {0, 0, 20}, Engine::LayerBit(8));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node->Name(), "mixed");
    EXPECT_NEAR(hit->distance, 2.8f, 1e-3f);
    EXPECT_EQ(FirstHit(Engine::LayerBit(7)), "mixed");
}

// A cast on some layers looks only at what lies on them, and keeps knowing which objects those are
// while colliders appear, go, are hidden or move to another layer between casts, without a step.
TEST_F(LineCastTest, KeepsUpWithWhatLiesOnItsLayersBetweenSteps) {
    const Engine::LayerMask boxLayer = Engine::LayerBit(1);
    const Engine::LayerMask otherLayer = Engine::LayerBit(5);
    EXPECT_EQ(FirstHit(boxLayer), "box");
    EXPECT_EQ(FirstHit(otherLayer), "nothing");

    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({0, 0, 2});
    auto& wallBox = wall.AddBehaviour<Engine::BoxCollider>();
    wallBox.SetLayer(1);
    EXPECT_EQ(FirstHit(boxLayer), "wall") << "a collider added on the layer";

    wall.Hide();
    EXPECT_EQ(FirstHit(boxLayer), "box") << "hidden";
    wall.Show();
    EXPECT_EQ(FirstHit(boxLayer), "wall") << "shown again";

    wallBox.SetLayer(5);
    EXPECT_EQ(FirstHit(boxLayer), "box") << "moved off the layer";
    EXPECT_EQ(FirstHit(otherLayer), "wall") << "moved onto the other layer";

    // Only the box is on its layer now, and the ray meets its bounds alone; one that starts
    // beside it and ends in it still finds it, one that stops short does not.
    EXPECT_EQ(FirstHit(boxLayer, {3, 0, 0}, {0, 0, 5}), "box");
    EXPECT_EQ(FirstHit(boxLayer, {3, 3, 0}, {0, 0, 5}), "box");
    EXPECT_EQ(FirstHit(boxLayer, {3, 0, 0}, {1.5f, 0, 2.5f}), "nothing");

    wall.Destroy();
    EXPECT_EQ(FirstHit(otherLayer), "nothing") << "destroyed";
    StepOnce();
    EXPECT_EQ(FirstHit(otherLayer), "nothing");
    EXPECT_EQ(FirstHit(boxLayer), "box");
}

// The objects on the cast's layers whose bounds the ray meets are all tested, the nearest hit wins
// whichever of them the world keeps first, and the hit is the same as when each is alone.
TEST_F(LineCastTest, FindsTheNearestOfSeveralOnItsLayersWithTheHitOfThatOneAlone) {
    auto alone = World().LineCast({0.3f, 0.2f, 0}, {0, 0, 20}, Engine::LayerBit(1));
    ASSERT_TRUE(alone.has_value());
    for (const glm::vec3 place : {glm::vec3(0, 0, 8), glm::vec3(0, 0, 12), glm::vec3(0.2f, 0.1f, 18)}) {
        Engine::Node& crate = context.CreateNode("crate");
        crate.SetPosition(place);
        crate.AddBehaviour<Engine::BoxCollider>().SetLayer(1);
    }
    auto among = World().LineCast({0.3f, 0.2f, 0}, {0, 0, 20}, Engine::LayerBit(1));
    ASSERT_TRUE(among.has_value());
    EXPECT_EQ(among->node->Name(), "box");
    EXPECT_EQ(among->point, alone->point);
    EXPECT_EQ(among->normal, alone->normal);
    EXPECT_EQ(among->distance, alone->distance);
    EXPECT_EQ(FirstHit(Engine::LayerBit(1), {0, 0, 20}, {0, 0, 0}), "crate") << "the far end's crate";
}

TEST_F(LineCastTest, FindsDynamicBodiesWhereTheLastStepLeftThem) {
    Engine::RigidBody& ball = Ball({0, 10, 7.5f}, 0.5f);
    ball.SetUseGravity(false);
    // The drop is 500 * 0.02 = 10, from y = 10 to 0. At z = 7.5 the ball spans 7 to 8, between the
    // box and the sphere, so it touches neither.
    ball.SetVelocity({0, -500, 0});  // reaches the line within one step
    ball.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(4);
    StepOnce();
    EXPECT_NEAR(ball.Position().y, 0.0f, 1e-3f);
    EXPECT_EQ(FirstHit(Engine::LayerBit(4)), "ball");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
