/*
 * Lets bandits chase, lose and watch a quarry on a navigable ground, and checks where they go, how
 * they face and what their animator is told. The fixture lays the ground and its navigation
 * surface first; each test then adds fighters and advances frames of an eighth of a second, or
 * shorter steps where turning is measured. Detection drives the movement: moving the hero in or
 * out of reach is how the tests change a bandit's orders, and a bandit's death ends them.
 */
#include "combat/AIMovement.h"
#include "combat/CombatScene.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using TheGame::Components::AIMovement;

/// A ground 40 wide with a navigation surface on it; a hero (a player that does not fight back) and
/// bandits whose detectors reach 10.
class AIMovementTest : public CombatTests::CombatScene {
protected:
    AIMovementTest() {
        // The box is 1 high and centred at -0.5, so its top lies at height 0, where the fighters
        // are placed.
        Box("ground", {0, -0.5f, 0}, {40, 1, 40});
        context.CreateNode("navigation").AddBehaviour<Engine::NavigationSurface>();
    }

    void Box(const std::string& name, const glm::vec3& center, const glm::vec3& size) {
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition(center);
        node.AddBehaviour<Engine::BoxCollider>().SetSize(size);
    }

    // A fighter together with its movement component. Agent() gives null for a look-only guard, so
    // a test that needs the agent asserts it first.
    struct Bandit {
        Fighter unit;
        std::shared_ptr<AIMovement> legs;
        Engine::NavigationAgent* Agent() const { return legs->Agent().Get(); }
        float Axis() const { return unit.animator->GetFloat("MovementAxisY"); }
    };

    Bandit MakeChaser(glm::vec3 position, bool lookOnly = false, float stoppingDistance = 1.5f) {
        Bandit made;
        made.legs = std::make_shared<AIMovement>(stoppingDistance, lookOnly);
        FighterSetup setup;
        setup.position = position;
        setup.withCombat = false;
        setup.detectionRadius = 10.0f;
        // The movement component joins the fighter through the extra list, while the test keeps
        // its own pointer to query it.
        setup.extra = {made.legs};
        made.unit = MakeFighter("bandit", setup);
        return made;
    }

    Fighter MakeTarget(glm::vec3 position) {
        FighterSetup setup;
        setup.position = position;
        setup.withCombat = false;
        setup.mask = TheGame::Components::MaskType::Player;
        // With nothing to see, the hero detects nobody and stays where the test puts it.
        setup.sees = {};
        return MakeFighter("hero", setup);
    }

    // Distance in the ground plane; height is ignored, so a vertical offset between two units does
    // not count.
    static float Flat(const glm::vec3& a, const glm::vec3& b) {
        return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    }
};

TEST_F(AIMovementTest, ABanditWithNothingDetectedStandsAtItsPlaceAndIsSentNowhere) {
    Bandit bandit = MakeChaser({3, 0, 2});
    Frame(16);
    ASSERT_NE(bandit.Agent(), nullptr);
    EXPECT_FALSE(bandit.Agent()->HasDestination());
    EXPECT_LT(Flat(bandit.unit.node->Position(), {3, 0, 2}), 1e-4f);
    EXPECT_EQ(bandit.Axis(), 0.0f);
    EXPECT_TRUE(bandit.unit.animator->GetBool("IsBot"));
}

TEST_F(AIMovementTest, ABanditRunsAtHalfTheMoveSpeedStopsShortOfItsQuarryAndFacesIt) {
    // Bandit and hero are 10 apart, exactly the reach of the detector, so this also covers
    // detection at its limit.
    Bandit bandit = MakeChaser({-6, 0, 0});
    Fighter hero = MakeTarget({4, 0, 0});
    Frame();
    ASSERT_NE(bandit.Agent(), nullptr);
    EXPECT_EQ(bandit.Agent()->Speed(), 2.0f) << "half of DefaultMoveSpeed 4";
    Frame(8);
    EXPECT_NEAR(bandit.unit.node->Position().x, -6.0f + 2.0f, 0.3f) << "about 2 units in a second";
    EXPECT_EQ(bandit.Axis(), 1.0f) << "running";

    // Stopping 1.5 short of a quarry 10 away means 8.5 units, about 4.3 s at speed 2; these frames
    // leave ample time to settle.
    Frame(48);
    EXPECT_EQ(bandit.Agent()->RemainingDistance(), 1.5f) << "stopped exactly the stopping distance short";
    EXPECT_NEAR(Flat(bandit.unit.node->Position(), hero.node->Position()), 1.5f, 0.05f);
    EXPECT_EQ(bandit.Axis(), 0.0f) << "a remaining distance equal to the stopping distance is arrival";
    EXPECT_GT(glm::dot(bandit.unit.node->Forward(), glm::vec3(1, 0, 0)), 0.999f);

    // The quarry steps aside; the bandit follows and faces it again.
    hero.node->SetPosition({4, 0, 4});
    Frame(40);
    EXPECT_NEAR(Flat(bandit.unit.node->Position(), hero.node->Position()), 1.5f, 0.05f);
    const glm::vec3 toHero = glm::normalize(hero.node->Position() - bandit.unit.node->Position());
    EXPECT_GT(glm::dot(bandit.unit.node->Forward(), glm::vec3(toHero.x, 0, toHero.z)), 0.99f);
}

TEST_F(AIMovementTest, ABanditThatLosesItsQuarryWalksHomeAndStaysThere) {
    Bandit bandit = MakeChaser({-6, 0, 0});
    Fighter hero = MakeTarget({0, 0, 0});
    Frame(40);
    ASSERT_LT(Flat(bandit.unit.node->Position(), hero.node->Position()), 2.0f);

    hero.node->SetPosition({15, 0, 15});  // out of reach of the detector: nothing detected
    // The bandit stands about 4.5 from its starting place and walks back with the same stopping
    // distance, so it may halt up to 1.5 short of it. The check below allows for that, plus a
    // small rounding margin.
    Frame(60);
    EXPECT_LE(Flat(bandit.unit.node->Position(), {-6, 0, 0}), 1.5f + 1e-3f);
    EXPECT_EQ(bandit.Axis(), 0.0f);
    // This is the spot where it came to rest, not its starting place; two more seconds must not
    // move it.
    const glm::vec3 home = bandit.unit.node->Position();
    Frame(16);
    EXPECT_EQ(bandit.unit.node->Position(), home);
}

TEST_F(AIMovementTest, ALookOnlyGuardNeverWalksAndTurnsATenthOfTheWayPerHundredthOfASecond) {
    Bandit guard = MakeChaser({0, 0, -5}, true);
    Fighter hero = MakeTarget({5, 0, 0});
    // At a tenth of the way per hundredth of a second, 1/8 s would be 1.25 of the way; the share
    // is held to 1, so the look point lands on the hero. That gives the loop below a known start.
    Frame();  // registers, detects the hero, and (a frame of 1/8 s) looks straight at it
    EXPECT_EQ(guard.legs->Agent().Get(), nullptr);
    EXPECT_EQ(guard.unit.node->GetBehaviour<Engine::NavigationAgent>(), nullptr);
    const glm::vec3 at = guard.unit.node->Position();

    // Frames of 0.02 s move the look point a fifth of the way toward the target each.
    hero.node->SetPosition({-5, 0, 0});
    // Starts at the hero's old place and follows the same rule as the guard: x goes from 5 to 3,
    // then 1.4, then 0.12. The facing is compared after each step, so a wrong rate shows at once
    // and not just at the end.
    glm::vec3 lookPoint(5, at.y, 0);
    for (int i = 0; i < 3; ++i) {
        context.Step(0.02f);
        lookPoint += 0.2f * (glm::vec3(-5, at.y, 0) - lookPoint);
        const glm::vec3 expected = glm::normalize(lookPoint - at);
        EXPECT_GT(glm::dot(guard.unit.node->Forward(), expected), 0.9999f) << "step " << i;
    }
    EXPECT_EQ(guard.unit.node->Position(), at);
}

TEST_F(AIMovementTest, TheKillingHitEndsEveryOrderAndAReturnOfHealthDoesNotUndoIt) {
    Bandit bandit = MakeChaser({-6, 0, 0});
    Fighter hero = MakeTarget({4, 0, 0});
    Frame(8);
    bandit.unit.health->Punch(100);
    // No frame passes between the punch and this check, so the block has to be set while the punch
    // is being handled.
    EXPECT_TRUE(bandit.legs->Blocked()) << "inside the killing punch";
    const glm::vec3 destination = bandit.Agent()->Destination();
    const float axis = bandit.Axis();

    // Both changes would give a living bandit a reason to move: a quarry in a new place, and
    // health above zero again. Destination and axis must keep the values they had at death.
    hero.node->SetPosition({-6, 0, 8});
    bandit.unit.health->CurrentHealth.SetValue(5);
    Frame(16);
    EXPECT_TRUE(bandit.legs->Blocked());
    EXPECT_EQ(bandit.Agent()->Destination(), destination);
    EXPECT_EQ(bandit.Axis(), axis);
}

TEST_F(AIMovementTest, ABanditBeatenInItsFirstFramesIsBlockedOnceItListens) {
    Bandit bandit = MakeChaser({-6, 0, 0});
    Fighter hero = MakeTarget({4, 0, 0});
    Frame();
    bandit.unit.health->Punch(100);
    EXPECT_FALSE(bandit.legs->Blocked()) << "the death signal is heard only from the second frame's end";
    // The punch came before the bandit was listening, so this frame must find the death from the
    // health itself, not from a signal.
    Frame();
    EXPECT_TRUE(bandit.legs->Blocked());
}

TEST_F(AIMovementTest, AChasingBanditGoesAroundAWallNotThroughIt) {
    // A wall 1 wide and 10 long between the bandit and its quarry.
    Box("wall", {0, 1, 0}, {1, 2, 10});
    Bandit bandit = MakeChaser({-5, 0, 0}, false, 1.0f);
    Fighter hero = MakeTarget({5, 0, 0});
    std::vector<glm::vec3> track;
    for (int i = 0; i < 160; ++i) {
        Frame();
        track.push_back(bandit.unit.node->Position());
    }
    float widest = 0.0f;
    for (const glm::vec3& at : track) {
        // Half the wall's size widened by 0.3 on each side, so the bandit's centre must keep clear
        // of the faces as well as stay out of the wall.
        const bool inWall = std::abs(at.x) < 0.5f + 0.3f && std::abs(at.z) < 5.0f + 0.3f;
        EXPECT_FALSE(inWall) << "(" << at.x << ", " << at.z << ")";
        widest = std::max(widest, std::abs(at.z));
    }
    EXPECT_GT(widest, 5.0f) << "the path bends around the wall's end";
    // The way around an end is roughly 15 units, under 8 s at speed 2, so after 20 s the bandit
    // has long arrived at its stopping distance of 1.
    EXPECT_NEAR(Flat(track.back(), hero.node->Position()), 1.0f, 0.05f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
