/*
 * Checks what a handle says about its object through creation, destruction and reuse of the slot.
 * Destroying makes handles read as absent at once, while the memory goes only when the frame ends
 * with a step.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/ui/Joystick.h"

namespace {
namespace THEGAME_FILE_ID {

// The destructor reports through the flag, which lets a test tell the freeing of memory from the
// call to Destroy.
struct Probe : Engine::Behaviour {
    explicit Probe(bool* freed) : freed(freed) {}
    ~Probe() override { *freed = true; }
    bool* freed;
};

TEST(ObjectHandle, DefaultHandleIsAbsent) {
    Engine::NodeRef none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Get(), nullptr);
}

TEST(ObjectHandle, DestroyedNodeReadsAbsentAtOnceAndIsFreedAtEndOfFrame) {
    Engine::Context context;
    bool freed = false;
    Engine::Node& node = context.CreateNode("n");
    node.AddBehaviour<Probe>(&freed);
    Engine::NodeRef handle = node.Handle();
    Engine::Ref<Probe> probe(node.GetBehaviour<Probe>());

    context.Destroy(node);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(freed) << "memory must survive until the end of the frame";

    context.Step(1.0f / 60);
    EXPECT_TRUE(freed);
}

TEST(ObjectHandle, ReusedSlotDoesNotReviveOldHandle) {
    Engine::Context context;
    Engine::NodeRef old = context.CreateNode("old").Handle();
    context.Destroy(*old.Get());
    context.Step(1.0f / 60);
    Engine::Node& fresh = context.CreateNode("fresh");
    // The old node was the first in this context and held slot 0. The new one sits in the same
    // slot, so a handle must compare more than the index to stay absent.
    EXPECT_EQ(fresh.SlotIndex(), 0u) << "the freed slot is reused";
    EXPECT_FALSE(old);
    EXPECT_EQ(Engine::NodeRef(&fresh).Get(), &fresh);
}

TEST(ObjectHandle, RefCastChecksTheDynamicType) {
    Engine::Context context;
    bool freed = false;
    Engine::Node& node = context.CreateNode("n");
    Engine::Ref<Engine::Behaviour> base(&node.AddBehaviour<Probe>(&freed));
    EXPECT_TRUE(Engine::RefCast<Probe>(base));
    EXPECT_FALSE(Engine::RefCast<Engine::Joystick>(base));
}

TEST(ObjectHandleDeathTest, FollowingAnAbsentHandleWithArrowStopsTheProgramAndSaysWhy) {
    // This style runs the test program anew for each death check; the process that dies is a
    // child, so the second check still runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine::Context context;
    Engine::Node& node = context.CreateNode("n");
    Engine::NodeRef handle = node.Handle();
    EXPECT_EQ(handle->Name(), "n");
    context.Destroy(node);
    EXPECT_DEATH((void)handle->Name(), "a handle to an object that is gone");
    EXPECT_DEATH((void)Engine::NodeRef()->Name(), "a handle to an object that is gone");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
