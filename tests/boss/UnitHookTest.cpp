#include "ClimbScene.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace ClimbTests;

/// The hook alone: the hero at (3, 0, 4), his hand at (3, 1, 4.5), aiming at (3, 12, 4.5).
class UnitHookTest : public ClimbScene {
protected:
    const glm::vec3 aim{3, 12, 4.5f};
    std::vector<std::uint64_t> completed;

    void SetUp() override {
        SpawnHero({3, 0, 4});
        Frame();
    }

    void Shoot(float duration = 0.5f) {
        hook->Shoot(aim, duration, [this] { completed.push_back(FrameNumber()); });
    }
};

TEST_F(UnitHookTest, StartsHiddenWithTwoPointsAtTheWorldOrigin) {
    EXPECT_EQ(line.PositionCount(), 2u);
    EXPECT_FALSE(hook->IsDrawn());
    Frame(3);
    EXPECT_TRUE(Near(line.GetPosition(0), {0, 0, 0}));
    EXPECT_TRUE(Near(line.GetPosition(1), {0, 0, 0}));
}

TEST_F(UnitHookTest, TheEndLeavesFromTheHandAtTheShotAndStopsShortOfTheAim) {
    // Frames of 0.2 s against a shot of 0.5 s: the end moves at elapsed 0, 0.2 and 0.4, and the step
    // that finds 0.6 calls back, leaving the end at 0.8 of the way.
    const glm::vec3 handAtShot = hand->Position();
    Shoot();
    EXPECT_TRUE(hook->IsDrawn());
    EXPECT_TRUE(Near(hook->Points()[1], handAtShot));
    // The line hears of the points only in the hook's next frame.
    EXPECT_TRUE(Near(line.GetPosition(1), {0, 0, 0}));
    const std::uint64_t shot = FrameNumber();

    context.Step(0.2f);
    EXPECT_TRUE(Near(line.GetPosition(0), handAtShot));
    EXPECT_TRUE(Near(line.GetPosition(1), handAtShot));
    EXPECT_TRUE(Near(hook->Points()[1], handAtShot + (aim - handAtShot) * 0.4f));
    context.Step(0.2f);
    EXPECT_TRUE(Near(hook->Points()[1], handAtShot + (aim - handAtShot) * 0.8f));
    EXPECT_TRUE(completed.empty());
    context.Step(0.2f);
    EXPECT_EQ(completed, (std::vector<std::uint64_t>{shot + 3}));
    context.Step(0.2f);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(Near(line.GetPosition(1), handAtShot + (aim - handAtShot) * 0.8f));
    // The line stays drawn after the shot: only Hide takes it away.
    EXPECT_TRUE(hook->IsDrawn());
}

TEST_F(UnitHookTest, TheStartFollowsTheHandEveryFrameWhileDrawn) {
    Shoot();
    Frame();
    Teleport({-2, 0, 7});
    Frame();
    EXPECT_TRUE(Near(line.GetPosition(0), hand->Position()));
    EXPECT_TRUE(Near(hand->Position(), {-2, 1, 7.5f}));
}

TEST_F(UnitHookTest, HideZeroesBothPointsAndTheStartNoLongerFollows) {
    Shoot();
    Frame(5);
    ASSERT_FALSE(Near(line.GetPosition(0), {0, 0, 0}));
    hook->Hide();
    EXPECT_FALSE(hook->IsDrawn());
    EXPECT_TRUE(Near(line.GetPosition(0), {0, 0, 0}));
    EXPECT_TRUE(Near(line.GetPosition(1), {0, 0, 0}));
    Teleport({5, 0, 5});
    Frame(3);
    EXPECT_TRUE(Near(line.GetPosition(0), {0, 0, 0}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
