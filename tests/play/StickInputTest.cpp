/*
 * Checks how a StickInput turns held keys and a pointer drag into one pair of axes that stays
 * within the unit circle. Two tables drive the key and drag cases, with a new stick for each case.
 * The single tests cover which presses may start a drag, how a drag and held keys share the stick,
 * and how both are let go. A drag is PointerDown, which has to return true, then PointerMove, then
 * PointerUp or ReleaseAll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "platform/ui/Joystick.h"
#include "play/StickInput.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Play::StickInput;
using Key = StickInput::Key;

// The smaller side is 600, so a full stick is 0.12 * 600 = 72 pixels; the height also puts the
// border of the lower half at y = 300.
const glm::vec2 kWindow(1000.0f, 600.0f);
// A full stick is 0.12 of the smaller side.
constexpr float kFull = 72.0f;

struct KeyCase {
    const char* name;
    std::vector<Key> held;
    glm::vec2 axes;
};

class StickKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StickKeys, HeldKeysGiveAStickInsideTheUnitCircle) {
    StickInput stick;
    for (const Key key : GetParam().held) {
        stick.SetKey(key, true);
    }
    EXPECT_NEAR(stick.Axes().x, GetParam().axes.x, 1e-6f);
    EXPECT_NEAR(stick.Axes().y, GetParam().axes.y, 1e-6f);
    // The tolerance is needed because the squares of a rounded 0.7071 can add up to slightly more
    // than 1.
    EXPECT_LE(glm::length(stick.Axes()), 1.0f + 1e-6f);
}

// Two keys at right angles add up to (1, 1), of length 1.414; brought back to length 1, each axis
// is 0.7071.
const float kDiagonal = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Keys, StickKeys,
    ::testing::Values(KeyCase{"None", {}, {0, 0}}, KeyCase{"Up", {Key::Up}, {0, 1}},
                      KeyCase{"Down", {Key::Down}, {0, -1}}, KeyCase{"Left", {Key::Left}, {-1, 0}},
                      KeyCase{"Right", {Key::Right}, {1, 0}},
                      KeyCase{"UpRightIsTheUnitDiagonal", {Key::Up, Key::Right}, {kDiagonal, kDiagonal}},
                      KeyCase{"DownLeft", {Key::Down, Key::Left}, {-kDiagonal, -kDiagonal}},
                      KeyCase{"OppositesCancel", {Key::Left, Key::Right}, {0, 0}},
                      KeyCase{"ThreeKeys", {Key::Left, Key::Right, Key::Up}, {0, 1}}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

struct DragCase {
    const char* name;
    glm::vec2 offset;  // from the press, in pixels (y down)
    // Here y is up, so its sign is the opposite of the offset's.
    glm::vec2 axes;
};

class StickDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(StickDrag, ADragFromThePressPointIsTheStick) {
    StickInput stick;
    const glm::vec2 press(300.0f, 450.0f);
    ASSERT_TRUE(stick.PointerDown(press, kWindow));
    stick.PointerMove(press + GetParam().offset);
    EXPECT_NEAR(stick.Axes().x, GetParam().axes.x, 1e-5f);
    EXPECT_NEAR(stick.Axes().y, GetParam().axes.y, 1e-5f);
}

// SlantedInside is (21.6, 28.8) pixels, which over 72 gives (0.3, 0.4) and, with y turned, (0.3,
// -0.4); its length of 0.5 needs no limiting. FarDiagonalStaysOnTheCircle is about 305 pixels
// long, so only its direction counts.
INSTANTIATE_TEST_SUITE_P(
    Drags, StickDrag,
    ::testing::Values(DragCase{"Still", {0, 0}, {0, 0}}, DragCase{"HalfRight", {kFull / 2, 0}, {0.5f, 0}},
                      DragCase{"UpTheScreenIsUp", {0, -kFull}, {0, 1}},
                      DragCase{"FarDownIsAFullStick", {0, 5 * kFull}, {0, -1}},
                      DragCase{
                          "FarDiagonalStaysOnTheCircle", {3 * kFull, -3 * kFull}, {kDiagonal, kDiagonal}},
                      DragCase{"SlantedInside", {kFull * 0.3f, kFull * 0.4f}, {0.3f, -0.4f}}),
    [](const ::testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

TEST(StickInput, AFullStickInAnyDirectionIsTakenByTheJoystickUnchanged) {
    // Values the joystick would pull in once more would replay a hair differently from a recording.
    for (int degrees = 0; degrees < 360; ++degrees) {
        const float angle = static_cast<float>(degrees) * 3.14159265f / 180.0f;
        StickInput stick;
        ASSERT_TRUE(stick.PointerDown({500, 450}, kWindow));
        // 180 pixels is past the full 72 in every direction, so each angle goes through the
        // limiting. Near 90 degrees the pointer is at y = 630, below the window, and the drag
        // still has to follow it.
        stick.PointerMove(glm::vec2(500, 450) + glm::vec2(std::cos(angle), std::sin(angle)) * (kFull * 2.5f));
        const glm::vec2 axes = stick.Axes();
        Engine::Joystick joystick;
        joystick.SetAxes(axes.x, axes.y);
        // Compared exactly, since a tolerance would hide a second rescaling by the joystick.
        EXPECT_EQ(joystick.Horizontal(), axes.x) << degrees;
        EXPECT_EQ(joystick.Vertical(), axes.y) << degrees;
        EXPECT_NEAR(glm::length(axes), 1.0f, 1e-6f) << degrees;
    }
}

TEST(StickInput, OnlyAPressInTheLowerHalfTakesTheStick) {
    StickInput stick;
    EXPECT_FALSE(stick.PointerDown({500, 299}, kWindow));
    // With no drag begun, a move must neither start one nor change the axes.
    stick.PointerMove({600, 299});
    EXPECT_EQ(stick.Axes(), glm::vec2(0.0f));
    EXPECT_FALSE(stick.DragOrigin().has_value());
    EXPECT_TRUE(stick.PointerDown({500, 300}, kWindow));
    EXPECT_EQ(stick.DragOrigin(), glm::vec2(500, 300));
}

TEST(StickInput, AHeldDragWinsOverTheKeysAndTheyComeBackWhenItEnds) {
    StickInput stick;
    stick.SetKey(Key::Left, true);
    ASSERT_TRUE(stick.PointerDown({500, 500}, kWindow));
    stick.PointerMove({500 + kFull, 500});
    EXPECT_NEAR(stick.Axes().x, 1.0f, 1e-6f);
    stick.PointerUp();
    // The key was held all through the drag, so ending the drag is enough to bring it back without
    // another SetKey.
    EXPECT_EQ(stick.Axes(), glm::vec2(-1, 0));
    stick.SetKey(Key::Left, false);
    EXPECT_EQ(stick.Axes(), glm::vec2(0, 0));
}

TEST(StickInput, LosingFocusLetsGoOfEverything) {
    StickInput stick;
    stick.SetKey(Key::Up, true);
    ASSERT_TRUE(stick.PointerDown({500, 500}, kWindow));
    // The drag is 100 pixels up, a full stick in the same direction as the key. If either survived
    // ReleaseAll, the axes would be (0, 1) instead of zero.
    stick.PointerMove({500, 400});
    stick.ReleaseAll();
    EXPECT_EQ(stick.Axes(), glm::vec2(0, 0));
    EXPECT_FALSE(stick.DragOrigin().has_value());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
