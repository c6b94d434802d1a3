// The camera zooms in while the boss is around the hero, framing him beside the hero, and out when he
// leaves; the level is set only on a change.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "boss/BossScene.h"
#include "boss/BossZoomTrigger.h"
#include "camera/CameraZoom.h"

namespace {
namespace THEGAME_FILE_ID {

using BossTests::Boss;
using CombatTests::Fighter;
using TheGame::Components::BossZoomTrigger;

/// One fixed step a frame, so that each frame is one look of the trigger.
constexpr float kStep = 0.02f;

class BossZoomTriggerTest : public BossTests::BossScene {
protected:
    Engine::Node& cameraNode = context.CreateNode("camera");
    TheGame::CameraZoom& zoom = cameraNode.AddBehaviour<TheGame::CameraZoom>();
    std::shared_ptr<BossZoomTrigger> trigger =
        std::make_shared<BossZoomTrigger>(Engine::Ref<TheGame::CameraZoom>(&zoom));

    /// The hero sees Bots within 5, and carries the trigger.
    Fighter MakeSensingHero() {
        CombatTests::FighterSetup setup;
        setup.hero = true;
        setup.withCombat = false;
        setup.mask = TheGame::Components::MaskType::Player;
        setup.sees = {TheGame::Components::MaskType::Bot};
        setup.detectionRadius = 5.0f;
        setup.extra = {trigger};
        return MakeFighter("hero", setup);
    }

    /// A boss who sees no one (he would punch the hero away).
    Boss MakeBlindBoss(glm::vec3 position) { return MakeBoss(position, BossTests::TestSettings(), 20, 0.0f); }

    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(kStep);
        }
    }
};

TEST_F(BossZoomTriggerTest, TheBossAroundZoomsInByHalfAndHisLeavingZoomsOut) {
    Fighter hero = MakeSensingHero();
    Boss boss = MakeBlindBoss({30, 0, 0});
    Step(3);
    EXPECT_FALSE(trigger->Active());
    EXPECT_EQ(zoom.Framed(), nullptr);
    boss.fighter.node->SetPosition({3, 0, 0});
    Step();
    EXPECT_TRUE(trigger->Active());
    EXPECT_EQ(zoom.Zoom(), 0.5f);
    EXPECT_EQ(zoom.Framed(), boss.fighter.node) << "the camera keeps the boss in its frame";
    boss.fighter.node->SetPosition({30, 0, 0});
    Step();
    EXPECT_FALSE(trigger->Active());
    EXPECT_EQ(zoom.Zoom(), 0.0f);
    EXPECT_EQ(zoom.Framed(), nullptr) << "and the hero alone once the boss left";
}

TEST_F(BossZoomTriggerTest, NothingIsSetBeforeTheBossIsEverFoundNorForABandit) {
    zoom.SetZoomLevel(0.3f);  // the camera's own starting level
    Fighter hero = MakeSensingHero();
    Fighter bandit = MakeBandit("bandit", {2, 0, 0});
    Boss boss = MakeBlindBoss({30, 0, 0});
    Step(10);
    EXPECT_EQ(zoom.Zoom(), 0.3f) << "a Bot without the boss's fight does not zoom";
    EXPECT_FALSE(trigger->Active());
}

TEST_F(BossZoomTriggerTest, ALevelSetMeanwhileStaysUntilTheBossLeaves) {
    Fighter hero = MakeSensingHero();
    Boss boss = MakeBlindBoss({3, 0, 0});
    Step();
    EXPECT_EQ(zoom.Zoom(), 0.0f) << "the first fixed step comes before the detector's first look";
    Step();
    ASSERT_EQ(zoom.Zoom(), 0.5f);
    zoom.SetZoomLevel(0.9f);
    Step(5);
    EXPECT_EQ(zoom.Zoom(), 0.9f);
    boss.fighter.node->SetPosition({30, 0, 0});
    Step();
    EXPECT_EQ(zoom.Zoom(), 0.0f);
}

TEST_F(BossZoomTriggerTest, ABossComingAndGoingOnAlternateStepsSetsBothLevelsInTurn) {
    Fighter hero = MakeSensingHero();
    Boss boss = MakeBlindBoss({30, 0, 0});
    Step();
    std::vector<float> levels;
    for (int i = 0; i < 6; ++i) {
        boss.fighter.node->SetPosition(i % 2 == 0 ? glm::vec3(3, 0, 0) : glm::vec3(30, 0, 0));
        Step();
        levels.push_back(zoom.Zoom());
    }
    EXPECT_EQ(levels, (std::vector<float>{0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}));
}

TEST_F(BossZoomTriggerTest, AGoneCameraIsSkipped) {
    Fighter hero = MakeSensingHero();
    Boss boss = MakeBlindBoss({3, 0, 0});
    cameraNode.Destroy();
    Step(3);
    EXPECT_TRUE(trigger->Active());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
