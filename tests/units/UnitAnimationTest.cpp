/*
 * Checks what a UnitAnimation passes on to its Animator: float, trigger and bool requests, and the
 * controller's on/off switch. The fixture puts the component into a unit, runs one frame so that
 * it is registered, and empties the request log. The tests then call the component directly, with
 * no further frame needed, and read the log and the animator's state.
 */
#include "platform/animation/Animator.h"
#include "units/UnitAnimation.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Animator;
using TheGame::Components::UnitAnimation;
using UnitTests::Make;

class UnitAnimationTest : public UnitTests::UnitScene {
protected:
    Engine::Node& body = context.CreateNode("body");
    Animator& animator = body.AddBehaviour<Animator>();
    // Takes the address of animator, which itself comes from body, so these three members have to
    // stay in this order.
    std::shared_ptr<UnitAnimation> animation = Make<UnitAnimation>(&animator);

    void SetUp() override {
        MakeUnit("unit", {0, 0, 0}, {animation});
        Frame();
        // Drops whatever the first frame asked for, so that the tests can count from
        // Requests()[0].
        animator.ClearRequests();
    }
};

TEST_F(UnitAnimationTest, MovementDirectionSetsTheTwoAxesAndIgnoresZ) {
    animation->SetMovementDirection({0, 5, 9});
    // The z of 9 leaves no request, while the x of 0 is still sent.
    ASSERT_EQ(animator.Requests().size(), 2u);
    EXPECT_EQ(animator.Requests()[0].name, "MovementAxisX");
    EXPECT_EQ(animator.Requests()[0].floatValue, 0.0f);
    EXPECT_EQ(animator.Requests()[1].name, "MovementAxisY");
    EXPECT_EQ(animator.Requests()[1].floatValue, 5.0f);
    EXPECT_EQ(animator.GetFloat("MovementAxisY"), 5.0f);
}

TEST_F(UnitAnimationTest, EveryTriggerAndBoolIsOneRequestInOrder) {
    animation->SetTrigger("Attack");
    animation->SetTrigger("Attack");
    animation->SetBool("IsStacked", true);
    // The repeated "Attack" is not merged: two triggers and one bool make three.
    ASSERT_EQ(animator.Requests().size(), 3u);
    EXPECT_EQ(animator.Requests()[0].kind, Animator::RequestKind::Trigger);
    EXPECT_EQ(animator.Requests()[1].kind, Animator::RequestKind::Trigger);
    EXPECT_EQ(animator.Requests()[2].kind, Animator::RequestKind::Bool);
    EXPECT_TRUE(animator.Requests()[2].boolValue);
    EXPECT_TRUE(animator.IsTriggerSet("Attack"));
    EXPECT_TRUE(animator.GetBool("IsStacked"));
}

TEST_F(UnitAnimationTest, DisableSwitchesTheControllerOffButParametersStillReachIt) {
    animation->Disable();
    EXPECT_FALSE(animator.IsOn());
    EXPECT_TRUE(animation->IsActive());
    animation->SetTrigger("GetDamage");
    animation->SetBool("Hook", true);
    ASSERT_EQ(animator.Requests().size(), 2u);
    // The request records the controller's state at the moment it was made, so it can tell that
    // the parameter arrived while the controller was off.
    EXPECT_FALSE(animator.Requests()[0].controllerOn);
    EXPECT_TRUE(animator.GetBool("Hook"));
    animation->Enable();
    EXPECT_TRUE(animator.IsOn());
    EXPECT_TRUE(animation->IsActive());
}

TEST_F(UnitAnimationTest, SwitchedThroughAComponentItStillSwitchesTheControllerAndKeepsItsFlag) {
    // A call through the base type has to end in the same behaviour as one on UnitAnimation
    // itself: the controller goes off, the component's own flag stays set.
    TheGame::Components::Component& component = *animation;
    component.Disable();
    EXPECT_FALSE(animator.IsOn());
    EXPECT_TRUE(animation->IsActive());
    component.Enable();
    EXPECT_TRUE(animator.IsOn());
}

TEST_F(UnitAnimationTest, WithoutAControllerCallsAreSkipped) {
    auto lone = Make<UnitAnimation>();
    MakeUnit("lone", {0, 0, 0}, {lone});
    Frame();
    // Nothing is asserted for the lone unit; these calls pass by returning normally without an
    // animator.
    lone->SetMovementDirection({1, 2, 3});
    lone->SetTrigger("Dead");
    lone->Disable();
    body.Destroy();
    animation->SetBool("IsBot", true);
    EXPECT_FALSE(animation->Controller().Alive());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
