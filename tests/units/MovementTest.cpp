#include <cmath>
#include <glm/gtc/epsilon.hpp>

#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Joystick.h"
#include "units/Control.h"
#include "units/Movement.h"
#include "units/UnitAnimation.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Control;
using TheGame::Components::Movement;
using TheGame::Components::UnitAnimation;
using UnitTests::kFrame;
using UnitTests::Make;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

bool SameRotation(const glm::quat& a, const glm::quat& b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

const glm::quat kFacingX = glm::quatLookAtLH(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
const glm::quat kFacingZ = glm::quat(1, 0, 0, 0);

/// A hero driven by a joystick: Movement, Control and UnitAnimation on a capsule standing at
/// `start`.
class MovementTest : public UnitTests::UnitScene {
protected:
    Engine::Node& ui = context.CreateNode("ui");
    Engine::Joystick& stick = ui.AddBehaviour<Engine::Joystick>();
    Engine::Animator* animator = nullptr;
    std::shared_ptr<Movement> movement = Make<Movement>();
    std::shared_ptr<Control> control = Make<Control>(&stick);
    Engine::Node* hero = nullptr;

    void SpawnHero(const glm::vec3& start = {0, 1, 0}, int speedLevel = 0) {
        Progress().currentUpgradeSpeed.SetValue(speedLevel);
        Engine::Node& body = context.CreateNode("body");
        animator = &body.AddBehaviour<Engine::Animator>();
        auto& view = MakeUnit("hero", start, {movement, control, Make<UnitAnimation>(animator)});
        hero = &view.GetNode();
        hero->AddBehaviour<Engine::CapsuleCollider>().SetCenter({0, 1.05f, 0});
    }

    Engine::RigidBody& Body() { return *movement->Body().Get(); }
};

TEST_F(MovementTest, OnInitAddsABodyThatSlidesFlatAndTurnsOnlyAboutUp) {
    SpawnHero();
    Frame();
    ASSERT_TRUE(movement->Body().Alive());
    EXPECT_EQ(&movement->Body()->GetNode(), hero);
    EXPECT_EQ(Body().AngularDrag(), 100.0f);
    EXPECT_EQ(Body().Constraints(), Engine::BodyConstraints::FreezePositionY |
                                        Engine::BodyConstraints::FreezeRotationX |
                                        Engine::BodyConstraints::FreezeRotationZ);
    EXPECT_EQ(movement->CurrentSpeed(), 100.0f);
}

TEST_F(MovementTest, StickUpMovesAlongWorldZBySpeedTimesStepPerSecond) {
    SpawnHero();
    stick.SetAxes(0, 1);
    Frame();
    // Velocity = (0, 0, 1) x (100 x 0.02) = 2 units a second, so 0.04 in the step.
    EXPECT_TRUE(Near(Body().Velocity(), {0, 0, 2}));
    EXPECT_TRUE(Near(hero->Position(), {0, 1, 0.04f}));
    // CurrentPosition is the body's place before the step applied the velocity.
    EXPECT_TRUE(Near(movement->CurrentPosition(), {0, 1, 0}));
    Frame();
    EXPECT_TRUE(Near(movement->CurrentPosition(), {0, 1, 0.04f}));
    EXPECT_TRUE(Near(hero->Position(), {0, 1, 0.08f}));
}

TEST_F(MovementTest, BuyingSpeedChangesTheVeryNextFixedStep) {
    SpawnHero();
    stick.SetAxes(1, 0);
    Frame();
    EXPECT_TRUE(Near(Body().Velocity(), {2, 0, 0}));
    Progress().currentUpgradeSpeed.SetValue(1);
    EXPECT_EQ(movement->CurrentSpeed(), 150.0f);
    const float before = hero->Position().x;
    Frame();
    EXPECT_TRUE(Near(Body().Velocity(), {3, 0, 0}));
    EXPECT_NEAR(hero->Position().x - before, 3.0f * kFrame, 1e-5f);
}

TEST_F(MovementTest, HeightStaysFrozenWhateverMovesTheBody) {
    SpawnHero({0, 1, 0});
    stick.SetAxes(1, 1);
    Frame(30);  // gravity pulls all along
    EXPECT_EQ(hero->Position().y, 1.0f);
    movement->MoveDirection({0, 5, 0}, kFrame);
    EXPECT_EQ(Body().Velocity().y, 0.0f);
    Frame();
    EXPECT_EQ(hero->Position().y, 1.0f);
}

TEST_F(MovementTest, FirstTurnSnapsToTheStickAndLaterTurnsBlend) {
    SpawnHero({0, 0, 0}, 2);  // speed 5: each fixed step blends only 5 x 0.02 = 10 % of the way
    EXPECT_EQ(movement->CurrentRotation(), glm::quat(0, 0, 0, 0));
    stick.SetAxes(1, 0);
    Frame();
    EXPECT_TRUE(SameRotation(movement->CurrentRotation(), kFacingX));
    EXPECT_TRUE(SameRotation(hero->Rotation(), kFacingX));  // the body took it in the same step

    stick.SetAxes(0, 1);
    Frame();
    EXPECT_FALSE(SameRotation(movement->CurrentRotation(), kFacingZ));
    EXPECT_FALSE(SameRotation(movement->CurrentRotation(), kFacingX));
    Frame(200);
    EXPECT_TRUE(SameRotation(hero->Rotation(), kFacingZ));
}

TEST_F(MovementTest, BarelyDeflectedStickMovesWithoutTurning) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(0.05f, 0.05f);  // length about 0.07, below 0.1
    Frame(5);
    EXPECT_GT(hero->Position().x, 0.0f);
    EXPECT_TRUE(Near(Body().Velocity(), {0.1f, 0, 0.1f}));
    EXPECT_EQ(movement->CurrentRotation(), glm::quat(0, 0, 0, 0));
    EXPECT_EQ(hero->Rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(MovementTest, ReleasedStickStopsTheUnitAndKeepsItsFacing) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(1, 0);
    Frame(3);
    stick.SetAxes(0, 0);
    Frame();
    EXPECT_EQ(control->Direction(), glm::vec3(0.0f));
    EXPECT_TRUE(Near(Body().Velocity(), {0, 0, 0}));
    const glm::vec3 stopped = hero->Position();
    Frame(3);
    EXPECT_TRUE(Near(hero->Position(), stopped));
    EXPECT_TRUE(SameRotation(hero->Rotation(), kFacingX));
}

TEST_F(MovementTest, BlockedPositionLetsTheBodySlideOnAndStillTurnsTowardTheLastStick) {
    SpawnHero({0, 0, 0}, 2);
    stick.SetAxes(0, 1);
    Frame();
    control->BlockPosition.Take();
    stick.SetAxes(1, 0);  // no longer read
    const glm::vec3 lastKnown = movement->CurrentPosition();
    Frame(10);
    EXPECT_EQ(control->Direction(), glm::vec3(0, 0, 1));
    EXPECT_TRUE(Near(Body().Velocity(), {0, 0, 0.1f}));
    EXPECT_GT(hero->Position().z, 0.02f);
    EXPECT_EQ(movement->CurrentPosition(), lastKnown);
    EXPECT_TRUE(SameRotation(movement->CurrentRotation(), kFacingZ));

    movement->StopNow();
    EXPECT_TRUE(Near(Body().Velocity(), {0, 0, 0}));
    control->BlockPosition.Give();
    Frame();
    EXPECT_TRUE(Near(Body().Velocity(), {0.1f, 0, 0}));
}

TEST_F(MovementTest, BlockedRotationKeepsTheFacing) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(1, 0);
    Frame();
    control->BlockRotation.Take();
    stick.SetAxes(0, 1);
    Frame(5);
    EXPECT_TRUE(SameRotation(hero->Rotation(), kFacingX));
    EXPECT_TRUE(Near(Body().Velocity(), {0, 0, 2}));
}

TEST_F(MovementTest, SetPositionTakesEffectAtTheNextStepButCurrentPositionAtOnce) {
    SpawnHero({0, 0, 0});
    Frame();
    control->BlockPosition.Take();
    movement->SetPosition({7, 0, -3});
    EXPECT_EQ(movement->CurrentPosition(), glm::vec3(7, 0, -3));
    EXPECT_EQ(hero->Position(), glm::vec3(0, 0, 0));
    Frame();
    EXPECT_TRUE(Near(hero->Position(), {7, 0, -3}));
}

// The boss's knock-back moves the hero a step at a time with SetPosition: a wall on the way stops
// him at its face, where a revive's Teleport goes through it and changes his height too.
TEST_F(MovementTest, SetPositionStopsAtAWallWhereTeleportGoesThrough) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({2, 1, 0});
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 4});
    SpawnHero({0, 0, 0});
    Frame();
    control->BlockPosition.Take();
    movement->SetPosition({5, 0, 0});
    EXPECT_EQ(movement->CurrentPosition(), glm::vec3(5, 0, 0));
    Frame();
    // The capsule (radius 0.5) ends just short of the face at x = 1.5.
    EXPECT_NEAR(hero->Position().x, 1.0f, 0.02f);
    EXPECT_LE(hero->Position().x, 1.0f);
    movement->ReapplyPosition();
    EXPECT_EQ(movement->CurrentPosition(), hero->Position());
    movement->SetPosition({5, 0, 0});  // pressing on against the wall
    Frame(3);
    EXPECT_NEAR(hero->Position().x, 1.0f, 0.02f);
    movement->Teleport({5, 3, 0});
    Frame();
    EXPECT_TRUE(Near(hero->Position(), {5, 3, 0}));
}

TEST_F(MovementTest, SetPositionSlidesAlongTheGroundAtItsHeightAndAwayFromAWallItTouches) {
    Engine::Node& ground = context.CreateNode("ground");
    ground.SetPosition({0, -0.5f, 0});
    ground.AddBehaviour<Engine::BoxCollider>().SetSize({80, 1, 80});
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({-1, 1, 0});  // its face at x = -0.5, the capsule's side touching it
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 4});
    SpawnHero({0, 0, 0});
    hero->GetBehaviour<Engine::CapsuleCollider>()->SetCenter({0, 0.99f, 0});  // a little in the ground
    Frame();
    movement->SetPosition({3, 2, 1});
    Frame();
    EXPECT_TRUE(Near(hero->Position(), {3, 0, 1}, 1e-4f)) << "the height stays; ground and wall let it go";
}

TEST_F(MovementTest, ReapplyPositionReadsANodeMovedByCode) {
    SpawnHero({0, 0, 0});
    Frame();
    control->BlockPosition.Take();
    hero->SetPosition({0, 12, 4});  // the hook climb moves the node itself
    EXPECT_EQ(movement->CurrentPosition(), glm::vec3(0, 0, 0));
    movement->ReapplyPosition();
    EXPECT_EQ(movement->CurrentPosition(), glm::vec3(0, 12, 4));
    Frame();
    EXPECT_TRUE(Near(hero->Position(), {0, 12, 4}));  // the body came along
}

TEST_F(MovementTest, EveryFrameFeedsTheBodysSpeedToTheAnimation) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(0.6f, 0.8f);  // length 1: 2 units a second
    Frame();
    const auto x = animator->RequestsFor("MovementAxisX");
    const auto y = animator->RequestsFor("MovementAxisY");
    ASSERT_EQ(x.size(), 1u);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(x[0].floatValue, 0.0f);
    EXPECT_NEAR(y[0].floatValue, 2.0f, 1e-4f);
    Frame(2);
    EXPECT_EQ(animator->RequestsFor("MovementAxisY").size(), 3u);
}

TEST_F(MovementTest, ObstaclesStopTheUnit) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({2, 1, 0});
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 4});
    SpawnHero({0, 0, 0});
    stick.SetAxes(1, 0);
    Frame(120);  // 2 units a second for 2.4 seconds would reach x = 4.8
    // The capsule (radius 0.5) stops at the wall's face at x = 1.5.
    EXPECT_NEAR(hero->Position().x, 1.0f, 0.05f);
}

/// A hero standing on a ground box whose top is at y = 0, his capsule sunk `depth` into it.
class GroundOverlapTest : public MovementTest, public ::testing::WithParamInterface<float> {
protected:
    void SpawnOnGround(float depth) {
        Engine::Node& ground = context.CreateNode("ground");
        ground.SetPosition({0, -0.5f, 0});
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({80, 1, 80});
        SpawnHero({0, 0, 0});
        // The capsule (radius 0.5, height 2) reaches from center - 1 to center + 1.
        hero->GetBehaviour<Engine::CapsuleCollider>()->SetCenter({0, 1.0f - depth, 0});
    }
};

TEST_P(GroundOverlapTest, AUnitOnTheGroundMovesAtFullSpeedWhateverItsOverlap) {
    SpawnOnGround(GetParam());
    stick.SetAxes(1, 0);
    Frame(50);  // one second: 2 units at full stick
    EXPECT_NEAR(hero->Position().x, 2.0f, 0.01f);
    EXPECT_EQ(hero->Position().y, 0.0f);
    EXPECT_NEAR(hero->Position().z, 0.0f, 1e-4f);
    EXPECT_TRUE(Near(Body().Velocity(), {2, 0, 0}, 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(Depths, GroundOverlapTest,
                         ::testing::Values(-0.01f, 0.0f, 0.003f, 0.005f, 0.01f, 0.02f, 0.039f, 0.041f,
                                           0.08f));

TEST_F(MovementTest, ADiagonalStickIsFullSpeedNotMore) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(1, 1);
    Frame();
    EXPECT_NEAR(glm::length(Body().Velocity()), 2.0f, 1e-4f);
    EXPECT_TRUE(Near(Body().Velocity(), {std::sqrt(2.0f), 0, std::sqrt(2.0f)}));
}

TEST_F(MovementTest, SlidingAlongAWallKeepsTheFacingTheStickSet) {
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({2, 1, 0});
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 40});
    SpawnHero({0, 0, 0});
    stick.SetAxes(0.8f, 0.6f);  // into the wall and along it
    const glm::quat facing = glm::quatLookAtLH(glm::vec3(0.8f, 0, 0.6f), glm::vec3(0, 1, 0));
    for (int frame = 0; frame < 120; ++frame) {
        Frame();
        ASSERT_TRUE(SameRotation(hero->Rotation(), movement->CurrentRotation())) << "frame " << frame;
        ASSERT_TRUE(SameRotation(hero->Rotation(), facing)) << "frame " << frame;
    }
    EXPECT_NEAR(hero->Position().x, 1.0f, 0.05f);  // against the wall
    EXPECT_GT(hero->Position().z, 1.0f);           // and slid along it
}

TEST_F(MovementTest, WithoutMovementControlDoesNothing) {
    auto lone = Make<Control>(&stick);
    MakeUnit("lone", {0, 0, 0}, {lone});
    stick.SetAxes(1, 1);
    Frame(3);
    EXPECT_EQ(lone->Direction(), glm::vec3(0.0f));
}

TEST_F(MovementTest, AUnitWhoseViewIsGoneIsSkippedSafely) {
    SpawnHero({0, 0, 0});
    stick.SetAxes(1, 0);
    Frame();
    hero->Destroy();
    Frame(3);  // the model keeps ticking; its body is gone
    EXPECT_FALSE(movement->Body().Alive());
    movement->SetPosition({1, 1, 1});
    movement->ReapplyPosition();
    EXPECT_EQ(movement->CurrentPosition(), glm::vec3(1, 1, 1));
}

// The view goes while its node stays, and so does the controller, with the model and its
// components: the speed link must end with Movement rather than wait for the node (under the
// sanitizer, a link left behind is a use-after-free at the next purchase).
TEST_F(MovementTest, TheSpeedLinkEndsWithMovementWhileTheNodeStays) {
    SpawnHero();
    Frame();
    std::weak_ptr<Movement> gone = movement;
    movement.reset();
    control.reset();
    hero->GetBehaviour<TheGame::Objects::UnitView>()->Destroy();
    controllers.Destroy();
    Frame();
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(hero->Handle().Alive());
    Progress().currentUpgradeSpeed.SetValue(1);
    EXPECT_EQ(Progress().currentUpgradeSpeed.Value(), 1);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
