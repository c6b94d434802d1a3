#include "ClimbScene.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace ClimbTests;

/// The skyscraper's trigger unit at (10, 0, 0); the hero reaches it from (8, 0, 0), 2 away, and
/// misses it from the origin.
class SkyscraperTriggerTest : public ClimbScene {
protected:
    const glm::vec3 near{8, 0, 0};

    void SetUp() override { Point("skyscraper", {10, 0, 0}, MaskType::Skyscraper); }

    bool Shot() const { return skyscraper->IsActive(); }
};

TEST_F(SkyscraperTriggerTest, ArmedBeforeTheHeroIsNearTheHookFiresOnTheFirstStepHeIs) {
    SpawnHero();
    Frame();
    OpenBoss();
    Frame(10);
    EXPECT_TRUE(skyscraper->IsUsable());
    EXPECT_FALSE(Shot());
    EXPECT_FALSE(hook->IsDrawn());
    Teleport(near);
    Frame();
    EXPECT_TRUE(Shot());
    EXPECT_FALSE(skyscraper->IsUsable());
    EXPECT_TRUE(hook->IsDrawn());
    EXPECT_TRUE(control->BlockPosition.Held());
    EXPECT_EQ(Sent({"Hook", "HookDrop"}),
              (std::vector<std::string>{"Hook=true@" + std::to_string(FrameNumber())}));
}

TEST_F(SkyscraperTriggerTest, NearBeforeTheBossIsOpenedNothingHappensUntilItIs) {
    SpawnHero(near);
    Frame(20);
    EXPECT_FALSE(Shot());
    EXPECT_FALSE(control->BlockPosition.Held());
    EXPECT_TRUE(Sent({"Hook", "HookDrop"}).empty());
    OpenBoss();
    Frame();
    EXPECT_TRUE(Shot());
    EXPECT_TRUE(control->BlockPosition.Held());
}

TEST_F(SkyscraperTriggerTest, TheShotThenTheClimbOfFiftyOneFramesThenTheLandingInOrder) {
    SpawnHero(near);
    Frame();
    OpenBoss();
    Frame();
    const std::uint64_t shot = FrameNumber();
    const glm::vec3 handAtShot = hand->Position();
    EXPECT_TRUE(Near(line.GetPosition(1), handAtShot));  // the end starts at the hand, not the aim
    // The stick pushes all the while: nothing of it may move the hero.
    stick.SetAxes(1, 1);

    struct State {
        glm::vec3 position;
        bool blocked;
        bool drawn;
    };
    std::vector<State> states;  // states[i]: after frame shot + 1 + i, up to the landing's
    for (int i = 0; i < 76; ++i) {
        Frame();
        states.push_back({hero->Position(), control->BlockPosition.Held(), hook->IsDrawn()});
        EXPECT_TRUE(Near(movement->CurrentPosition(), hero->Position()));
    }
    // The line end travels 0.5 s of frame time: 25 frames after the shot's own (elapsed 0 to 0.48);
    // the step that finds it over starts the climb at t = 0 in frame shot + 25. Then 50 frames
    // climb (51 frames of movement in all), and frame shot + 76 lands.
    const std::size_t firstRise = 25;  // frame shot + 26
    const std::size_t lastRise = 74;   // frame shot + 75
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near({states[i].position.x, 0, states[i].position.z}, {near.x, 0, near.z}));
        if (i < firstRise) {
            EXPECT_EQ(states[i].position.y, 0.0f);
        } else if (i <= lastRise) {
            EXPECT_GT(states[i].position.y, states[i - 1].position.y);
        } else {
            EXPECT_EQ(states[i].position.y, states[lastRise].position.y);
        }
        EXPECT_EQ(states[i].blocked, i <= lastRise);
        EXPECT_EQ(states[i].drawn, i <= lastRise);
    }
    // Short of the roof by less than one step's share, never on it.
    EXPECT_LT(states[lastRise].position.y, kHeight);
    EXPECT_GT(states[lastRise].position.y, kHeight * (1.0f - 0.02f));
    const std::string landing = std::to_string(shot + 76);
    EXPECT_EQ(Sent({"Hook", "HookDrop"}),
              (std::vector<std::string>{"Hook=true@" + std::to_string(shot), "Hook=false@" + landing,
                                        "HookDrop@" + landing}));
    EXPECT_TRUE(Near(line.GetPosition(0), {0, 0, 0}));
    EXPECT_TRUE(Near(line.GetPosition(1), {0, 0, 0}));
}

TEST_F(SkyscraperTriggerTest, TheHeroWalksAgainAfterTheClimbAndASecondOpeningClimbsNoMore) {
    SpawnHero(near);
    Frame();
    OpenBoss();
    Frame(90);
    const glm::vec3 top = hero->Position();
    ASSERT_GT(top.y, kHeight - 0.3f);
    stick.SetAxes(-1, 0);
    Frame(10);
    EXPECT_LT(hero->Position().x, top.x - 0.1f);
    EXPECT_NEAR(hero->Position().y, top.y, 1e-4f);

    stick.SetAxes(0, 0);
    Teleport(near);  // back at the skyscraper, on the ground
    OpenBoss();
    Frame(90);
    EXPECT_TRUE(skyscraper->IsUsable());  // armed again, yet the hook is not shot a second time
    EXPECT_FALSE(hook->IsDrawn());
    EXPECT_FALSE(control->BlockPosition.Held());
    EXPECT_EQ(hero->Position().y, 0.0f);
    EXPECT_EQ(Sent({"Hook"}).size(), 2u);
}

// A lost fight on the roof is not the end of the stage: the revive gives the climb back while the
// boss lives, and only then.
class SkyscraperTriggerRevive : public SkyscraperTriggerTest {
protected:
    /// Climbs, is beaten on the roof (after the boss, when `bossDiesFirst`) and revives at his
    /// start by the trigger unit; then whether he is taken up once more, with no further opening.
    bool ClimbsAgain(bool bossDiesFirst) {
        SpawnHero(near, true);
        Frame();
        OpenBoss();
        Frame(90);
        EXPECT_GT(hero->Position().y, kHeight - 0.3f) << "on the roof";
        if (bossDiesFirst) {
            BossDies();
        }
        health->Punch(100);
        EXPECT_FALSE(skyscraper->IsUsable()) << "not while he lies there";
        Frame(252);  // the revive, then the physics step that puts him back
        EXPECT_FALSE(health->Dead());
        EXPECT_EQ(hero->Position().y, 0.0f) << "back at his start";
        Frame(90);
        const bool again = hero->Position().y > kHeight - 0.3f;
        EXPECT_EQ(Sent({"HookDrop"}).size(), again ? 2u : 1u);
        return again;
    }
};

TEST_F(SkyscraperTriggerRevive, BeatenWhileTheBossLivesHeClimbsAgain) {
    EXPECT_TRUE(ClimbsAgain(false));
}

TEST_F(SkyscraperTriggerRevive, BeatenAfterTheBossHeDoesNot) {
    EXPECT_FALSE(ClimbsAgain(true));
}

TEST_F(SkyscraperTriggerTest, ABeatingBeforeTheClimbChangesNothing) {
    SpawnHero(near + glm::vec3(-10, 0, 0), true);
    Frame();
    OpenBoss();
    health->Punch(100);
    Frame(252);
    ASSERT_FALSE(health->Dead());
    EXPECT_TRUE(skyscraper->IsUsable()) << "still armed by the opening";
    Teleport(near);
    Frame(90);
    EXPECT_GT(hero->Position().y, kHeight - 0.3f) << "and he climbs once he comes";
    OpenBoss();
    Teleport(near);
    Frame(90);
    EXPECT_EQ(Sent({"HookDrop"}).size(), 1u) << "once";
}

}  // namespace THEGAME_FILE_ID

namespace {

using namespace ClimbTests;

class SkyscraperBuildingTest : public ClimbScene {
protected:
    const glm::vec3 near{8, 0, 0};

    void SetUp() override {
        Point("skyscraper", {10, 0, 0}, MaskType::Skyscraper);
        WatchHook();
    }
};

TEST_F(SkyscraperBuildingTest, TheBuildingWakesAtTheShotAndSleepsAfterTheLandingInThisOrder) {
    SkyscraperBuilding("tower");
    SpawnHero(near);
    Frame();
    OpenBoss();
    Frame(100);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"Hook=true|free,drawn", "tower Activate|blocked,drawn",
                                                      "Hook=false|blocked,drawn", "HookDrop|blocked,drawn",
                                                      "tower Deactivate|free,hidden"}));
}

TEST_F(SkyscraperBuildingTest, TheBuildingIsTheFirstSkyscraperWithoutATargetWhenTheHeroArrives) {
    SpawnHero(near);
    Frame();
    // Made after the hero's ready pass, and still found: the look-up comes with the detection.
    SkyscraperBuilding("first");
    SkyscraperBuilding("second");
    OpenBoss();
    Frame(100);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"Hook=true|free,drawn", "first Activate|blocked,drawn",
                                                      "Hook=false|blocked,drawn", "HookDrop|blocked,drawn",
                                                      "first Deactivate|free,hidden"}));
}

TEST_F(SkyscraperBuildingTest, WithoutABuildingTheHeroClimbsAllTheSame) {
    SpawnHero(near);
    Frame();
    OpenBoss();
    Frame(100);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"Hook=true|free,drawn", "Hook=false|blocked,drawn",
                                                      "HookDrop|blocked,drawn"}));
    EXPECT_GT(hero->Position().y, kHeight - 0.3f);
}

}  // namespace
}  // namespace
