/*
 * Runs civilians along a small route in a simulated combat scene and checks how they walk, take
 * fright and cheer. The helpers build a civilian from its components and a stranger for it to
 * detect; the tests then advance time by frames of an eighth of a second and read the position,
 * the target corner and the requests sent to the animator. Since waiting times are checked to
 * within a frame or two, the frame counts in the tests are part of what they prove.
 */
#include <optional>

#include "combat/AICivil.h"
#include "combat/CombatScene.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using TheGame::Components::AICivil;

/// A square route of side 4 around (10, 0, 10), walked at 2 units a second; bandits to be afraid
/// of, which stand still and do not fight.
class AICivilTest : public CombatTests::CombatScene {
protected:
    // The corners are offsets from the centre, not world positions: corner 0 stands at (8, 0, 8).
    const std::vector<glm::vec3> square{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    const glm::vec3 centre{10, 0, 10};

    struct Civilian {
        Engine::Node* node = nullptr;
        Engine::Animator* animator = nullptr;
        std::shared_ptr<AICivil> civil;

        // Turns the recorded animator requests into short strings in the order they were made: a
        // trigger becomes "name!", a bool "name on" or "name off". Requests of other kinds are
        // left out, so the tests compare triggers and bools alone.
        std::vector<std::string> Requests() const {
            std::vector<std::string> seen;
            for (const auto& r : animator->Requests()) {
                if (r.kind == Engine::Animator::RequestKind::Trigger) {
                    seen.push_back(r.name + "!");
                } else if (r.kind == Engine::Animator::RequestKind::Bool) {
                    seen.push_back(r.name + (r.boolValue ? " on" : " off"));
                }
            }
            return seen;
        }
    };

    // Builds a civilian whose route lies around `around`, or around the fixture's centre when none
    // is given. Without a detector it has nothing to be frightened by, which keeps the pure
    // walking tests undisturbed.
    Civilian MakeCivilian(std::vector<glm::vec3> corners, int start = 0, bool withDetector = true,
                          float speed = 2.0f, std::optional<glm::vec3> around = std::nullopt) {
        Civilian made;
        made.node = &context.CreateNode("civilian");
        made.animator = &made.node->AddBehaviour<Engine::Animator>();
        made.civil = std::make_shared<AICivil>(std::move(corners), around.value_or(centre), start, speed);
        CombatTests::ComponentList components{
            std::make_shared<TheGame::Components::UnitAnimation>(made.animator)};
        if (withDetector) {
            components.push_back(std::make_shared<TheGame::Components::UnitDetector>(
                false, std::vector<TheGame::Components::MaskType>{TheGame::Components::MaskType::Bot}, 3.0f));
        }
        components.push_back(made.civil);
        made.node->AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        return made;
    }

    Fighter Stranger(glm::vec3 position, int health = 5) {
        FighterSetup setup;
        setup.position = position;
        setup.withCombat = false;
        setup.initialHealth = health;
        return MakeFighter("stranger", setup);
    }

    /// The corners walked to over `frames` frames, each once as it becomes the goal.
    std::vector<int> CornersOver(const Civilian& civilian, int frames) {
        std::vector<int> goals{civilian.civil->TargetPoint()};
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (civilian.civil->TargetPoint() != goals.back()) {
                goals.push_back(civilian.civil->TargetPoint());
            }
        }
        return goals;
    }
};

TEST_F(AICivilTest, AtTheStartACivilianCheersOnceAndIsNotAfraid) {
    Civilian civilian = MakeCivilian(square);
    Frame();
    // The whole list is compared, so a second cheer or a changed order would fail as well.
    EXPECT_EQ(civilian.Requests(),
              (std::vector<std::string>{"IsCivil on", "CivilAfraid off", "CivilHappy!", "CivilAfraid off"}));
    EXPECT_FALSE(civilian.civil->Blocked());
}

TEST_F(AICivilTest, CiviliansWalkTheirRouteLapAfterLapInTheDirectionDrawnForEach) {
    // Each civilian draws its direction; among eight both come up.
    std::vector<Civilian> civilians;
    for (int i = 0; i < 8; ++i) {
        // Starting at corner 2 while the first goal is corner 0 shows that the start sets the
        // place, not the first goal.
        civilians.push_back(MakeCivilian(square, 2, false));
    }
    Frame();
    std::vector<std::vector<int>> goals(civilians.size());
    for (std::size_t i = 0; i < civilians.size(); ++i) {
        // The first frame may already include some walking: 2 units a second for 1/8 s is 0.25,
        // just inside the tolerance of 0.3.
        EXPECT_LT(glm::length(civilians[i].node->Position() - (centre + square[2])), 0.3f)
            << "placed at its start corner";
        goals[i].push_back(civilians[i].civil->TargetPoint());
    }
    for (int frame = 0; frame < 240; ++frame) {  // 30 s: a lap takes 8 s
        Frame();
        for (std::size_t i = 0; i < civilians.size(); ++i) {
            const int goal = civilians[i].civil->TargetPoint();
            if (goal != goals[i].back()) {
                // At this moment the last entry is still the corner just left, so the position is
                // checked against it before the new goal is added.
                EXPECT_LT(glm::length(civilians[i].node->Position() -
                                      (centre + square[static_cast<std::size_t>(goals[i].back())])),
                          0.3f)
                    << "a corner is left once it is reached";
                goals[i].push_back(goal);
            }
        }
    }
    int reversed = 0;
    for (std::size_t i = 0; i < civilians.size(); ++i) {
        const bool reverse = civilians[i].civil->Reverse();
        reversed += reverse ? 1 : 0;
        // The diagonal from corner 2 to corner 0 takes about 2.8 s and each side after it 2 s, so
        // 30 s allow up to 15 goals. Asking for 12 leaves some slack and still covers nearly three
        // laps.
        ASSERT_GE(goals[i].size(), 12u);
        for (std::size_t k = 0; k < goals[i].size(); ++k) {
            // The first goal is corner 0 whatever the start; reverse from 0 goes on with the last.
            const int expected = reverse ? static_cast<int>((4 - k % 4) % 4) : static_cast<int>(k % 4);
            EXPECT_EQ(goals[i][k], expected) << "civilian " << i << ", goal " << k;
        }
    }
    // Both directions have to occur, or one of the two formulas above would go unchecked.
    EXPECT_GT(reversed, 0);
    EXPECT_LT(reversed, 8);
}

TEST_F(AICivilTest, ARouteOfOneCornerIsWalkedToAndStoodOn) {
    Civilian civilian = MakeCivilian({{3, 0, 0}}, 0, false);
    Frame();
    // The civilian was placed on its single corner, so it is moved 3 units off to make it walk.
    // That takes 1.5 s, and the 5 s that follow also show that it stays there.
    civilian.node->SetPosition(centre);
    Frame(40);
    EXPECT_LT(glm::length(civilian.node->Position() - (centre + glm::vec3(3, 0, 0))), 1e-4f);
    EXPECT_EQ(civilian.civil->TargetPoint(), 0);
}

TEST_F(AICivilTest, ACornerExactlyAHundredthAwayCountsAsReached) {
    // The route lies around the origin because 0.01 added to 10 and subtracted again would no
    // longer be exactly 0.01 in a float. The civilian starts on corner 1 with corner 0 as its
    // goal, a hundredth away, and in a route of two either direction leads from 0 to 1.
    Civilian civilian = MakeCivilian({{0, 0, 0}, {0.01f, 0, 0}}, 1, false, 2.0f, glm::vec3(0.0f));
    context.Step(0.02f);  // registration, then one fixed step
    EXPECT_EQ(civilian.node->Position(), glm::vec3(0.01f, 0, 0)) << "not moved: already there";
    EXPECT_EQ(civilian.civil->TargetPoint(), 1);
}

TEST_F(AICivilTest, AUnitDetectedStopsTheCivilianInFearUntilItLeavesAndASecondPasses) {
    Civilian civilian = MakeCivilian(square, 0, true, 1.0f);
    Frame(24);  // past the pauses the start began
    // The bandit stands one unit higher, so the check of the facing fails if the civilian turns in
    // the horizontal plane alone.
    Fighter bandit = Stranger(civilian.node->Position() + glm::vec3(0, 1, 2));
    Frame();
    EXPECT_TRUE(civilian.civil->Blocked());
    EXPECT_TRUE(civilian.animator->GetBool("CivilAfraid"));
    const glm::vec3 toBandit = glm::normalize(bandit.node->Position() - civilian.node->Position());
    EXPECT_GT(glm::dot(civilian.node->Forward(), toBandit), 0.9999f) << "facing it, height included";
    const glm::vec3 stood = civilian.node->Position();
    Frame(16);
    EXPECT_EQ(civilian.node->Position(), stood);

    // Drops the requests made in fear, leaving those of the loss to be compared.
    civilian.animator->ClearRequests();
    bandit.node->SetPosition({-20, 0, -20});
    Frame();
    EXPECT_EQ(civilian.Requests(),
              (std::vector<std::string>{"CivilAfraid off", "CivilHappy!", "CivilAfraid off"}));
    // Seven frames are 0.875 s, so the civilian must still stand; the two after them pass the full
    // second.
    Frame(7);  // 1 s after the loss, less a frame
    EXPECT_EQ(civilian.node->Position(), stood);
    Frame(2);
    EXPECT_NE(civilian.node->Position(), stood) << "walking on";
}

TEST_F(AICivilTest, AFirstUnitAlreadyBeatenFrightensThenCheersAndTheCivilianWalksOnTwoSecondsLater) {
    Civilian civilian = MakeCivilian(square, 0, true, 1.0f);
    // The stranger starts far away and is beaten there, so that it already has no health when
    // first detected.
    Fighter beaten = Stranger({-30, 0, -30});
    Frame(24);
    beaten.health->Punch(100);
    civilian.animator->ClearRequests();
    beaten.node->SetPosition(civilian.node->Position() + glm::vec3(1, 0, 0));
    Frame();
    // Fright and cheer both fall in the one frame of detection, in this order.
    EXPECT_EQ(civilian.Requests(),
              (std::vector<std::string>{"CivilAfraid on", "CivilAfraid off", "CivilHappy!"}));
    EXPECT_TRUE(civilian.civil->Blocked());
    const glm::vec3 stood = civilian.node->Position();
    // Fifteen frames are 1.875 s and two more make 2.125 s, which puts the end of the two-second
    // pause between the two checks.
    Frame(15);  // 2 s less a frame
    EXPECT_EQ(civilian.node->Position(), stood);
    Frame(2);
    EXPECT_NE(civilian.node->Position(), stood) << "walking on beside the body";
}

TEST_F(AICivilTest, AStartCornerOffTheRouteIsLoggedOnceAndCornerZeroTaken) {
    Civilian civilian = MakeCivilian(square, 7, false);
    Frame();
    // An exact count of one catches a message repeated on later steps and any unrelated log line.
    ASSERT_EQ(context.GetLog().Lines().size(), 1u);
    EXPECT_EQ(context.GetLog().Lines()[0].text,
              "civilian \"civilian\": start corner 7 is not one of the 4 corners of its route; it starts at "
              "corner 0");
    EXPECT_LT(glm::length(civilian.node->Position() - (centre + square[0])), 0.3f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
