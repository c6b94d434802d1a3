/*
 * Drives Engine::TimedMove through a real context, frame by frame, and compares the calls it made
 * with a list of text events. A Mover routine writes its progress t and the frame number to the
 * recorder, Frames steps the context, and the cases pair a duration and a kind of step with the
 * events expected. The recorder is declared before the context and so outlives it, as the Mover
 * inside keeps a reference to it.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::TimedMoveStep;
using TestSupport::Recorder;

struct Mover : Engine::Behaviour {
    explicit Mover(Recorder& r) : recorder(r) {}

    // Gives a suffix such as "@3", so that the lists check the frame of an event as well as its
    // value.
    std::string At() const { return "@" + std::to_string(GetContext().Time().frame); }

    Engine::Routine Move(float duration, TimedMoveStep step) {
        return Engine::TimedMove(duration, step,
                                 [this](float t) { recorder.Add(fmt::format("t={}{}", t, At())); });
    }

    // Waits for the nested move to end, so the frame on "after" shows when control comes back to
    // the parent.
    Engine::Routine MoveThenGoOn(float duration, TimedMoveStep step) {
        co_await Move(duration, step);
        recorder.Add("after" + At());
    }

    Recorder& recorder;
};

// Frames of 0.25 s and fixed steps of 0.125 s: every sum is exact.
class TimedMoveTest : public ::testing::Test {
protected:
    Recorder recorder;
    Engine::Context context{Engine::EngineSettings{0.125f, 0.333f, 0}};
    Mover& mover = context.CreateNode("mover").AddBehaviour<Mover>(recorder);

    void Frames(int count, float frameTime = 0.25f) {
        for (int i = 0; i < count; ++i) {
            context.Step(frameTime);
        }
    }
};

struct MoveCase {
    const char* name;
    float duration;
    TimedMoveStep step;
    std::vector<std::string> heard;
};

class TimedMoveCaseTest : public TimedMoveTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TimedMoveCaseTest, InterpolatesWhileElapsedIsWithinTheDuration) {
    const MoveCase& c = GetParam();
    // The routine runs up to its first wait inside StartRoutine, which is why events can carry
    // frame 0.
    mover.StartRoutine(mover.MoveThenGoOn(c.duration, c.step));
    Frames(10);
    EXPECT_EQ(recorder.events, c.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TimedMoveCaseTest,
    ::testing::Values(
        MoveCase{"FrameTime",
                 1.0f,
                 TimedMoveStep::FrameTime(),
                 {"t=0@0", "t=0.25@1", "t=0.5@2", "t=0.75@3", "t=1@4", "after@5"}},
        MoveCase{"FixedStep",
                 0.5f,
                 TimedMoveStep::FixedStep(),
                 {"t=0@0", "t=0.25@1", "t=0.5@2", "t=0.75@3", "t=1@4", "after@5"}},
        MoveCase{"KeptStep", 1.0f, TimedMoveStep::Kept(0.5f), {"t=0@0", "t=0.5@1", "t=1@2", "after@3"}},
        // The last step overshoots the duration: no call past it, and none clamped down to 1.
        MoveCase{"DurationBetweenSteps",
                 0.6f,
                 TimedMoveStep::FrameTime(),
                 {"t=0@0", "t=0.41666666@1", "t=0.8333333@2", "after@3"}},
        MoveCase{"NoDuration", 0.0f, TimedMoveStep::FrameTime(), {"t=1@0", "after@1"}},
        MoveCase{"NegativeDuration", -1.0f, TimedMoveStep::FrameTime(), {"after@0"}}),
    [](const ::testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

// The long frame counts in full when the routine resumes in it: 0.25 + 0.5 = 0.75 at frame 2.
TEST_F(TimedMoveTest, TheFrameTimeStepIsThatOfTheFrameItResumesIn) {
    mover.StartRoutine(mover.Move(1.0f, TimedMoveStep::FrameTime()));
    Frames(1, 0.25f);
    Frames(1, 0.5f);
    Frames(2, 0.25f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"t=0@0", "t=0.25@1", "t=0.75@2", "t=1@3"}));
}

// Stopping the outer routine also ends the move it waits for, so neither a further t nor "after"
// is heard.
TEST_F(TimedMoveTest, StopsWithItsParent) {
    Engine::RoutineHandle handle = mover.StartRoutine(mover.MoveThenGoOn(1.0f, TimedMoveStep::FrameTime()));
    Frames(1);
    handle.Stop();
    Frames(3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"t=0@0", "t=0.25@1"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
