/*
 * Punches fighters directly and checks what their health, subscribers, hooks, animator triggers
 * and body do in answer. A fighter is made first and given one frame, in which its components are
 * registered, before a test touches its health. Deaths with a revive are then followed in frames
 * of an eighth of a second, so 40 frames are the five seconds a hero stays down. Two things
 * outside the unit take part: the power level in the shared progress, which can set the maximum,
 * and the counted holds on the hero's stick.
 */
#include <climits>

#include "combat/CombatScene.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using CombatTests::RecordHealth;
using TheGame::Components::Health;

class HealthTest : public CombatTests::CombatScene {
protected:
    /// A bandit without fists, so that only the test hits it.
    Fighter Dummy(int initialHealth, bool useRevive = false) {
        FighterSetup setup;
        setup.initialHealth = initialHealth;
        setup.useRevive = useRevive;
        setup.withCombat = false;
        return MakeFighter("dummy", setup);
    }
};

TEST_F(HealthTest, APunchKeepsHealthBetweenZeroAndTheMaximum) {
    struct Case {
        const char* name;
        int start;  // health before the punch, reached by an earlier punch from 10
        int damage;
        int expected;
    };
    // Damage is subtracted and the result held between 0 and 10: 4 - 9 ends at 0, and 8 + 5 ends
    // at 10. With INT_MIN the plain subtraction would overflow an int, so this row guards the way
    // the limit is computed.
    const Case cases[] = {
        {"a plain hit", 10, 3, 7},
        {"more than is left", 4, 9, 0},
        {"a negative damage heals", 4, -3, 7},
        {"but never above the maximum", 8, -5, 10},
        {"the largest damage", 10, INT_MAX, 0},
        {"the most negative damage", 3, INT_MIN, 10},
    };
    for (const Case& c : cases) {
        Fighter unit = Dummy(10);
        Frame();
        // Brings the unit from 10 to the starting value. For a start of 10 this is a punch of 0,
        // which must change nothing.
        unit.health->Punch(10 - c.start);
        unit.health->Punch(c.damage);
        EXPECT_EQ(unit.health->CurrentHealth.Value(), c.expected) << c.name;
        EXPECT_EQ(unit.health->Dead(), c.expected == 0) << c.name;
        unit.node->Destroy();
    }
}

TEST_F(HealthTest, EveryHitFiresGetDamageAndTheHookAndOnlyTheKillingOneDies) {
    Fighter unit = Dummy(3);
    Frame();
    std::vector<std::string> hooks;
    unit.health->OnGotDamage.AddListener([&] { hooks.push_back("damage"); });
    unit.health->OnDie.AddListener([&] { hooks.push_back("die"); });
    auto values = RecordHealth(*unit.health);

    unit.health->Punch(2);
    unit.health->Punch(5);
    unit.health->Punch(1);  // on a dead unit: nobody hears of a change

    // The 3 is heard on subscribing, before any punch. The third punch leaves the value at 0, so
    // no second 0 follows, though the damage hook and trigger still fire.
    EXPECT_EQ(*values, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"damage", "damage", "die", "damage"}));
    EXPECT_EQ(unit.Triggers(), (std::vector<std::string>{"GetDamage", "GetDamage", "GetDamage"}))
        << "no \"Dead\" trigger without revive";
    EXPECT_TRUE(unit.health->Dead());
    EXPECT_FALSE(unit.hips->IsKinematic()) << "the body went limp";
    EXPECT_FALSE(unit.animator->IsOn());
}

TEST_F(HealthTest, TheDeathSignalRunsInsideTheKillingPunchBeforeTheBodyGoesLimp) {
    Fighter unit = Dummy(2);
    Frame();
    std::vector<std::string> seen;
    // The filter lets only 0 through, so the 2 heard on subscribing is not recorded.
    unit.health->CurrentHealth.SubscribeUnbound(
        [&](const int&) {
            seen.push_back(std::string(unit.health->Dead() ? "dead" : "alive") +
                           (unit.hips->IsKinematic() ? " animated" : " limp"));
        },
        [](const int& value) { return value == 0; });
    unit.health->OnDie.AddListener([&] { seen.push_back("OnDie"); });

    unit.health->Punch(2);
    seen.push_back(unit.health->Dead() ? "dead after" : "alive after");

    // While subscribers hear the 0, Dead() is still false and the skeleton still animated; a
    // subscriber must go by the value and not ask Dead().
    EXPECT_EQ(seen, (std::vector<std::string>{"alive animated", "OnDie", "dead after"}));
}

// The stick's holds are counted: the revive gives back the death's hold and no other mechanic's,
// and the other mechanic's giving back does not free a hero who is still down.
TEST_F(HealthTest, TheReviveGivesBackOnlyTheHoldOfTheDeath) {
    Fighter hero = MakeHero(glm::vec3(0.0f));
    Frame();
    hero.control->BlockPosition.Take();  // as a jump or the climb does
    hero.health->Punch(100);
    // The jump and the death hold the position once each, so the count is 2, and the revive takes
    // it down to 1.
    Frame(40);
    ASSERT_FALSE(hero.health->Dead());
    EXPECT_TRUE(hero.control->BlockPosition.Held()) << "the jump still holds him";
    EXPECT_FALSE(hero.control->BlockRotation.Held());
    hero.control->BlockPosition.Give();
    EXPECT_FALSE(hero.control->BlockPosition.Held());

    hero.health->Punch(100);
    hero.control->BlockPosition.Take();
    hero.control->BlockPosition.Give();  // a knock-back that ends while he lies there
    EXPECT_TRUE(hero.control->BlockPosition.Held()) << "still down";
    Frame(40);
    EXPECT_FALSE(hero.control->BlockPosition.Held());
}

TEST_F(HealthTest, ARevivingHeroStaysDownFiveSecondsThenStandsAtHisStartWithFullHealth) {
    const glm::vec3 start(2, 0, 3);
    // An initial health of 0 makes the maximum follow the power level: 10 at level 0, so a punch
    // of 100 kills.
    Fighter hero = MakeHero(start);
    Frame();
    joystick.SetAxes(1, 0);
    Frame(8);
    // Let go before the kill, so that nothing moves him away from his start once he is revived.
    joystick.SetAxes(0, 0);
    Frame();
    ASSERT_GT(glm::length(hero.node->Position() - start), 1.0f);

    hero.health->Punch(100);
    EXPECT_TRUE(hero.control->BlockPosition.Held());
    EXPECT_TRUE(hero.control->BlockRotation.Held());
    EXPECT_EQ(hero.Triggers(), (std::vector<std::string>{"GetDamage", "Dead"}));
    Frame(39);  // 4.875 s
    EXPECT_TRUE(hero.health->Dead());
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 0);
    EXPECT_TRUE(hero.control->BlockPosition.Held());

    Frame();  // 5 s after the kill
    EXPECT_FALSE(hero.health->Dead());
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 10);
    EXPECT_FALSE(hero.control->BlockPosition.Held());
    EXPECT_FALSE(hero.control->BlockRotation.Held());
    EXPECT_EQ(hero.Triggers().back(), "Revive");
    // Back on his feet: his skeleton follows the animation again.
    EXPECT_TRUE(hero.hips->IsKinematic());
    EXPECT_TRUE(hero.animator->IsOn());
    Frame();
    EXPECT_LT(glm::length(hero.node->Position() - start), 1e-3f);

    joystick.SetAxes(0, 1);
    Frame(4);
    EXPECT_GT(hero.node->Position().z, start.z + 0.5f) << "he can walk again";
}

TEST_F(HealthTest, AHeroKilledWhileRunningStopsWhereHeFalls) {
    Fighter hero = MakeHero(glm::vec3(0, 0, 0));
    Frame();
    joystick.SetAxes(1, 0);
    Frame(4);
    Engine::RigidBody* body = hero.movement->Body().Get();
    ASSERT_NE(body, nullptr);
    ASSERT_GT(glm::length(body->Velocity()), 1.0f) << "he runs";

    hero.health->Punch(100);  // the player still holds the stick
    // No frame runs between the punch and these checks: the punch itself has to stop the body.
    const glm::vec3 fell = hero.node->Position();
    EXPECT_EQ(body->Velocity(), glm::vec3(0.0f));
    // The stick stays pushed for all 38 frames, 4.75 s, so only the hold taken by the death keeps
    // him in place.
    for (int frame = 0; frame < 38; ++frame) {  // to just before the revive
        Frame();
        ASSERT_LT(glm::length(hero.node->Position() - fell), 1e-3f) << "he slid on, frame " << frame;
    }
    EXPECT_TRUE(hero.health->Dead());
}

TEST_F(HealthTest, AHeroWhoseHealthFollowsThePowerLevelIsHealedToEachNewMaximum) {
    Fighter hero = MakeHero({0, 0, 0}, 0, false);
    Frame();
    EXPECT_EQ(hero.health->InitialHealth(), 10);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 10);

    hero.health->Punch(4);
    Progress().currentUpgradeLevel.SetValue(1);
    EXPECT_EQ(hero.health->InitialHealth(), 15);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 15);

    hero.health->Punch(4);
    // The level is already 1, so the notification alone must heal him, from 15 - 4 = 11 back to
    // 15.
    Progress().currentUpgradeLevel.SetValueAndForceNotify(1);  // what every purchase sends
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 15);
}

TEST_F(HealthTest, APositiveSceneMaximumIgnoresThePowerLevel) {
    Fighter unit = Dummy(7);
    Frame();
    unit.health->Punch(3);
    // A maximum that followed the level would now be 10 + 5 * 2 = 20; the unit keeps its 7 and is
    // not healed either.
    Progress().currentUpgradeLevel.SetValueAndForceNotify(2);
    EXPECT_EQ(unit.health->InitialHealth(), 7);
    EXPECT_EQ(unit.health->CurrentHealth.Value(), 4);
}

TEST_F(HealthTest, DisableStunEffectHidesTheEffectsNode) {
    Engine::Node& unit = context.CreateNode("unit");
    Engine::Node& stun = context.CreateNode("stun", &unit);
    auto& animator = unit.AddBehaviour<Engine::Animator>();
    auto health = std::make_shared<Health>(3, false, Engine::NodeRef(&stun));
    // Put together by hand, because MakeFighter gives its Health no effect node.
    unit.AddBehaviour<TheGame::Objects::UnitView>().components = {
        std::make_shared<TheGame::Components::UnitAnimation>(&animator), health};
    Frame();
    health->DisableStunEffect();
    EXPECT_FALSE(stun.ActiveSelf());

    auto plain = std::make_shared<Health>(3, false);
    context.CreateNode("plain").AddBehaviour<TheGame::Objects::UnitView>().components = {plain};
    Frame();
    plain->DisableStunEffect();  // without an effect, and without an animation: nothing to do
    // Dying must work with Health as the only component: no animation, ragdoll or control beside
    // it.
    plain->Punch(3);
    EXPECT_TRUE(plain->Dead());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
