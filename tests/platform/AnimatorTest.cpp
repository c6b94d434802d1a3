/*
 * Drives an animator through its setters and checks the values it holds, the triggers waiting for
 * the next evaluation and the log of requests it keeps. Each setter call changes the controller's
 * state and is also counted, told to the context's watcher and, if the context allows, stored. The
 * number stored is set on the AnimatorWatch service of the context, not on the animator, so one
 * setting and one watcher serve the animators made in that context. Triggers last until a context
 * step evaluates the controller, so the tests mix setter calls with steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Context.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Animator;

class AnimatorTest : public ::testing::Test {
protected:
    // Must be declared before the animator, whose initialiser creates a node in this context.
    Engine::Context context;
    Animator& animator = context.CreateNode("character").AddBehaviour<Animator>();

    // A context keeps no requests by default, so the fixture asks for the full number before a
    // test body sends anything.
    AnimatorTest() { context.Service<Engine::AnimatorWatch>().SetKeptRequests(Animator::kKeptRequests); }
};

TEST(AnimatorKeeping, AGameKeepsNoRequestsUnlessItsContextAsks) {
    // A plain context instead of the fixture's, because the fixture has already switched keeping
    // on.
    Engine::Context context;
    Animator& animator = context.CreateNode("character").AddBehaviour<Animator>();
    animator.SetFloat("MovementAxisY", 1.0f);
    EXPECT_TRUE(animator.Requests().empty());
    EXPECT_EQ(animator.RequestCount(), 1u);
    context.Service<Engine::AnimatorWatch>().SetKeptRequests(Animator::kKeptRequests);
    animator.SetFloat("MovementAxisY", 2.0f);
    ASSERT_EQ(animator.Requests().size(), 1u);
    // The setting takes hold for an animator that already exists, but the request sent before it
    // (1.0) is not brought back.
    EXPECT_EQ(animator.Requests().front().floatValue, 2.0f);
}

TEST_F(AnimatorTest, KeepsTheValuesItIsSent) {
    // A parameter built ahead of time and a plain name must lead to the same value: it is set
    // through one and read through the other.
    const Engine::AnimatorParameter speed("MovementAxisY");
    animator.SetFloat(speed, 3.5f);
    animator.SetBool("IsBot", true);
    EXPECT_EQ(animator.GetFloat("MovementAxisY"), 3.5f);
    EXPECT_TRUE(animator.GetBool("IsBot"));
    EXPECT_EQ(animator.GetFloat("Unknown"), 0.0f);
    EXPECT_FALSE(animator.GetBool("MovementAxisY"));  // a float is not a bool
    EXPECT_EQ(speed.Id(), Engine::AnimatorParameter::Hash("MovementAxisY"));
}

TEST_F(AnimatorTest, ATriggerLastsUntilTheNextEvaluationWhileOn) {
    animator.SetTrigger("Attack");
    animator.SetTrigger("Attack");
    EXPECT_TRUE(animator.IsTriggerSet("Attack"));
    // Both requests are recorded although the trigger is just on or off, and a single evaluation
    // clears it.
    EXPECT_EQ(animator.RequestsFor("Attack").size(), 2u);
    context.Step(0.02f);
    EXPECT_FALSE(animator.IsTriggerSet("Attack"));

    animator.SetEnabled(false);
    animator.SetTrigger("Dead");
    context.Step(0.02f);
    EXPECT_TRUE(animator.IsTriggerSet("Dead"));  // an off controller evaluates nothing
    // With the controller off, a step does not clear the trigger, so it takes an explicit reset.
    animator.ResetTrigger("Dead");
    EXPECT_FALSE(animator.IsTriggerSet("Dead"));
}

TEST_F(AnimatorTest, RecordsEveryRequestWithTheFrameAndWhetherItWasOn) {
    context.Step(0.02f);
    animator.SetFloat("MovementAxisX", 0.0f);
    animator.SetEnabled(false);
    animator.SetBool("Hook", true);
    ASSERT_EQ(animator.Requests().size(), 2u);
    const Animator::Request& first = animator.Requests()[0];
    EXPECT_EQ(first.kind, Animator::RequestKind::Float);
    // Frames count from 0 before the first step, so a request sent after one step carries frame 1.
    EXPECT_EQ(first.frame, 1u);
    EXPECT_TRUE(first.controllerOn);
    // The request made while the controller was off is still recorded, marked as such.
    EXPECT_FALSE(animator.Requests()[1].controllerOn);
}

TEST_F(AnimatorTest, KeepsTheLatestRequestsAndCountsThemAll) {
    // Ten more than the log can hold, so the ten oldest must fall out.
    const int sent = static_cast<int>(Animator::kKeptRequests) + 10;
    for (int i = 0; i < sent; ++i) {
        animator.SetFloat("MovementAxisY", static_cast<float>(i));
    }
    EXPECT_EQ(animator.RequestCount(), static_cast<std::uint64_t>(sent));
    ASSERT_EQ(animator.Requests().size(), Animator::kKeptRequests);
    // Values 0 to 9 were dropped, which leaves 10 at the front and the last one sent at the back.
    EXPECT_EQ(animator.Requests().front().floatValue, 10.0f);
    EXPECT_EQ(animator.Requests().back().floatValue, static_cast<float>(sent - 1));
}

TEST_F(AnimatorTest, KeepsNoRequestsWhenItsContextSaysSoButStillCountsAndTellsThem) {
    int heard = 0;
    auto& watch = context.Service<Engine::AnimatorWatch>();
    watch.SetWatcher([&heard](const Animator&, const Animator::Request&) { ++heard; });
    // Zero stops the storing only: the count and the watcher below still see both requests.
    watch.SetKeptRequests(0);
    animator.SetFloat("MovementAxisY", 1.0f);
    animator.SetTrigger("Attack");
    EXPECT_TRUE(animator.Requests().empty());
    EXPECT_EQ(animator.RequestCount(), 2u);
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(animator.IsTriggerSet("Attack"));  // the controller itself is unchanged

    watch.SetKeptRequests(3);
    for (int i = 0; i < 5; ++i) {
        animator.SetFloat("MovementAxisY", static_cast<float>(i));
    }
    ASSERT_EQ(animator.Requests().size(), 3u);
    // Of the values 0 to 4 the last three stay, so the oldest kept is 2.
    EXPECT_EQ(animator.Requests().front().floatValue, 2.0f);
}

TEST_F(AnimatorTest, ARecordedRequestOutlivesItsAnimator) {
    Engine::Node& node = context.CreateNode("brief");
    // The name is put together at run time, so its characters live in a temporary string that is
    // gone after this statement. A request that merely pointed at them would not survive.
    node.AddBehaviour<Animator>().SetBool(std::string("Only") + "Here", true);
    // A copy of the requests, held past the end of the animator that recorded them.
    const std::vector<Animator::Request> kept = node.GetBehaviour<Animator>()->RequestsFor("OnlyHere");
    node.Destroy();
    context.Step(0.02f);  // the animator's memory is freed
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "OnlyHere");
}

TEST_F(AnimatorTest, TheContextsWatcherHearsEveryAnimator) {
    std::vector<std::string> heard;
    context.Service<Engine::AnimatorWatch>().SetWatcher(
        [&heard](const Animator& who, const Animator::Request& request) {
            heard.push_back(who.GetNode().Name() + ":" + request.name);
        });
    // Made after the watcher was set, and heard all the same, because the watcher belongs to the
    // context.
    Animator& other = context.CreateNode("other").AddBehaviour<Animator>();
    animator.SetTrigger("Attack");
    other.SetBool("IsCivil", true);
    EXPECT_EQ(heard, (std::vector<std::string>{"character:Attack", "other:IsCivil"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
