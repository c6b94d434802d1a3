/*
 * Checks how a unit's death reaches the level through the triggers placed among the unit's
 * components. A trigger watches the Health beside it: FailTrigger calls Fail on the current level
 * when the health becomes zero, and WinTrigger remembers the death for Won. MakeUnit builds a unit
 * and runs a frame so that its components start, and the tests then punch the Health it returns.
 * The order of the components matters, because a trigger that starts before its Health sees a
 * health of zero.
 */
#include <gtest/gtest.h>

#include <memory>

#include "combat/Health.h"
#include "platform/animation/Animator.h"
#include "progress/FailTrigger.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"
#include "progress/WinTrigger.h"
#include "support/FrameworkFixture.h"
#include "support/InMemoryProgress.h"
#include "units/UnitAnimation.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::ComponentList;
using TheGame::Components::FailTrigger;
using TheGame::Components::Health;

/// A level that counts its failures, which the game's own level ignores.
class CountingLevel : public TheGame::Levels::Level {
public:
    int fails = 0;
    void Fail() override { ++fails; }
};

// One row per upgrade table and no level progression, so the level under test has no stages to
// build.
TheGame::Configurations::GameConfig NoStages() {
    TheGame::Configurations::GameConfig config;
    config.UpgradesLevel.resize(1);
    config.UpgradesSpeed.resize(1);
    config.UpgradesStack.resize(1);
    config.UpgradesIncome.resize(1);
    return config;
}

class LevelTriggers : public TestSupport::FrameworkFixture {
protected:
    // Members are initialised in the order they are declared, so the progress store is in use
    // before the level below is created.
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(NoStages());
    CountingLevel& level = context.CreateNode("level").AddBehaviour<CountingLevel>();

    /// A unit with health 3 and the given trigger, before or after its Health.
    std::shared_ptr<Health> MakeUnit(std::shared_ptr<TheGame::Components::Component> trigger,
                                     bool triggerFirst = false, bool withHealth = true) {
        Engine::Node& node = context.CreateNode("unit");
        auto& animator = node.AddBehaviour<Engine::Animator>();
        ComponentList components{std::make_shared<TheGame::Components::UnitAnimation>(&animator)};
        auto health = withHealth ? std::make_shared<Health>(3, false) : nullptr;
        // The trigger goes in on one side of the Health or the other; the list's order decides
        // which of them starts first.
        if (triggerFirst) {
            components.push_back(trigger);
        }
        if (health) {
            components.push_back(health);
        }
        if (!triggerFirst) {
            components.push_back(trigger);
        }
        node.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        context.Step(kFrame);
        // Null when the unit was asked for without Health.
        return health;
    }
};

// Health runs 3, 2, 0 and stays 0. The failure hangs on the change to zero, not on the punch.
TEST_F(LevelTriggers, ADeathFailsTheLevelOnceAndAHitOnTheDeadDoesNotAgain) {
    ASSERT_EQ(TheGame::Levels::LevelManager::Current(context), &level);
    std::shared_ptr<Health> health = MakeUnit(std::make_shared<FailTrigger>());
    health->Punch(1);
    EXPECT_EQ(level.fails, 0);
    health->Punch(2);
    EXPECT_EQ(level.fails, 1);
    health->Punch(1);
    EXPECT_EQ(level.fails, 1) << "the health stays at 0, which is no change";
}

TEST_F(LevelTriggers, WithoutHealthTheTriggerStaysInert) {
    MakeUnit(std::make_shared<FailTrigger>(), false, false);
    context.Step(kFrame);
    EXPECT_EQ(level.fails, 0);
}

// The first failure comes from the starting value of zero, the second from the real death after
// Health has set 3.
TEST_F(LevelTriggers, ATriggerBeforeItsHealthHearsTheHealthOfZeroAtOnce) {
    // Its Health has not set the health yet when the trigger starts watching.
    std::shared_ptr<Health> health = MakeUnit(std::make_shared<FailTrigger>(), true);
    EXPECT_EQ(level.fails, 1);
    health->Punch(3);
    EXPECT_EQ(level.fails, 2);
}

TEST_F(LevelTriggers, TheWatchEndsWithTheUnitsView) {
    std::shared_ptr<Health> health = MakeUnit(std::make_shared<FailTrigger>());
    for (Engine::Node* node : context.Roots()) {
        if (node->Name() == "unit") {
            node->Destroy();
            // Leaves the loop at once, so the roots are not walked any further after one of them
            // has been destroyed.
            break;
        }
    }
    context.Step(kFrame);
    // The test's shared pointer keeps the Health alive beyond its unit, so it can still drop from
    // 3 to 0 with the trigger no longer listening.
    health->Punch(3);
    EXPECT_EQ(level.fails, 0);
}

// Health goes from 3 to 1 and then to 0; only the second punch counts as a win.
TEST_F(LevelTriggers, AWinTriggerWatchesTheDeathAndTheLevelIsNotFailed) {
    auto trigger = std::make_shared<TheGame::Components::WinTrigger>();
    std::shared_ptr<Health> health = MakeUnit(trigger);
    health->Punch(2);
    EXPECT_FALSE(trigger->Won()) << "hurt, not dead";
    health->Punch(1);
    EXPECT_TRUE(trigger->Won());
    EXPECT_EQ(level.fails, 0);
}

TEST_F(LevelTriggers, AWinTriggerWithoutHealthSeesNoDeath) {
    auto trigger = std::make_shared<TheGame::Components::WinTrigger>();
    MakeUnit(trigger, false, false);
    context.Step(kFrame);
    EXPECT_FALSE(trigger->Won());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
