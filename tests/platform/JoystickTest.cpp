/*
 * Feeds raw axis pairs to a joystick behaviour and checks the pair it reports back. One
 * parameterised test runs over a table whose rows hold an input and its expected output. The
 * fixture is built anew for each row, so no deflection carries over to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "platform/core/Context.h"
#include "platform/ui/Joystick.h"

namespace {
namespace THEGAME_FILE_ID {

struct StickCase {
    float x, y;
    float horizontal, vertical;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StickCase.
void PrintTo(const StickCase& c, std::ostream* out) {
    *out << "(" << c.x << ", " << c.y << ")";
}

class JoystickTest : public ::testing::TestWithParam<StickCase> {
protected:
    Engine::Context context;
    Engine::Joystick& stick = context.CreateNode("joystick").AddBehaviour<Engine::Joystick>();
};

TEST_P(JoystickTest, TheStickStaysInsideTheUnitCircle) {
    const StickCase& c = GetParam();
    stick.SetAxes(c.x, c.y);
    EXPECT_NEAR(stick.Horizontal(), c.horizontal, 1e-6f);
    EXPECT_NEAR(stick.Vertical(), c.vertical, 1e-6f);
    EXPECT_LE(std::hypot(stick.Horizontal(), stick.Vertical()), 1.0f + 1e-6f);
}

// The corner (1, 1) has length 1.414; divided by it, each axis becomes 0.7071, the square root of
// 0.5. (0.9, 0.9) has length 1.273 and ends at the same point.
const float kHalf = std::sqrt(0.5f);
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Deflections, JoystickTest,
                         ::testing::Values(StickCase{0.3f, -0.4f, 0.3f, -0.4f},  // inside: unchanged
                                           StickCase{0.6f, 0.8f, 0.6f, 0.8f},    // on the circle: unchanged
                                           StickCase{1, 0, 1, 0}, StickCase{0, -1, 0, -1},
                                           StickCase{1, 1, kHalf, kHalf},  // the corner: full deflection only
                                           StickCase{-1, 1, -kHalf, kHalf},
                                           StickCase{0.9f, 0.9f, kHalf, kHalf},
                                           StickCase{3, 0, 1, 0},  // beyond an axis: clamped
                                           StickCase{kInf, -kInf, kHalf, -kHalf},
                                           StickCase{kNaN, 0.5f, 0, 0.5f}));  // not a number reads as 0

}  // namespace THEGAME_FILE_ID
}  // namespace
