#include <gtest/gtest.h>

#include "platform/physics/PhysicsScene.h"

// A body sent to a goal slides there and stops at the first thing in its way.

namespace PhysicsTests {
namespace {
namespace THEGAME_FILE_ID {

TEST_F(PhysicsTest, SlideToStopsAtTheFirstThingInTheWayAndKeepsTheVelocity) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({3, 0, 0});  // its face at x = 2.5
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 4});
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    StepOnce();
    body.SetVelocity({0, 0, 1});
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
    World().SetLayersCollide(0, 4, false);
    Engine::RigidBody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    Engine::RigidBody& kinematic = Ball({0, 0, 2});
    kinematic.SetKinematic(true);
    Engine::Node& other = context.CreateNode("other");
    other.SetPosition({3, 0, 2});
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
    bone.AddBehaviour<Engine::SphereCollider>().SetRadius(0.2f);
    bone.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
    StepOnce();
    body.SlideTo({4, 0, 0});
    StepOnce();
    EXPECT_TRUE(Near(body.Position(), {4, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(bone.Position(), {4.3f, 0, 0}, 1e-4f)) << "it came along";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace PhysicsTests
