#include "ClimbScene.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace ClimbTests;

/// A jump point on the roof's edge at (0, 12, 1), within reach of a hero at (0, 12, 0).
class JumpTriggerTest : public ClimbScene {
protected:
    const glm::vec3 roof{0, kHeight, 0};

    void SetUp() override { Point("jump_point", {0, kHeight, 1}, MaskType::JumpPoint); }

    bool Jumping() const { return control->BlockPosition.Held(); }
};

TEST_F(JumpTriggerTest, BeforeTheBossDiesJumpPointsDoNothing) {
    SpawnHero(roof);
    Frame(30);
    EXPECT_FALSE(jump->IsUsable());
    EXPECT_FALSE(Jumping());
    EXPECT_EQ(hero->Position().y, kHeight);
    EXPECT_TRUE(Sent({"Hook"}).empty());
}

TEST_F(JumpTriggerTest, ArmedTheHeroJumpsOnTheFirstStepAJumpPointIsAround) {
    SpawnHero({0, kHeight, -5});
    Frame();
    BossDies();
    Frame(5);
    EXPECT_TRUE(jump->IsUsable());
    EXPECT_FALSE(Jumping());
    Teleport(roof);
    Frame();
    EXPECT_TRUE(Jumping());
    EXPECT_TRUE(jump->IsActive());
    EXPECT_FALSE(jump->IsUsable());
    EXPECT_EQ(Sent({"Hook"}), (std::vector<std::string>{"Hook=true@" + std::to_string(FrameNumber())}));
}

struct JumpCase {
    const char* name;
    float startHeight;
};

class JumpHeights : public JumpTriggerTest, public ::testing::WithParamInterface<JumpCase> {};

// Straight to height 0, from above or below: 51 frames of movement (the jump's own frame at t = 0,
// then 50 more) and the landing on the next frame, with x and z kept though the stick pushes.
TEST_P(JumpHeights, FiftyOneFramesStraightToTheGroundThenControlReturns) {
    const float from = GetParam().startHeight;
    Point("low_jump_point", {0, from, 1}, MaskType::JumpPoint);
    SpawnHero({0, from, 0});
    Frame();
    BossDies();
    stick.SetAxes(1, -1);
    Frame();
    const std::uint64_t start = FrameNumber();
    ASSERT_TRUE(Jumping());
    EXPECT_EQ(hero->Position().y, from);
    float last = from;
    for (int i = 1; i <= 50; ++i) {
        Frame();
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near({hero->Position().x, 0, hero->Position().z}, {0, 0, 0}));
        EXPECT_LT(std::abs(hero->Position().y), std::abs(last));
        EXPECT_TRUE(Near(movement->CurrentPosition(), hero->Position()));
        EXPECT_TRUE(Jumping());
        last = hero->Position().y;
    }
    // Short of the ground by less than one step's share.
    EXPECT_GT(std::abs(last), 0.0f);
    EXPECT_LT(std::abs(last), std::abs(from) * 0.02f);
    Frame();
    EXPECT_FALSE(Jumping());
    EXPECT_EQ(hero->Position().y, last);
    EXPECT_EQ(Sent({"Hook", "HookDrop"}),
              (std::vector<std::string>{"Hook=true@" + std::to_string(start),
                                        "Hook=false@" + std::to_string(start + 51)}));
    Frame(5);
    EXPECT_GT(hero->Position().x, 0.05f);  // the stick moves him again
}

INSTANTIATE_TEST_SUITE_P(FromAnyHeight, JumpHeights,
                         ::testing::Values(JumpCase{"FromTheRoof", kHeight},
                                           JumpCase{"FromBelowTheGround", -3.0f}),
                         [](const ::testing::TestParamInfo<JumpCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(JumpTriggerTest, AnotherJumpNeedsAnotherDeathAndTheHeroLeavingEveryJumpPointFirst) {
    Point("ground_jump_point", {0, 0, 1}, MaskType::JumpPoint);
    SpawnHero(roof);
    Frame();
    BossDies();
    Frame(60);
    ASSERT_FALSE(Jumping());
    ASSERT_LT(hero->Position().y, 0.3f);  // landed beside the ground's jump point
    Frame(10);
    EXPECT_EQ(Sent({"Hook"}).size(), 2u);  // no second jump without a second death

    BossDies();
    Frame(10);
    EXPECT_TRUE(jump->IsUsable());
    EXPECT_FALSE(Jumping());  // still standing at a jump point since the last jump
    Teleport({0, 0, -6});
    Frame();
    EXPECT_FALSE(jump->IsActive());
    EXPECT_FALSE(Jumping());
    Teleport({0, 0, 0});
    Frame();
    EXPECT_TRUE(Jumping());
    EXPECT_EQ(Sent({"Hook"}).size(), 3u);
}

using namespace ClimbTests;

class FrameRates : public ClimbScene, public ::testing::WithParamInterface<float> {};

/// Frames, while `running`, that end with the hero at another height than before.
int MovingFrames(Engine::Context& context, Engine::Node& hero, float frameTime,
                 const std::function<bool()>& running) {
    int frames = 0;
    float last = hero.Position().y;
    while (running() && frames < 1000) {
        context.Step(frameTime);
        frames += hero.Position().y != last ? 1 : 0;
        last = hero.Position().y;
    }
    return frames;
}

// Both moves count rendered frames, one fixed step length of progress each, whatever the frame
// time: 50 frames move the hero after the first one, which sets him where he stands.
TEST_P(FrameRates, TheClimbAndTheJumpTakeFiftyOneFramesWhateverTheFrameTime) {
    const float frameTime = GetParam();
    Point("skyscraper", {2, 0, 0}, MaskType::Skyscraper);
    Point("jump_point", {0, kHeight, 1}, MaskType::JumpPoint);
    SpawnHero();
    Frame();
    OpenBoss();
    while (!control->BlockPosition.Held()) {
        context.Step(frameTime);
    }
    // The shot's frames (frame time) move nobody; then 50 frames raise him.
    EXPECT_EQ(MovingFrames(context, *hero, frameTime, [&] { return control->BlockPosition.Held(); }), 50);
    Teleport({0, hero->Position().y, 0});
    BossDies();
    while (!control->BlockPosition.Held()) {
        context.Step(frameTime);
    }
    EXPECT_EQ(MovingFrames(context, *hero, frameTime, [&] { return control->BlockPosition.Held(); }), 50);
}

INSTANTIATE_TEST_SUITE_P(Fast, FrameRates, ::testing::Values(0.01f, 0.04f));

using namespace ClimbTests;

class JumpBuildingTest : public ClimbScene {
protected:
    void SetUp() override {
        Point("jump_point", {0, kHeight, 1}, MaskType::JumpPoint);
        WatchHook();
    }
};

TEST_F(JumpBuildingTest, TheBuildingWakesAsTheJumpStartsAndSleepsAfterItInThisOrder) {
    SkyscraperBuilding("tower");
    SpawnHero({0, kHeight, 0});
    Frame();
    BossDies();
    Frame(60);
    // Unlike the climb, the block comes after the building's Activate, and no "HookDrop" follows.
    EXPECT_EQ(steps.events,
              (std::vector<std::string>{"Hook=true|free,hidden", "tower Activate|free,hidden",
                                        "Hook=false|blocked,hidden", "tower Deactivate|free,hidden"}));
}

TEST_F(JumpBuildingTest, TheBuildingIsChosenInTheReadyPassAndOneMadeLaterIsNotUsed) {
    SpawnHero({0, kHeight, 0});
    Frame();
    SkyscraperBuilding("late");
    Frame();
    BossDies();
    Frame(60);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"Hook=true|free,hidden", "Hook=false|blocked,hidden"}));
    EXPECT_LT(hero->Position().y, 0.3f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
