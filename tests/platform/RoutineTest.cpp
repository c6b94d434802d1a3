/*
 * Pins down when routines run within a frame by comparing a log of events with the exact order
 * expected. Step entries carry the frame number, so "r.step1@1" means the second step ran in frame
 * 1. A routine runs up to its first wait inside the start call; after that, each Step ticks the
 * behaviours, resumes the routines that are due, and last resumes those waiting for the end of the
 * frame. Guards in the routine bodies show when a body is torn down, whether it finished or was
 * stopped.
 */
#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <string>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::Recorder;

/// Runs on destruction of its scope: stands for the clean-up a routine must do even when cut short.
struct Guard {
    // Must outlive the routine that holds the guard, since the destructor writes to it.
    Recorder* recorder;
    std::string name;
    ~Guard() { recorder->Add(name + ".guard"); }
};

// Its routines take names by value because a coroutine copies its parameters into its own frame. A
// reference to a caller's temporary would dangle after the first wait. They also use the host
// itself after waiting, so they must not outlive it.
struct Host : Engine::Behaviour {
    explicit Host(Recorder& r) : recorder(r) {}

    // The frame is read when the entry is written, not when the routine starts. It is 0 until the
    // first Step.
    std::string At() const { return "@" + std::to_string(GetContext().Time().frame); }
    void OnFrame(float) override { recorder.Add("frame" + At()); }

    // Waits once per count, so the last entry comes in the resume after the last step. A count of
    // 2 started at frame 0 gives step0@0, step1@1 and done@2; a count of 0 finishes without
    // waiting.
    Engine::Routine Frames(std::string name, int count) {
        // A local of the coroutine body, so it is destroyed on a normal end and also when a
        // waiting routine is stopped.
        Guard guard{&recorder, name};
        for (int i = 0; i < count; ++i) {
            recorder.Add(name + ".step" + std::to_string(i) + At());
            co_await Engine::NextFrame();
        }
        recorder.Add(name + ".done" + At());
    }

    Engine::Routine Seconds(std::string name, double seconds) {
        recorder.Add(name + ".begin" + At());
        co_await Engine::WaitSeconds(seconds);
        recorder.Add(name + ".end" + At());
    }

    Engine::Routine EndOfFrame(std::string name) {
        // Brings the routine into the ordinary routine phase first, so the next wait shows the
        // move to the end of that same frame.
        co_await Engine::NextFrame();
        recorder.Add(name + ".next" + At());
        co_await Engine::EndOfFrame();
        recorder.Add(name + ".endOfFrame" + At());
    }

    Engine::Routine StopsItself(std::string name, bool all) {
        Guard guard{&recorder, name};
        // This wait lets StartRoutine return, so the test can store the handle in self before the
        // routine uses it to stop itself.
        co_await Engine::NextFrame();
        recorder.Add(name + ".before" + At());
        if (all) {
            StopAllRoutines();
        } else {
            // Returns to the running body rather than tearing it down. The body cannot be
            // destroyed while it executes, so the stop takes effect at the next co_await.
            self.Stop();
        }
        recorder.Add(name + ".stillRunsUntilItsWait" + At());
        co_await Engine::NextFrame();
        recorder.Add(name + ".never" + At());
    }

    Engine::Routine Parent(std::string name, int childFrames) {
        Guard guard{&recorder, name};
        recorder.Add(name + ".begin" + At());
        // The child is awaited as a temporary and handed over to this routine, which resumes when
        // the child has ended.
        co_await Frames(name + ".child", childFrames);
        recorder.Add(name + ".afterChild" + At());
        co_await Engine::NextFrame();
        recorder.Add(name + ".done" + At());
    }

    Engine::Routine Grandparent(std::string name) {
        Guard guard{&recorder, name};
        co_await Parent(name + ".parent", 3);
        recorder.Add(name + ".done" + At());
    }

    Engine::Routine FailsLater() {
        // Waits first so that the exception is thrown in a later resume, after StartRoutine has
        // returned, and not during the start.
        co_await Engine::NextFrame();
        throw std::runtime_error("the child failed");
    }

    Engine::Routine CatchesItsChild(std::string name) {
        try {
            co_await FailsLater();
        } catch (const std::runtime_error& error) {
            recorder.Add(name + ".caught " + error.what() + At());
        }
        // Placed after the handler because C++ does not allow co_await inside a catch block. It
        // shows that the parent can still wait normally after its child failed.
        co_await Engine::NextFrame();
        recorder.Add(name + ".goesOn" + At());
    }

    // Keeps the pointer across its wait, so the flag must live as long as the routine does.
    Engine::Routine Until(std::string name, const bool* flag) {
        recorder.Add(name + ".wait" + At());
        co_await Engine::WaitUntil([flag] { return *flag; });
        recorder.Add(name + ".go" + At());
    }

    Recorder& recorder;
    // Empty until a test assigns it; used by the routine that stops itself.
    Engine::RoutineHandle self;
};

class RoutineTest : public ::testing::Test {
protected:
    Recorder recorder;  // outlives the context, whose teardown still runs guards
    Engine::Context context;
    Host& host = context.CreateNode("host").AddBehaviour<Host>(recorder);
    static constexpr float kFrame = 0.1f;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrameAfterTheTicks) {
    host.StartRoutine(host.Frames("r", 2));
    // Recorded before any Step, which shows that the start call itself runs the first step.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"r.step0@0"}));
    context.Step(kFrame);
    context.Step(kFrame);
    context.Step(kFrame);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"r.step0@0", "frame@1", "r.step1@1", "frame@2",
                                                         "r.done@2", "r.guard", "frame@3"}));
}

TEST_F(RoutineTest, RoutineStartedDuringAFrameWaitsUntilTheNextFrame) {
    struct Starter : Engine::Behaviour {
        Host* host = nullptr;
        void OnFrame(float) override {
            // True in a single frame, so the routine is started once although this tick runs in
            // both steps.
            if (GetContext().Time().frame == 1) {
                host->StartRoutine(host->Frames("late", 1));
            }
        }
    };
    context.CreateNode("starter").AddBehaviour<Starter>().host = &host;
    context.Step(kFrame);
    context.Step(kFrame);
    // The routine phase of frame 1 still follows this start, yet it does not resume the new
    // routine; otherwise late.done@1 would appear.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"frame@1", "late.step0@1", "frame@2", "late.done@2", "late.guard"}));
}

TEST_F(RoutineTest, WaitInSecondsUsesGameTime) {
    // The delay lies between the frame times 0.2 and 0.3, so rounding in the summed float steps
    // cannot move the result to another frame.
    host.StartRoutine(host.Seconds("s", 0.25));
    for (int i = 0; i < 4; ++i) {
        context.Step(kFrame);
    }
    // Started at time 0: due at 0.25, first reached by frame 3 (time 0.3).
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"s.begin@0", "frame@1", "frame@2", "frame@3", "s.end@3", "frame@4"}));
}

TEST_F(RoutineTest, EndOfFrameResumesAfterEveryOtherRoutineOfTheFrame) {
    host.StartRoutine(host.EndOfFrame("e"));
    host.StartRoutine(host.Frames("f", 1));
    // Drops f.step0@0, written during the start, so that the list holds frame 1 alone.
    recorder.Clear();
    context.Step(kFrame);
    // The first routine was started earlier and resumes first, but its second wait puts it behind
    // f, which still runs in the ordinary phase.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"frame@1", "e.next@1", "f.done@1", "f.guard", "e.endOfFrame@1"}));
}

TEST_F(RoutineTest, StoppingOneRoutineLeavesTheOthersAndRunsItsGuards) {
    Engine::RoutineHandle a = host.StartRoutine(host.Frames("a", 5));
    host.StartRoutine(host.Frames("b", 1));
    EXPECT_TRUE(a.Running());
    a.Stop();
    EXPECT_FALSE(a.Running());
    context.Step(kFrame);
    // The a.guard entry stands before frame@1: stopping a waiting routine destroys its body at
    // once, not in the next step.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a.step0@0", "b.step0@0", "a.guard", "frame@1",
                                                         "b.done@1", "b.guard"}));
    a.Stop();  // stopping twice is harmless
}

TEST_F(RoutineTest, StopAllEndsEveryRoutineOfTheBehaviourWhereItWaits) {
    host.StartRoutine(host.Frames("a", 5));
    host.StartRoutine(host.Seconds("b", 10));
    host.StopAllRoutines();
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
    context.Step(kFrame);
    // The second routine holds no guard, so its end leaves no entry; the running count of 0 is
    // what proves it was stopped.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a.step0@0", "b.begin@0", "a.guard", "frame@1"}));
}

TEST_F(RoutineTest, RoutinesEndWithTheirBehavioursNode) {
    host.StartRoutine(host.Frames("a", 5));
    host.GetNode().Destroy();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a.step0@0", "a.guard"}));
    context.Step(kFrame);
    // Still 2 after a step: the host went with its node, so even its own tick entry is missing.
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(RoutineTest, StoppingTheRunningRoutineTakesEffectAtItsNextWait) {
    // The handle is stored after the start returns, while the routine is in its first wait.
    host.self = host.StartRoutine(host.StopsItself("one", false));
    // StopAllRoutines called from inside a routine follows the same rule: the body runs on to its
    // next wait, then its guard fires. The ".never" entry is reached by neither routine.
    host.StartRoutine(host.StopsItself("all", true));
    context.Step(kFrame);
    context.Step(kFrame);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "frame@1", "one.before@1", "one.stillRunsUntilItsWait@1", "one.guard",
                                   "all.before@1", "all.stillRunsUntilItsWait@1", "all.guard", "frame@2"}));
}

TEST_F(RoutineTest, AParentGoesOnInTheStepInWhichItsChildEnds) {
    // The child needs frames 0 to 2. In frame 2 its last entry, its guard and the parent's next
    // entry all fall in one step, so waiting for a child costs no extra frame.
    host.StartRoutine(host.Parent("p", 2));
    for (int i = 0; i < 4; ++i) {
        context.Step(kFrame);
    }
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"p.begin@0", "p.child.step0@0", "frame@1", "p.child.step1@1",
                                        "frame@2", "p.child.done@2", "p.child.guard", "p.afterChild@2",
                                        "frame@3", "p.done@3", "p.guard", "frame@4"}));
}

TEST_F(RoutineTest, AChildThatNeverWaitsEndsInsideItsParentsStep) {
    // With 0 frames the child ends during the start call, and the parent runs on to its own first
    // wait, all at frame 0.
    host.StartRoutine(host.Parent("p", 0));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"p.begin@0", "p.child.done@0", "p.child.guard", "p.afterChild@0"}));
}

TEST_F(RoutineTest, StoppingAParentStopsTheChildrenItWaitsForInnermostFirst) {
    Engine::RoutineHandle handle = host.StartRoutine(host.Grandparent("g"));
    // After one step the innermost routine is in its second wait, with two parents suspended above
    // it, so the stop has three bodies to take down.
    context.Step(kFrame);
    recorder.Clear();
    handle.Stop();
    EXPECT_FALSE(handle.Running());
    context.Step(kFrame);
    // Children go before their parents, as nested scopes would, so a parent's guard can still
    // count on what the parent owns.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"g.parent.child.guard", "g.parent.guard", "g.guard", "frame@2"}));
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ChildrenEndWithTheBehavioursNode) {
    host.StartRoutine(host.Grandparent("g"));
    recorder.Clear();
    host.GetNode().Destroy();
    // Destroying the node takes down the whole chain at once and in the same order as an explicit
    // stop.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"g.parent.child.guard", "g.parent.guard", "g.guard"}));
}

TEST_F(RoutineTest, WhatEndsAChildReachesItsParentWhereItWaits) {
    host.StartRoutine(host.CatchesItsChild("c"));
    context.Step(kFrame);
    context.Step(kFrame);
    // The exception surfaces at the parent's co_await in frame 1, the step in which the child
    // threw it, and the parent then lives on into frame 2.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"frame@1", "c.caught the child failed@1", "frame@2", "c.goesOn@2"}));
}

TEST_F(RoutineTest, WaitUntilAsksInTheRoutinePhaseOfEveryLaterFrame) {
    struct Setter : Engine::Behaviour {
        bool* flag = nullptr;
        // Ticks come before the routine phase, so the flag set in frame 3 is already seen by the
        // predicate in frame 3.
        void OnFrame(float) override { *flag = GetContext().Time().frame >= 3; }
    };
    bool flag = false;
    context.CreateNode("setter").AddBehaviour<Setter>().flag = &flag;
    host.StartRoutine(host.Until("u", &flag));
    for (int i = 0; i < 4; ++i) {
        context.Step(kFrame);
    }
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"u.wait@0", "frame@1", "frame@2", "frame@3", "u.go@3", "frame@4"}));
}

TEST_F(RoutineTest, WaitUntilGoesOnAtOnceWhenThePredicateHolds) {
    const bool flag = true;
    host.StartRoutine(host.Until("u", &flag));
    // The predicate is asked once before suspending. If it already holds, the routine does not
    // wait and ends inside the start call.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"u.wait@0", "u.go@0"}));
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
}

// Only the engine's awaiters (and a child routine handed over) can be awaited in a routine.
template <typename A>
concept AwaitableInARoutine = requires(Engine::Routine::promise_type& promise, A&& awaiter) {
    // Forwarding keeps the value category: a plain type is tested as a temporary, a reference type
    // as a named object.
    promise.await_transform(std::forward<A>(awaiter));
};
static_assert(AwaitableInARoutine<Engine::NextFrame>);
static_assert(AwaitableInARoutine<Engine::WaitSeconds>);
static_assert(AwaitableInARoutine<Engine::EndOfFrame>);
static_assert(AwaitableInARoutine<Engine::WaitUntil>);
static_assert(AwaitableInARoutine<Engine::Routine>);
// The standard awaiters are refused at compile time, because a routine suspended by one would give
// the scheduler nothing to say when it is due.
static_assert(!AwaitableInARoutine<std::suspend_always>);
static_assert(!AwaitableInARoutine<std::suspend_never>);
static_assert(!AwaitableInARoutine<Engine::Routine&>, "a child is handed over, never shared");

TEST_F(RoutineTest, StoppingAnEmptyHandleDoesNothing) {
    Engine::RoutineHandle none;
    // An empty handle has no routine behind it; stopping it must be harmless, so holders need not
    // check first.
    none.Stop();
    EXPECT_FALSE(none.Running());
}

TEST(RoutineOwnership, ABehaviourBeingDestroyedStartsNoRoutine) {
    struct Farewell : Engine::Behaviour {
        Recorder* recorder = nullptr;
        Engine::RoutineHandle handle;
        // Runs while the node is being destroyed, when a routine started here would have no living
        // behaviour to end it later.
        void OnDestroy() override { handle = StartRoutine(Wave(recorder)); }
        // Static and given the recorder directly, so the body itself does not depend on the
        // behaviour.
        static Engine::Routine Wave(Recorder* r) {
            r->Add("wave");
            co_await Engine::NextFrame();
            r->Add("wave again");
        }
    };
    Recorder recorder;
    Engine::Context context;
    auto& farewell = context.CreateNode("n").AddBehaviour<Farewell>();
    farewell.recorder = &recorder;
    farewell.GetNode().Destroy();
    EXPECT_FALSE(farewell.handle.Running());
    context.Step(0.1f);
    context.Step(0.1f);
    // Not even the entry before the first wait is written, so the refused routine's body never
    // began.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
