/*
 * Evaluates keyframe curves at chosen times and compares them with values worked out by hand or by
 * a second formula. Between two keys the value follows a cubic Hermite segment, shaped by the out
 * tangent of the first key and the in tangent of the second; outside the keys the end values hold.
 * An infinite tangent on either side turns the segment into a step. The remaining tests cover how
 * a curve treats the keys it is given: their order, two at the same time, and the tangents of a
 * straight line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/animation/FloatCurve.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::FloatCurve;
using Engine::Keyframe;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct CurveCase {
    std::string name;
    // Each key is written as time, value, in tangent, out tangent.
    std::vector<Keyframe> keys;
    float time = 0.0f;
    float expected = 0.0f;
};

// Adds the time to the name, so a failure shows where on the curve it happened.
void PrintTo(const CurveCase& c, std::ostream* out) {
    *out << c.name << " at " << c.time;
}

// An arc that rises from 0 to 1 and falls back over one second: the shape of a body's flight.
const std::vector<Keyframe> kArc = {
    {0.0f, 0.0f, 0.0f, 4.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -4.0f, 0.0f}};
// Flat tangents: a smooth step from 0 to 1.
const std::vector<Keyframe> kSmoothStep = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};

// The arc at 0.25 is half way through a segment of length 0.5. The out tangent gives 0.125 · 0.5 ·
// 4 = 0.25 and the end value gives 0.5 · 1, together 0.75. In the segment of length 2, the
// tangents 1 and -1 each add 0.125 · 2 = 0.25, which makes 0.5.
std::vector<CurveCase> CurveCases() {
    return {
        {"NoKeysIsZero", {}, 0.7f, 0.0f},
        {"OneKeyHoldsItsValueBefore", {{1.0f, 3.0f, 5.0f, 5.0f}}, -5.0f, 3.0f},
        {"OneKeyHoldsItsValueAfter", {{1.0f, 3.0f, 5.0f, 5.0f}}, 10.0f, 3.0f},
        {"SmoothStepAtItsMiddle", kSmoothStep, 0.5f, 0.5f},
        {"SmoothStepAtAQuarter", kSmoothStep, 0.25f, 0.15625f},  // 3s² - 2s³
        {"ArcAtItsFirstQuarter", kArc, 0.25f, 0.75f},
        {"ArcAtItsTop", kArc, 0.5f, 1.0f},
        {"ArcAtItsLastQuarter", kArc, 0.75f, 0.75f},
        // A segment of length 2: each tangent counts twice what it would over a unit segment.
        {"TangentsScaleWithTheSegment", {{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, -1.0f, 0.0f}}, 1.0f, 0.5f},
        {"BeforeTheFirstKeyIsClampedNotExtrapolated", kArc, -1.0f, 0.0f},
        {"AfterTheLastKeyIsClampedNotExtrapolated",
         {{0.0f, 0.0f, 2.0f, 2.0f}, {1.0f, 2.0f, 2.0f, 2.0f}},
         3.0f,
         2.0f},
        {"ATimeThatIsNoNumberReadsTheFirstKey", kArc, std::nanf(""), 0.0f},
        {"AnInfiniteOutTangentHoldsTheFirstValue",
         {{0.0f, 1.0f, 0.0f, kInfinity}, {1.0f, 5.0f, 0.0f, 0.0f}},
         0.5f,
         1.0f},
        {"AnInfiniteInTangentHoldsTheFirstValue",
         {{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 5.0f, -kInfinity, 0.0f}},
         0.99f,
         1.0f},
        {"AStepReachesItsSecondValueAtItsKey",
         {{0.0f, 1.0f, 0.0f, kInfinity}, {1.0f, 5.0f, 0.0f, 0.0f}},
         1.0f,
         5.0f},
    };
}

class FloatCurveEvaluation : public testing::TestWithParam<CurveCase> {};

TEST_P(FloatCurveEvaluation, FollowsTheHermiteSplineAndClampsOutsideItsKeys) {
    const CurveCase& c = GetParam();
    // A result that is infinite or not a number fails this comparison, so it also guards the cases
    // with infinite tangents and a time that is no number.
    EXPECT_NEAR(FloatCurve(c.keys).Evaluate(c.time), c.expected, 1e-5f);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FloatCurveEvaluation, testing::ValuesIn(CurveCases()),
                         [](const testing::TestParamInfo<CurveCase>& param) { return param.param.name; });

// The same segment written as a cubic Bezier (control points a third of the scaled tangent away
// from each end): an independent form of the spline, compared all along a segment.
TEST(FloatCurve, MatchesTheBezierFormOfEachSegment) {
    // The segment is 1.5 long, neither starts at zero nor has unit length, so a forgotten offset
    // or scale would show. Its inner control points come to 2 - 3 · 1.5 / 3 = 0.5 and -1 - 6 · 1.5
    // / 3 = -4.
    const Keyframe k0{1.0f, 2.0f, 0.0f, -3.0f};
    const Keyframe k1{2.5f, -1.0f, 6.0f, 0.0f};
    const FloatCurve curve({k0, k1});
    const float d = k1.time - k0.time;
    const float p0 = k0.value;
    const float p1 = k0.value + k0.outTangent * d / 3.0f;
    const float p2 = k1.value - k1.inTangent * d / 3.0f;
    const float p3 = k1.value;
    // Counts to 20 inclusive, so both end keys are compared as well.
    for (int i = 0; i <= 20; ++i) {
        const float s = static_cast<float>(i) / 20.0f;
        const float u = 1.0f - s;
        const float bezier = u * u * u * p0 + 3.0f * u * u * s * p1 + 3.0f * u * s * s * p2 + s * s * s * p3;
        EXPECT_NEAR(curve.Evaluate(k0.time + s * d), bezier, 1e-5f) << "s = " << s;
    }
}

TEST(FloatCurve, KeysAreSortedAndATimeKeepsItsFirstKey) {
    // Given out of order and with two keys at time 1: the one written first (value 10) stays and
    // the one with 99 is dropped.
    const FloatCurve curve({{1.0f, 10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 99.0f, 0.0f, 0.0f}});
    ASSERT_EQ(curve.Keys().size(), 2u);
    EXPECT_EQ(curve.Keys()[0].time, 0.0f);
    EXPECT_EQ(curve.Keys()[1].value, 10.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);
}

TEST(FloatCurve, ALinearCurveIsAStraightLineBetweenItsEnds) {
    const FloatCurve line = FloatCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f}) {
        EXPECT_NEAR(line.Evaluate(t), 2.0f * t, 1e-5f) << t;
    }
    // Past the end the last value holds; the line carried on would give 10.
    EXPECT_EQ(line.Evaluate(5.0f), 4.0f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
