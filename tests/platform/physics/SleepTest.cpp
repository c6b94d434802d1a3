#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/physics/PhysicsScene.h"

// Bodies that come to rest sleep, and wake when something touches them or code moves them.

namespace PhysicsTests {
namespace {
namespace THEGAME_FILE_ID {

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
    StepTimes(200);
    ASSERT_EQ(World().AwakeBodyCount(), 0);
    const glm::vec3 before = ball.Position();
    GetParam().act(ball, ground);
    StepTimes(2);
    EXPECT_EQ(World().AwakeBodyCount(), 1);
    StepTimes(20);
    EXPECT_GT(glm::length(ball.Position() - before), 0.05f);
}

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

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace PhysicsTests
