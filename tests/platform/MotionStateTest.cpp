/*
 * Sets parameters and triggers on an animator, steps the context and reads which motion state the
 * controller is in. Parameters take effect with a step, so each test sends first and then plays
 * frames. A table covers the state that each set of parameters leads to from a fresh start; the
 * other tests cover timing, restarts, the hold of the down state and a disabled controller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/MotionState.h"
#include "platform/core/Context.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Animator;
using Motion = Engine::MotionState::Motion;

class MotionStateTest : public ::testing::Test {
protected:
    /// Plays frames of 0.05 s; returns the state after them.
    Motion After(int frames) {
        // The frame length is fixed, so n frames are n times 0.05 s and the times in the tests can
        // be counted in frames.
        for (int i = 0; i < frames; ++i) {
            context.Step(0.05f);
        }
        return animator.Motion().Current();
    }

    Engine::Context context;
    Animator& animator = context.CreateNode("character").AddBehaviour<Animator>();
};

struct MotionCase {
    const char* name;
    std::function<void(Animator&)> send;
    Motion expected;
};

// Takes the parameter through the interface class, so the tests on MotionStateTest itself stay
// free of parameters.
class MotionStateFromParameters : public MotionStateTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MotionStateFromParameters, TheControllerEntersTheStateItsParametersName) {
    GetParam().send(animator);
    EXPECT_EQ(After(1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, MotionStateFromParameters,
    ::testing::Values(
        MotionCase{"Nothing", [](Animator&) {}, Motion::Idle},
        MotionCase{"Slow", [](Animator& a) { a.SetFloat("MovementAxisY", 0.1f); }, Motion::Idle},
        MotionCase{"Fast", [](Animator& a) { a.SetFloat("MovementAxisY", 4.0f); }, Motion::Run},
        MotionCase{"Attack", [](Animator& a) { a.SetTrigger("Attack"); }, Motion::Punch},
        MotionCase{"Damage", [](Animator& a) { a.SetTrigger("GetDamage"); }, Motion::Hit},
        MotionCase{"DamageOverAttack",
                   [](Animator& a) {
                       // Both triggers are waiting when the single step comes, and the hit is the
                       // state that shows.
                       a.SetTrigger("Attack");
                       a.SetTrigger("GetDamage");
                   },
                   Motion::Hit},
        MotionCase{"Dead", [](Animator& a) { a.SetTrigger("Dead"); }, Motion::Down},
        MotionCase{"Hook",
                   [](Animator& a) {
                       // With this flag set, the trigger that otherwise leads to Punch leads to
                       // Climb.
                       a.SetBool("Hook", true);
                       a.SetTrigger("Attack");
                   },
                   Motion::Climb},
        MotionCase{"Afraid", [](Animator& a) { a.SetBool("CivilAfraid", true); }, Motion::Afraid},
        MotionCase{"Happy", [](Animator& a) { a.SetTrigger("CivilHappy"); }, Motion::Cheer}),
    [](const ::testing::TestParamInfo<MotionCase>& param) { return std::string(param.param.name); });

TEST_F(MotionStateTest, AOneShotStateEndsInWhatTheParametersSayAfterItsTime) {
    // Gives the punch a state other than Idle to end in.
    animator.SetFloat("MovementAxisY", 3.0f);
    animator.SetTrigger("Attack");
    EXPECT_EQ(After(1), Motion::Punch);
    EXPECT_EQ(After(4), Motion::Punch);  // 0.25 s
    EXPECT_EQ(After(3), Motion::Run);    // past 0.35 s
    EXPECT_EQ(animator.Motion().Previous(), Motion::Punch);
    // Seconds() counts from the entry into the current state: 8 frames, 0.4 s in all, have passed,
    // but Run has only just begun.
    EXPECT_LT(animator.Motion().Seconds(), 0.11f);
}

TEST_F(MotionStateTest, AnotherAttackStartsThePunchAgain) {
    animator.SetTrigger("Attack");
    After(5);
    animator.SetTrigger("Attack");
    After(1);
    // The sixth frame takes the second trigger and starts the time at 0; without a restart it
    // would have gone on growing.
    EXPECT_FLOAT_EQ(animator.Motion().Seconds(), 0.0f);
    // Eleven frames, 0.55 s, have now passed, longer than one punch of 0.35 s lasts, so only the
    // restart can explain that the punch still runs.
    EXPECT_EQ(After(5), Motion::Punch);
}

TEST_F(MotionStateTest, DownHoldsThroughHitsUntilRevive) {
    animator.SetTrigger("Dead");
    After(1);
    animator.SetTrigger("GetDamage");
    animator.SetFloat("MovementAxisY", 3.0f);
    // Twenty frames are 1 s, well past the length of a punch, and neither the hit nor the speed
    // ends the state.
    EXPECT_EQ(After(20), Motion::Down);
    animator.SetTrigger("Revive");
    // The speed set while down still holds, so reviving leads straight to Run; the earlier hit
    // does not come up afterwards.
    EXPECT_EQ(After(1), Motion::Run);
}

TEST_F(MotionStateTest, AnOffControllerHoldsItsStateAndCarriesOnOnceOn) {
    animator.SetFloat("MovementAxisY", 3.0f);
    After(1);
    animator.SetEnabled(false);
    animator.SetTrigger("Dead");
    // The trigger is set but not acted on while the controller is off.
    EXPECT_EQ(After(5), Motion::Run);
    // Revived while off: both triggers wait, and the revive wins.
    animator.SetTrigger("Revive");
    animator.SetEnabled(true);
    EXPECT_EQ(After(1), Motion::Run);
}

TEST_F(MotionStateTest, CarryingAndSpeedFollowTheirParameters) {
    animator.SetBool("IsStacked", true);
    animator.SetFloat("MovementAxisY", 2.5f);
    After(1);
    EXPECT_TRUE(animator.Motion().Carrying());
    EXPECT_FLOAT_EQ(animator.Motion().Speed(), 2.5f);
    // The clock already counts the frame that enters Run, whereas Seconds() reads 0 in the frame
    // that starts a punch.
    EXPECT_FLOAT_EQ(animator.Motion().Clock(), 0.05f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
