#include "combat/CombatScene.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using CombatTests::kFrame;

class CombatTest : public CombatTests::CombatScene {
protected:
    /// A unit that cannot hit back, standing where the test puts it: a bot (which the hero sees) or
    /// a player (which bandits see).
    Fighter Bag(const std::string& name, glm::vec3 position, TheGame::Components::MaskType mask,
                int initialHealth = 20) {
        FighterSetup setup;
        setup.position = position;
        setup.initialHealth = initialHealth;
        setup.withCombat = false;
        setup.mask = mask;
        return MakeFighter(name, setup);
    }

    static int Lost(const Fighter& unit) {
        return unit.health->InitialHealth() - unit.health->CurrentHealth.Value();
    }

    static constexpr auto kBot = TheGame::Components::MaskType::Bot;
    static constexpr auto kPlayer = TheGame::Components::MaskType::Player;
};

TEST_F(CombatTest, OnlyTheNearestLivingUnitInReachIsHit) {
    Fighter hero = MakeHero();
    Fighter near = Bag("near", {1.5f, 0, 0}, kBot);
    Fighter far = Bag("far", {0, 0, 1.8f}, kBot);
    Frame(8);
    EXPECT_EQ(Lost(near), 0) << "the timer starts at 0: the first hit waits for the attack rate";
    Frame();
    EXPECT_EQ(Lost(near), 1);
    EXPECT_EQ(Lost(far), 0);

    near.health->Punch(100);  // beaten: lying there, and skipped from now on
    Frame(8);
    EXPECT_EQ(Lost(far), 1);
    EXPECT_EQ(Lost(near), 20);
    EXPECT_EQ(hero.Triggers(), (std::vector<std::string>{"Attack", "Attack"}));
}

TEST_F(CombatTest, ADetectedUnitOutOfReachIsNotHitButTheHeroTurnsToItAndTheStickDoesNot) {
    Fighter hero = MakeHero();
    Fighter bag = Bag("bag", {3, 0, 0}, kBot);
    joystick.SetAxes(0, 0.5f);  // the stick says "north"
    Frame(16);
    EXPECT_EQ(Lost(bag), 0);
    EXPECT_TRUE(hero.control->BlockRotation.Held());
    const glm::vec3 toBag = glm::normalize(bag.node->Position() - hero.node->Position());
    EXPECT_GT(glm::dot(hero.node->Forward(), toBag), 0.99f) << "facing the bag, not north";

    bag.node->Destroy();
    Frame(2);
    EXPECT_FALSE(hero.control->BlockRotation.Held()) << "nothing around: the stick turns him again";
    EXPECT_GT(glm::dot(hero.node->Forward(), glm::vec3(0, 0, 1)), 0.99f);
}

TEST_F(CombatTest, ReachAndTimerBothAllowEquality) {
    // Reach: exactly attackRadius (1.5) away is in reach, a hair farther is not.
    Fighter bandit = MakeBandit("bandit", {0, 0, 0});
    Fighter inReach = Bag("in reach", {1.5f, 0, 0}, kPlayer);
    Frame(9);
    EXPECT_EQ(Lost(inReach), 2);
    inReach.node->Destroy();
    Fighter outOfReach = Bag("out of reach", {-1.5001f, 0, 0}, kPlayer);
    Frame(16);
    EXPECT_EQ(Lost(outOfReach), 0);
    outOfReach.node->SetPosition({-1.5f, 0, 0});

    // Timer: after a hit it restarts at 0 and holds that frame's time; the next hit comes when it
    // reaches exactly 1 s, eight frames of 1/8 s later.
    Frame();
    EXPECT_EQ(Lost(outOfReach), 2);
    EXPECT_EQ(bandit.combat->CurrentTimer(), kFrame);
    Frame(7);
    EXPECT_EQ(Lost(outOfReach), 2);
    EXPECT_EQ(bandit.combat->CurrentTimer(), 1.0f);
    Frame();
    EXPECT_EQ(Lost(outOfReach), 4);
}

TEST_F(CombatTest, TwoUnitsFightingEachRunTheirOwnTimer) {
    Fighter hero = MakeHero({0, 0, 0}, 30, false);
    Frame(4);  // the hero's timer is half a second ahead of the bandit's
    Fighter bandit = MakeBandit("bandit", {1, 0, 0}, 30);
    std::vector<std::string> hits;
    bandit.health->OnGotDamage.AddListener([&] { hits.push_back("hero punches"); });
    hero.health->OnGotDamage.AddListener([&] { hits.push_back("bandit punches"); });

    Frame(8);  // the hero hits as his timer passes 1 s, half-way through
    hits.push_back("the bandit's first second");
    Frame(4);
    hits.push_back("half a second later");
    Frame(4);
    EXPECT_EQ(hits, (std::vector<std::string>{"hero punches", "the bandit's first second", "bandit punches",
                                              "half a second later", "hero punches"}));
    EXPECT_EQ(Lost(hero), 2) << "a bandit deals DefaultAttackPower";
    EXPECT_EQ(Lost(bandit), 2) << "the hero at power level 0 deals its ModDamage, 1";
}

TEST_F(CombatTest, ADeadUnitDoesNothingAndItsTimerStandsStill) {
    Fighter bandit = MakeBandit("bandit", {0, 0, 0});
    Fighter bag = Bag("bag", {5, 0, 0}, kPlayer);
    Frame(2);
    const float timer = bandit.combat->CurrentTimer();
    bandit.health->Punch(100);
    bag.node->SetPosition({1, 0, 0});
    Frame(16);
    EXPECT_EQ(Lost(bag), 0);
    EXPECT_EQ(bandit.combat->CurrentTimer(), timer);
    EXPECT_EQ(bandit.Triggers(), std::vector<std::string>{"GetDamage"});
}

TEST_F(CombatTest, ThePowerLevelChangesTheHerosVeryNextHitButNotABandits) {
    Fighter hero = MakeHero({0, 0, 0}, 30, false);
    Fighter bag = Bag("bag", {1, 0, 0}, kBot, 50);
    Fighter bandit = MakeBandit("bandit", {-1.2f, 0, 0}, 50);
    Frame(9);
    EXPECT_EQ(Lost(bag), 1);
    EXPECT_EQ(Lost(hero), 2);
    Progress().currentUpgradeLevel.SetValue(2);
    Frame(8);
    EXPECT_EQ(Lost(bag), 1 + 3);
    EXPECT_EQ(Lost(hero), 2 + 2);
    EXPECT_EQ(Lost(bandit), 0);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
