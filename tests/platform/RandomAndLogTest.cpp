/*
 * Checks the random generator, the log and the context's service table through their public calls.
 * The generator tests use fixed seeds, so a run gives the same result each time. The log and
 * context tests build their own context, and the last one nests two of them to show which is
 * current as each comes and goes.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"

namespace {
namespace THEGAME_FILE_ID {

TEST(Random, SameSeedGivesTheSameNumbers) {
    Engine::Random a(42);
    Engine::Random b(42);
    for (int i = 0; i < 100; ++i) {
        // Both generators are drawn from in the same order, so a call that consumed a different
        // number of raw values in one of them would shift all later comparisons.
        ASSERT_EQ(a.Range(-5, 17), b.Range(-5, 17));
        ASSERT_EQ(a.InsideUnitCircle(), b.InsideUnitCircle());
    }
}

TEST(Random, NumbersAreMadeFromTheStandardGeneratorsRawBits) {
    // The Mersenne Twister's output is fixed by the C++ standard (the 10000th value of the default
    // seed is 4123659995); our numbers are plain arithmetic on it, so they match on every platform.
    Engine::Random r(5489u);
    std::uint32_t bits = 0;
    for (int i = 0; i < 10000; ++i) {
        bits = r.NextBits();
    }
    EXPECT_EQ(bits, 4123659995u);

    Engine::Random first(5489u);  // first raw value of this seed: 3499211612
    // The expected value is 612: the raw number modulo the width of the range, added to the lower
    // bound of 0.
    EXPECT_EQ(first.Range(0, 1000), static_cast<int>(3499211612u % 1000u));
}

TEST(Random, RangeStaysWithinItsBoundsAndReachesBoth) {
    Engine::Random r(7);
    bool sawMin = false;
    bool sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        // The upper bound is exclusive: Range(3, 7) gives 3, 4, 5 or 6, which is why 6 counts as
        // the maximum below.
        ASSERT_LT(v, 7);
        sawMin |= v == 3;
        sawMax |= v == 6;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
    EXPECT_EQ(r.Range(4, 4), 4);
    // An empty or reversed range gives back its first argument instead of dividing by a width of
    // zero or less.
    EXPECT_EQ(r.Range(9, 2), 9);
}

TEST(Random, DiscPointsLieInsideTheUnitDisc) {
    Engine::Random r(3);
    for (int i = 0; i < 1000; ++i) {
        const glm::vec2 p = r.InsideUnitCircle();
        ASSERT_LT(p.x * p.x + p.y * p.y, 1.0f);
    }
}

TEST(Log, KeepsLinesWithTheirFrameAndTimeAndTellsTheListener) {
    Engine::Context context;
    std::vector<std::string> told;
    context.GetLog().SetListener([&](const Engine::Log::Line& line) { told.push_back(line.text); });
    // The step comes before the write so that the line is stamped with frame 1 and time 0.5, a
    // value a float holds exactly.
    context.Step(0.5f);
    context.GetLog().Write("St");
    ASSERT_EQ(context.GetLog().Lines().size(), 1u);
    EXPECT_EQ(context.GetLog().Lines()[0].frame, 1u);
    EXPECT_DOUBLE_EQ(context.GetLog().Lines()[0].time, 0.5);
    EXPECT_EQ(told, (std::vector<std::string>{"St"}));
}

TEST(Context, EachContextHasItsOwnServicesAndTheNewestIsCurrent) {
    struct Counter {
        int n = 0;
    };
    Engine::Context outer;
    outer.Service<Counter>().n = 3;
    {
        Engine::Context inner;
        EXPECT_EQ(&Engine::Context::Current(), &inner);
        // The inner context makes its own zeroed Counter, although the outer one already holds 3.
        EXPECT_EQ(inner.Service<Counter>().n, 0);
        EXPECT_EQ(inner.FindService<Counter>(), &inner.Service<Counter>());
    }
    EXPECT_EQ(&Engine::Context::Current(), &outer);
    EXPECT_EQ(outer.Service<Counter>().n, 3);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
