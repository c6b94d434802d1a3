// The boss's fight: when each attack comes, how far the punch pushes, where a danger zone lies and
// whom it hits, and what his death ends and announces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "boss/BossScene.h"
#include "framework/Messages.h"
#include "platform/physics/BoxCollider.h"

namespace {
namespace THEGAME_FILE_ID {

using BossTests::Boss;
using BossTests::BossScene;
using BossTests::TestSettings;
using CombatTests::Fighter;
using CombatTests::kFrame;
using TheGame::Components::CombatBoss;

class CombatBossTest : public BossScene {
protected:
    /// Zones shown and blasted, in order, as "shown x" and "blast hit|miss".
    std::vector<std::string> zoneLog;

    void Listen(Boss& boss) {
        boss.combat->ZoneShown.Connect({}, false, [this](const CombatBoss::RangedAttack& zone) {
            zoneLog.push_back("shown " + std::to_string(zone.position.x));
        });
        boss.combat->ZoneBlasted.Connect({}, false, [this](const CombatBoss::RangedAttack& zone) {
            zoneLog.push_back(zone.hit ? "blast hit" : "blast miss");
        });
    }
};

struct ReachCase {
    const char* name;
    float distance;
    bool punch;  // else a danger zone
};

class FirstAttackTest : public CombatBossTest, public ::testing::WithParamInterface<ReachCase> {};

// Both attacks are ready from the start, and the reach tests are exact complements: a target
// exactly at punchRadius is punched and never shot at.
TEST_P(FirstAttackTest, TheFirstFrameWithATargetBringsTheAttackOfItsReach) {
    const ReachCase& c = GetParam();
    Boss boss = MakeBoss();
    Listen(boss);
    Fighter hero = MakeWalker({c.distance, 0, 0});
    Frame();
    EXPECT_EQ(boss.Punches(), c.punch ? 1 : 0);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), c.punch ? 10 - 2 : 10);
    EXPECT_EQ(boss.indicator->ActiveSelf(), !c.punch);
    EXPECT_EQ(zoneLog.size(), c.punch ? 0u : 1u);
    EXPECT_EQ(hero.control->BlockPosition.Held(), c.punch);
}

INSTANTIATE_TEST_SUITE_P(Reach, FirstAttackTest,
                         ::testing::Values(ReachCase{"Near", 1.0f, true},
                                           ReachCase{"AtPunchRadius", 2.0f, true},
                                           ReachCase{"JustBeyond", 2.01f, false},
                                           ReachCase{"Far", 6.0f, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CombatBossTest, AnAttackWaitsAtItsCooldownForATargetAndComesTheFrameOneIsInReach) {
    Boss boss = MakeBoss();
    Fighter hero = MakeWalker({30, 0, 0});  // beyond the detector's 8
    Frame(20);
    EXPECT_EQ(boss.Punches(), 0);
    EXPECT_FLOAT_EQ(boss.combat->CurrentCooldownPunch(), 2.0f);
    EXPECT_FLOAT_EQ(boss.combat->CurrentCooldownRanged(), 10.0f);
    hero.node->SetPosition({1.5f, 0, 0});
    Frame();
    EXPECT_EQ(boss.Punches(), 1);
    EXPECT_EQ(boss.combat->CurrentCooldownPunch(), 0.0f);
    // The next punch: the 16th frame brings the counter to the cooldown and only adds, the 17th
    // punches (the push has long ended and the hero was put back in reach).
    Frame(8);
    hero.node->SetPosition({1.5f, 0, 0});
    hero.movement->ReapplyPosition();
    Frame(8);
    EXPECT_EQ(boss.Punches(), 1);
    EXPECT_FLOAT_EQ(boss.combat->CurrentCooldownPunch(), 2.0f);
    Frame();
    EXPECT_EQ(boss.Punches(), 2);
}

// The push is linear in frame time: the first step places the hero where he stood, each later frame
// a quarter further (a body takes its place at the next physics step, so the node shows each step
// one frame later), and after the last step the stick is his again.
TEST_F(CombatBossTest, TheKnockBackSlidesTheHeroAwayWhileHisStickIsBlocked) {
    Boss boss = MakeBoss();
    Fighter hero = MakeWalker({0, 0, 1.0f});
    std::vector<float> z;
    std::vector<bool> blocked;
    for (int frame = 0; frame < 7; ++frame) {
        Frame();
        z.push_back(hero.node->Position().z);
        blocked.push_back(hero.control->BlockPosition.Held());
    }
    const std::vector<float> expected{1.0f, 1.0f, 1.75f, 2.5f, 3.25f, 4.0f, 4.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(z[i], expected[i], 1e-4f) << "frame " << i + 1;
    }
    EXPECT_EQ(blocked, (std::vector<bool>{true, true, true, true, true, false, false}));
    EXPECT_NEAR(hero.node->Position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(hero.movement->CurrentPosition().z, 4.0f, 1e-4f);
    // The stick moves him again.
    joystick.SetAxes(1, 0);
    Frame(4);
    EXPECT_GT(hero.node->Position().x, 0.5f);
}

struct HeightCase {
    const char* name;
    glm::vec3 offset;  // the hero's place relative to the boss
    float push;        // how far he goes, horizontally
};

class KnockBackHeightTest : public CombatBossTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(KnockBackHeightTest, TheHeightShareOfTheDirectionShortensThePush) {
    const HeightCase& c = GetParam();
    const glm::vec3 bossAt(5, 0, 5);
    Boss boss = MakeBoss(bossAt);
    Fighter hero = MakeWalker(bossAt + c.offset);
    Frame(8);
    const glm::vec3 end = hero.node->Position();
    const glm::vec2 flat(c.offset.x, c.offset.z);
    const glm::vec2 expected = glm::vec2(bossAt.x, bossAt.z) + flat +
                               (glm::length(flat) > 0.0f ? glm::normalize(flat) * c.push : glm::vec2(0.0f));
    EXPECT_NEAR(end.x, expected.x, 1e-4f);
    EXPECT_NEAR(end.z, expected.y, 1e-4f);
    EXPECT_EQ(end.y, bossAt.y + c.offset.y) << "the height stays";
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 8) << "punched either way";
    EXPECT_FALSE(hero.control->BlockPosition.Held());
}

INSTANTIATE_TEST_SUITE_P(Ground, KnockBackHeightTest,
                         ::testing::Values(HeightCase{"Level", {1, 0, 0}, 3.0f},
                                           HeightCase{"Higher", {1, 1, 0}, 3.0f / std::sqrt(2.0f)},
                                           HeightCase{"Lower", {0, -1, -1}, 3.0f / std::sqrt(2.0f)},
                                           HeightCase{"Above", {0, 1.5f, 0}, 0.0f},
                                           HeightCase{"OnTheBossesSpot", {0, 0, 0}, 0.0f}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CombatBossTest, AWallStopsTheKnockBack) {
    Boss boss = MakeBoss();
    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({2.5f, 1, 0});  // its face at x = 2
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 4, 6});
    Fighter hero = MakeWalker({1, 0, 0});
    Frame(8);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 8);
    // Pushed toward x = 4, his capsule (radius 0.4) stops at the face.
    EXPECT_NEAR(hero.node->Position().x, 1.6f, 0.02f);
    EXPECT_LE(hero.node->Position().x, 1.6f);
    EXPECT_NEAR(hero.movement->CurrentPosition().x, hero.node->Position().x, 1e-5f);
    EXPECT_FALSE(hero.control->BlockPosition.Held());
}

struct ZoneCase {
    const char* name;
    std::vector<glm::vec3> moves;  // where the hero is put in the frames after the zone appears
    bool hit;
};

class DangerZoneTest : public CombatBossTest, public ::testing::WithParamInterface<ZoneCase> {};

// The zone stays where the hero stood when it appeared; the blast tests where he is at its end.
TEST_P(DangerZoneTest, TheBlastHitsOnlyAHeroStillInTheZone) {
    const ZoneCase& c = GetParam();
    Boss boss = MakeBoss();
    Listen(boss);
    Fighter hero = MakeWalker({5, 0, 0});
    Frame();
    ASSERT_TRUE(boss.indicator->ActiveSelf());
    EXPECT_EQ(boss.indicator->Parent(), nullptr) << "the zone does not move with the boss";
    EXPECT_NEAR(glm::distance(boss.indicator->Position(), glm::vec3(5, 0.01f, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(boss.indicator->LocalScale(), glm::vec3(1.5f));
    EXPECT_EQ(boss.explode->GetNode().Position(), boss.indicator->Position());
    std::vector<float> fills{boss.fill->LocalScale().x};
    for (int frame = 0; frame < 4; ++frame) {
        if (frame < static_cast<int>(c.moves.size())) {
            hero.node->SetPosition(c.moves[static_cast<std::size_t>(frame)]);
        }
        Frame();
        fills.push_back(boss.fill->LocalScale().x);
    }
    EXPECT_EQ(fills, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(boss.explode->PlayCount(), 0);
    EXPECT_TRUE(boss.indicator->ActiveSelf());
    Frame();
    EXPECT_EQ(boss.explode->PlayCount(), 1) << "it explodes, hit or miss";
    EXPECT_FALSE(boss.indicator->ActiveSelf());
    EXPECT_EQ(hero.health->CurrentHealth.Value(), c.hit ? 10 - 3 : 10);
    EXPECT_EQ(zoneLog, (std::vector<std::string>{"shown 5.000000", c.hit ? "blast hit" : "blast miss"}));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DangerZoneTest,
    ::testing::Values(ZoneCase{"Stays", {}, true}, ZoneCase{"Leaves", {{8, 0, 0}}, false},
                      ZoneCase{"LeavesAndComesBack", {{8, 0, 0}, {8, 0, 0}, {6, 0, 0}}, true},
                      // 1.5 + 0.5 from the zone's middle: bounds that just touch do not overlap.
                      ZoneCase{"AtTheRim", {{7, 0, 0}}, false},
                      ZoneCase{"InsideTheRim", {{6.9f, 0, 0}}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CombatBossTest, ANewerZoneMovesTheSharedIndicatorAndTheOlderBlastTestsItsNewPlace) {
    CombatBoss::Settings settings = TestSettings();
    settings.rangedCooldown = 0.25f;  // shorter than the zone's half second
    Boss boss = MakeBoss(glm::vec3(0.0f), settings);
    Listen(boss);
    Fighter hero = MakeWalker({5, 0, 0});
    Frame();  // the first zone at x = 5
    hero.node->SetPosition({-5, 0, 0});
    hero.movement->ReapplyPosition();
    Frame(3);  // the counter reaches 0.25, then only adds; the second zone comes in frame 4, at x = -5
    ASSERT_EQ(zoneLog.size(), 2u);
    Frame(2);  // the first zone's blast, at the indicator's new place: the hero is there
    EXPECT_EQ(zoneLog, (std::vector<std::string>{"shown 5.000000", "shown -5.000000", "blast hit"}));
    EXPECT_FALSE(boss.indicator->ActiveSelf()) << "the older blast hid the newer zone";
}

// The death signal reaches the boss inside the killing punch: his routines stop, a push under way
// ends where it stands and gives the stick back at once, the indicator hides and hangs under him
// again, and he never attacks after.
TEST_F(CombatBossTest, DeathDuringAKnockBackGivesTheStickBackAndEndsTheFight) {
    Boss boss = MakeBoss();
    Fighter hero = MakeWalker({0, 0, 1.0f});
    Frame(3);  // punched, two steps of the push done
    ASSERT_TRUE(hero.control->BlockPosition.Held());
    boss.fighter.health->Punch(100);
    EXPECT_FALSE(hero.control->BlockPosition.Held()) << "at once, inside the punch";
    EXPECT_FALSE(boss.indicator->ActiveSelf());
    EXPECT_EQ(boss.indicator->Parent(), boss.fighter.node);
    Frame(2);
    const float stopped = hero.node->Position().z;
    EXPECT_LT(stopped, 3.0f) << "the push ends short of its 4";
    Frame(2);
    EXPECT_EQ(hero.node->Position().z, stopped);
    // In reach and beyond it, for longer than both cooldowns: nothing more.
    hero.node->SetPosition({1, 0, 0});
    Frame(20);
    hero.node->SetPosition({6, 0, 0});
    Frame(20);
    EXPECT_EQ(boss.Punches(), 1);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 8);
    EXPECT_FALSE(boss.indicator->ActiveSelf());
}

TEST_F(CombatBossTest, DeathCutsAZoneShortWithoutABlast) {
    Boss boss = MakeBoss();
    Listen(boss);
    Fighter hero = MakeWalker({5, 0, 0});
    Frame(2);
    boss.fighter.health->Punch(100);
    Frame(6);
    EXPECT_EQ(boss.explode->PlayCount(), 0);
    EXPECT_EQ(hero.health->CurrentHealth.Value(), 10);
    EXPECT_EQ(zoneLog, (std::vector<std::string>{"shown 5.000000"}));
    EXPECT_FALSE(boss.indicator->ActiveSelf());
}

struct DeathNewsCase {
    const char* name;
    bool tutorialCompleted;
    std::vector<std::string> messages;
};

class BossDeathNewsTest : public CombatBossTest, public ::testing::WithParamInterface<DeathNewsCase> {};

TEST_P(BossDeathNewsTest, DeathPublishesBossDieThenSendsANewPlayerToThePolice) {
    const DeathNewsCase& c = GetParam();
    Progress().tutorialCompleted.SetValue(c.tutorialCompleted);
    std::vector<std::string> heard;
    auto die = context.Bus().SubscribeUnbound<TheGame::Messages::BossDieMessage>(
        [&heard](const auto&) { heard.push_back("BossDieMessage"); });
    auto police = context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToPolice>(
        [&heard](const auto&) { heard.push_back("NavigateToPolice"); });
    Boss boss = MakeBoss();
    Frame(3);
    EXPECT_TRUE(heard.empty()) << "a living boss announces nothing";
    boss.fighter.health->Punch(19);
    EXPECT_TRUE(heard.empty());
    boss.fighter.health->Punch(1);
    EXPECT_EQ(heard, c.messages);
    boss.fighter.health->Punch(1);  // a hit on the dead: no change of health, no news
    EXPECT_EQ(heard, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Tutorial, BossDeathNewsTest,
    ::testing::Values(DeathNewsCase{"NotCompleted", false, {"BossDieMessage", "NavigateToPolice"}},
                      DeathNewsCase{"Completed", true, {"BossDieMessage"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Health may stand after the fight in the boss's components: the 0 it holds before its own start is
// no death.
TEST_F(CombatBossTest, ABossWhoseHealthIsListedAfterHisFightDoesNotDieAtTheStart) {
    std::vector<std::string> heard;
    auto die = context.Bus().SubscribeUnbound<TheGame::Messages::BossDieMessage>(
        [&heard](const auto&) { heard.push_back("BossDieMessage"); });
    Boss boss = MakeBoss();
    auto& components = boss.fighter.node->GetBehaviour<TheGame::Objects::UnitView>()->components;
    std::iter_swap(std::find(components.begin(), components.end(), boss.fighter.health),
                   std::find(components.begin(), components.end(), boss.combat));
    Fighter hero = MakeWalker({1.5f, 0, 0});
    Frame();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(boss.Punches(), 1);
    boss.fighter.health->Punch(20);
    EXPECT_EQ(heard, (std::vector<std::string>{"BossDieMessage"}));
}

// He does not look at whether his target is dead: a beaten hero in reach is punched and pushed. The
// push's end leaves the stick of a dead hero blocked; his revive gives it back.
TEST_F(CombatBossTest, ABeatenHeroIsPushedButKeepsHisStickBlockedUntilHeRevives) {
    CombatBoss::Settings settings = TestSettings();
    settings.punchDamage = 10;        // the hero's whole health
    settings.punchCooldown = 100.0f;  // and only once: he revives beside the boss
    Boss boss = MakeBoss(glm::vec3(0.0f), settings);
    Fighter hero = MakeWalker({0, 0, 1.0f});
    Frame();
    ASSERT_TRUE(hero.health->Dead());
    Frame(7);
    EXPECT_GT(hero.node->Position().z, 3.5f) << "pushed all the same";
    EXPECT_TRUE(hero.control->BlockPosition.Held());
    Frame(40);  // the revive, 5 s after the punch
    EXPECT_FALSE(hero.health->Dead());
    EXPECT_FALSE(hero.control->BlockPosition.Held());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
