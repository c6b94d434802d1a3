/*
 * Follows beaten bandits from the ground onto the hero's back and on to the police point, where
 * each body pays coins, is counted and triggers a save. The fixture builds the hero, his slots and
 * a distant police point; tests add bandits, step a frame so that they are detected, beat them and
 * step again. Moving the police point into reach starts the unloading. Most checks count frames
 * exactly, because pick-up, flights and landings happen on fixed frames, and the order of effects
 * is read from a shared list of event strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "carry/PickUp.h"
#include "carry/UnstackCounter.h"
#include "combat/CombatScene.h"
#include "framework/Messages.h"
#include "platform/animation/SpringBoneChain.h"
#include "platform/physics/RigidBody.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/GameConfigLoader.h"
#include "progress/Level.h"
#include "units/Mask.h"
#include "units/Target.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using TheGame::Components::MaskType;
using TheGame::Components::PickUp;
using TheGame::Models::Model;

/// The stack takes 3 bodies at level 0 and 6 at level 1; income pays 5 at level 0 and 7 at level 1.
TheGame::Configurations::GameConfig CarryConfig() {
    TheGame::Configurations::GameConfig config = CombatTests::CombatConfig();
    // Ten is more than the five units that the largest test here beats.
    config.LevelProgression[0].EnemyGoal = 10;
    // A row's index is its level, so the rows taken over from the combat config must go first;
    // otherwise the new rows would land at higher levels.
    config.UpgradesStack.clear();
    for (int capacity : {3, 6}) {
        TheGame::Configurations::UpgradesStack row;
        row.ModStack = capacity;
        config.UpgradesStack.push_back(row);
    }
    config.UpgradesIncome.clear();
    for (int income : {5, 7}) {
        TheGame::Configurations::UpgradesIncome row;
        row.ModIncome = income;
        config.UpgradesIncome.push_back(row);
    }
    return config;
}

/// Lifts a flying body by 2 at the middle of its flight and sets it down at the end.
Engine::FloatCurve Arc() {
    // The keys lie on the parabola 8t(1 - t), with its slopes of 8 at the start and -8 at the end.
    // A quarter of the way along, the height is 1.5.
    return Engine::FloatCurve({{0, 0, 0, 8}, {0.5f, 2, 0, 0}, {1, 0, -8, 0}});
}

/// What marks the boss's body in these tests: a component registered under the boss's scene name.
class BossMarker : public TheGame::Components::Component {
protected:
    void OnInit() override {}
};

/// A hero at the origin with four stack slots on his back and a spring chain; bandits where each test
/// puts them; a police point far away until a test brings it within the hero's reach (3 + 1).
/// Frames of 0.125 s hold six fixed steps of 0.02 s; the stacking speed of 200 makes 4 units a frame.
class PickUpTest : public CombatTests::CombatScene {
protected:
    // Members with initialisers further down, such as police and counter, are built before this
    // body runs and can be used in it, although they are declared later.
    PickUpTest() {
        TheGame::Configurations::GameConfigLoader::Use(context, CarryConfig());
        // Every save adds an entry to the event list, so tests can check how many saves a landing
        // causes and what came before them.
        TheGame::Data::DataManager::SetSaveListener(context, [this](const std::string&) { Note("save"); });
        context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToHome>(
            [this](const TheGame::Messages::NavigateToHome&) { Note("NavigateToHome"); });

        FighterSetup setup;
        // The hero does not fight, so bandits fall only when a test punches them, and the frame in
        // which that happens is known.
        setup.withCombat = false;
        setup.initialHealth = 10;
        setup.mask = MaskType::Player;
        setup.sees = {MaskType::Bot, MaskType::UnstackPoint};
        setup.detectionRadius = 3.0f;
        Engine::Node& heroNode = context.CreateNode("hero");
        Engine::Node& chainNode = context.CreateNode("spring_chain", &heroNode);
        chain = &chainNode.AddBehaviour<Engine::SpringBoneChain>();
        // The slots sit one above the other behind the hero, at local heights 1.5, 2.0, 2.5 and
        // 3.0. Their names carry the index, which tests use to check who hangs where.
        for (int i = 0; i < 4; ++i) {
            Engine::Node& slot = context.CreateNode("slot" + std::to_string(i), &chainNode);
            slot.SetLocalPosition({0, 1.5f + 0.5f * static_cast<float>(i), -0.4f});
            slots.emplace_back(&slot);
        }
        stack = std::make_shared<PickUp>(Arc(), 200.0f, chain, slots);
        setup.extra = {stack};
        TheGame::Components::ComponentList components = FighterComponents(setup, hero, heroNode, &joystick);
        heroNode.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);

        // The police target has a radius of 1, which adds to the hero's detection radius of 3. At
        // 40 it is well outside that reach of 4.
        police.SetPosition({0, 0, 40});
        police.AddBehaviour<TheGame::Objects::UnitView>().components = {
            std::make_shared<TheGame::Components::Mask>(MaskType::UnstackPoint),
            std::make_shared<TheGame::Components::Target>(1.0f), counter};
    }

    std::shared_ptr<PickUp> stack;
    Fighter hero;
    Engine::SpringBoneChain* chain = nullptr;
    std::vector<Engine::NodeRef> slots;
    Engine::Node& police = context.CreateNode("police");
    std::shared_ptr<TheGame::Components::UnstackCounter> counter =
        std::make_shared<TheGame::Components::UnstackCounter>();
    std::deque<Fighter> bandits;  // a deque keeps the references Bandit hands out
    // One list for all kinds of events, so that the order between messages, value changes and
    // saves can be compared. Tests clear it after their set-up.
    std::vector<std::string> events;

    void Note(std::string event) { events.push_back(std::move(event)); }
    TheGame::Data::Data& Data() { return TheGame::Data::DataManager::Current(context); }

    /// A bandit at `position`, beaten by BeatAll.
    Fighter& Bandit(const std::string& name, glm::vec3 position) {
        FighterSetup setup;
        setup.position = position;
        // Bandits do not fight back, so the hero's health changes only when a test punches him.
        setup.withCombat = false;
        bandits.push_back(MakeFighter(name, setup));
        return bandits.back();
    }
    // Reaches every bandit made so far. One that is to stay alive must be made after this call, or
    // the others punched one by one.
    void BeatAll() {
        for (Fighter& bandit : bandits) {
            bandit.health->Punch(100);
        }
    }
    /// Bandits beaten and carried, each hanging on its slot.
    void Carry(int count) {
        // Each bandit stands 0.3 further out than the one before. The nearest is picked up first,
        // so bandits[i] ends up on slot i and the last one made is on top.
        for (int i = 0; i < count; ++i) {
            Bandit("b" + std::to_string(i), {1 + 0.3f * static_cast<float>(i), 0, 0});
        }
        // The hero must have detected the bandits before they are beaten. Of the two frames after
        // that, the first picks them up and the second brings them onto their slots. Stack level 0
        // allows a count of at most 3.
        Frame();
        BeatAll();
        Frame(2);
        ASSERT_EQ(stack->PickedUp().size(), static_cast<std::size_t>(count));
    }
    // 3.5 lies beyond the hero's own radius of 3 but within the reach of 4, so the target's radius
    // is needed for him to detect the point.
    void PoliceInReach() { police.SetPosition({0, 0, 3.5f}); }

    // Gives the models in stack order, from the bottom up, so back() is the body that will be
    // unloaded first.
    std::vector<Model*> Carried() const {
        std::vector<Model*> models;
        for (const auto& ref : stack->PickedUp()) {
            models.push_back(ref.Get());
        }
        return models;
    }
    /// Gives the hero a stack of another speed; before the first frame only.
    void StackSpeed(float speed) {
        // The new stack takes the old one's place in the component list, so the order of the
        // components stays the same. The fixture's own pointer is changed as well, or the tests
        // would go on asking the replaced stack.
        auto slower = std::make_shared<PickUp>(Arc(), speed, chain, slots);
        for (auto& component : hero.node->GetBehaviour<TheGame::Objects::UnitView>()->components) {
            if (component == stack) {
                component = slower;
            }
        }
        stack = slower;
    }
    static Model* ModelOf(const Fighter& fighter) { return fighter.health->GetModel(); }
    // The hips are the part that is carried: they are moved and hung on a slot, while the unit's
    // own node is left behind. Positions and parents of bodies are therefore read here.
    static const Engine::Node& HipsOf(const Fighter& fighter) { return fighter.hips->GetNode(); }
    bool IsStacked() const { return hero.animator->GetBool("IsStacked"); }
};

// The bandits are made in the order far, near, middle, at distances 2.5, 1 and 1.5, so a stack
// filled in order of creation would fail the check.
TEST_F(PickUpTest, AllBeatenBodiesAroundArePickedUpInOneFrameNearestFirst) {
    Fighter& far = Bandit("far", {2.5f, 0, 0});
    Fighter& near = Bandit("near", {1, 0, 0});
    Fighter& middle = Bandit("middle", {0, 0, 1.5f});
    Frame();
    BeatAll();
    Frame();
    ASSERT_EQ(Carried(), (std::vector<Model*>{ModelOf(near), ModelOf(middle), ModelOf(far)}));
    for (const Fighter* body : {&near, &middle, &far}) {
        TheGame::Components::Target* target = nullptr;
        ASSERT_TRUE(ModelOf(*body)->TryGet(target));
        EXPECT_FALSE(target->IsActive()) << "no detector sees a carried body";
        EXPECT_TRUE(body->hips->IsKinematic());
        EXPECT_TRUE(chain->IsExcluded(HipsOf(*body)));
    }
    EXPECT_FALSE(IsStacked()) << "the flag is set before the frame's pick-up";

    // The flag follows one frame after the pick-up. At 4 units a frame this frame is also enough
    // for each body to reach its slot.
    Frame();
    EXPECT_TRUE(IsStacked());
    const std::vector<const Fighter*> order{&near, &middle, &far};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const Engine::Node& hips = HipsOf(*order[i]);
        ASSERT_NE(hips.Parent(), nullptr);
        EXPECT_EQ(hips.Parent()->Name(), "slot" + std::to_string(i));
        EXPECT_EQ(hips.LocalPosition(), glm::vec3(0.0f));
        EXPECT_EQ(hips.LocalRotation(), glm::quat(1, 0, 0, 0));
    }
}

TEST_F(PickUpTest, TheStackingFlightMovesAndTurnsAtMostSpeedTimesTheFixedStepAFrame) {
    StackSpeed(10.0f);  // 10 × 0.02: 0.2 units and 0.2 degrees a frame, however many fixed steps it holds
    Fighter& body = Bandit("body", {2.5f, 0, 0});
    Frame();
    BeatAll();
    Frame();  // picked up, with the first step of its flight
    const Engine::Node& slot = *hero.node->FindChild("slot0");
    const auto distance = [&] { return glm::length(HipsOf(body).Position() - slot.Position()); };
    const auto angle = [&] {
        // Twice the arc cosine of the dot product is the angle between two rotations. The absolute
        // value treats a quaternion and its negative as equal, and the limit of 1 keeps a rounding
        // error from making acos return NaN.
        return glm::degrees(
            2.0f * std::acos(std::min(std::abs(glm::dot(HipsOf(body).Rotation(), slot.Rotation())), 1.0f)));
    };
    const float d0 = distance();
    const float a0 = angle();
    // Three frames hold about eighteen fixed steps, yet the body may only move 3 × 0.2 = 0.6: the
    // flight advances once a frame, by the length of one fixed step.
    Frame(3);
    EXPECT_NEAR(distance(), d0 - 0.6f, 1e-4f);
    // With hardly any turn left, the rotation would reach its goal within these frames and the
    // difference would no longer be 0.6 degrees.
    if (a0 > 1.0f) {
        EXPECT_NEAR(angle(), a0 - 0.6f, 1e-2f);
    }
    EXPECT_EQ(HipsOf(body).Parent(), body.node) << "on its way";
    // Enough frames for the whole distance, although part of it is already flown. From 3.1 this
    // gives 16 frames, while the remaining 2.5 needs 13.
    Frame(static_cast<int>(d0 / 0.2f) + 1);
    EXPECT_EQ(HipsOf(body).Parent(), &slot);
}

TEST_F(PickUpTest, ALivingOpponentNearStopsPickingUpAndUnloading) {
    Carry(1);
    Bandit("beaten", {1, 0, 1});
    Fighter& living = Bandit("living", {-2, 0, 0});
    PoliceInReach();
    // All bandits are still alive in this frame, so the hero detects them and the police point
    // before one is beaten.
    Frame();
    bandits[1].health->Punch(100);
    Frame(4);
    EXPECT_EQ(Carried().size(), 1u) << "neither picked up nor unloaded while one lives";
    EXPECT_EQ(counter->Collected(), 0);

    living.health->Punch(100);
    // With the last opponent down, the two bodies join the one already carried, making three, and
    // the unloading in the same frame takes the top one off again, leaving two.
    Frame();
    EXPECT_EQ(Carried().size(), 2u) << "both picked up, and the top body leaves at once";
    Frame(8);
    EXPECT_EQ(counter->Collected(), 3) << "each flew to the police point, not onto a body";
}

TEST_F(PickUpTest, TheStackHoldsModStackOfItsLevelAndNeverMoreThanItsSlots) {
    for (int i = 0; i < 5; ++i) {
        Bandit("b" + std::to_string(i), {0.5f + 0.4f * static_cast<float>(i), 0, 0});
    }
    Frame();
    BeatAll();
    Frame(2);
    // The bandits stand at 0.5, 0.9, 1.3, 1.7 and 2.1, so the three nearest fill the stack and
    // bandits[2] is on top.
    ASSERT_EQ(Carried().size(), 3u) << "ModStack 3 at stack level 0";
    EXPECT_EQ(Carried().back(), ModelOf(bandits[2]));
    TheGame::Components::Target* left = nullptr;
    ASSERT_TRUE(ModelOf(bandits[3])->TryGet(left));
    EXPECT_TRUE(left->IsActive()) << "it lies where it was beaten";
    EXPECT_EQ(HipsOf(bandits[3]).Parent(), bandits[3].node);

    Data().currentUpgradeStack.SetValue(1);  // ModStack 6, but there are 4 slots
    // Raising the level takes effect without any other call: the next frame picks up one more
    // body, up to the lower of 6 and the 4 slots. The fifth stays on the ground.
    Frame();
    EXPECT_EQ(stack->Capacity(), 4u);
    EXPECT_EQ(Carried().size(), 4u);
    Frame(3);
    EXPECT_EQ(Carried().size(), 4u);
}

TEST_F(PickUpTest, BeatenUnitsLeftLyingDoNotStandBetweenTheHeroAndThePolice) {
    // One without a ragdoll is never picked up; one beyond the stack's room stays too.
    Engine::Node& plain = context.CreateNode("plain");
    plain.SetPosition({0.5f, 0, 0});
    // One point of health, so the punch of 5 below beats it. It has no hips to carry, which is why
    // it stays although it lies nearest to the hero.
    auto plainHealth = std::make_shared<TheGame::Components::Health>(1, false);
    plain.AddBehaviour<TheGame::Objects::UnitView>().components = {
        std::make_shared<TheGame::Components::UnitAnimation>(&plain.AddBehaviour<Engine::Animator>()),
        std::make_shared<TheGame::Components::Mask>(MaskType::Bot),
        std::make_shared<TheGame::Components::Target>(0.5f), plainHealth};
    for (int i = 0; i < 4; ++i) {
        Bandit("b" + std::to_string(i), {1 + 0.3f * static_cast<float>(i), 0, 0});
    }
    Frame();
    plainHealth->Punch(5);
    BeatAll();
    Frame(2);
    ASSERT_EQ(Carried().size(), 3u);
    PoliceInReach();
    const int coins = Data().currentCoins.Value();
    Frame(12);
    // The fourth body took the room the others left; every flight went to the police point.
    EXPECT_TRUE(Carried().empty());
    EXPECT_EQ(counter->Collected(), 4);
    // Four bodies at 5 coins each; the one without a ragdoll pays nothing.
    EXPECT_EQ(Data().currentCoins.Value(), coins + 20);
    TheGame::Components::Target* lying = nullptr;
    ASSERT_TRUE(plain.GetBehaviour<TheGame::Objects::UnitView>()->GetModel()->TryGet(lying));
    EXPECT_TRUE(lying->IsActive()) << "the body without a ragdoll still lies there";
}

TEST_F(PickUpTest, AtThePoliceTheTopBodyLeavesFirstOneAFrameAndEachLandingPaysCountsAndSaves) {
    Carry(3);
    // With the tutorial still open, the first landing would also send the player home and add
    // events that are not wanted here.
    Data().tutorialCompleted.SetValue(true);
    const int coins = Data().currentCoins.Value();
    stack->Delivered.Connect({}, false, [&](const PickUp::Delivery& delivery) {
        Note(delivery.body->Name() + ":" + std::to_string(delivery.coins));
    });
    Data().currentCoins.SubscribeUnbound([&](const int& value) { Note("coins=" + std::to_string(value)); });
    events.clear();

    PoliceInReach();
    Frame();
    EXPECT_EQ(Carried(), (std::vector<Model*>{ModelOf(bandits[0]), ModelOf(bandits[1])}));
    EXPECT_EQ(HipsOf(bandits[2]).Parent(), nullptr) << "off its slot, flying";
    Frame(2);
    EXPECT_TRUE(Carried().empty());
    EXPECT_TRUE(IsStacked()) << "set before this frame's unload";
    Frame();
    EXPECT_FALSE(IsStacked());

    // Steps of 0.125 s at 0, 0.125 ... 0.5: in its fifth frame the body is on the point, and it lands
    // in the frame after.
    Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(glm::length(HipsOf(bandits[2]).Position() - police.Position()), 0.0f, 1e-4f);
    Frame();
    EXPECT_FALSE(bandits[2].hips->IsKinematic()) << "it drops at the point";
    // Counted from the frame in which the police point came into reach, the bodies leave in frames
    // 1, 2 and 3 and land in frames 6, 7 and 8. This is frame 8, so all three have landed.
    Frame(2);
    // Each landing raises Delivered first, then the coins change, then the save follows, and a
    // landing is complete before the next one begins.
    EXPECT_EQ(events, (std::vector<std::string>{"b2:5", "coins=" + std::to_string(coins + 5), "save", "b1:5",
                                                "coins=" + std::to_string(coins + 10), "save", "b0:5",
                                                "coins=" + std::to_string(coins + 15), "save"}));
    EXPECT_EQ(counter->Collected(), 3);
}

TEST_F(PickUpTest, TheIncomeLevelOfTheMomentOfLandingDecidesThePay) {
    Carry(2);
    Data().tutorialCompleted.SetValue(true);
    const int coins = Data().currentCoins.Value();
    PoliceInReach();
    Frame(6);  // the first body has landed, the second is on its way
    EXPECT_EQ(Data().currentCoins.Value(), coins + 5);
    // Changed while the second body is in the air. It then pays 7 and not the 5 that held when it
    // left the stack.
    Data().currentUpgradeIncome.SetValue(1);
    Frame();
    EXPECT_EQ(Data().currentCoins.Value(), coins + 5 + 7);
}

TEST_F(PickUpTest, TheUnloadArcKeepsTheFrameTimeOfTheFrameItStartedIn) {
    Carry(1);
    Data().tutorialCompleted.SetValue(true);
    PoliceInReach();
    const glm::vec3 start = HipsOf(bandits[0]).Position();
    Frame();  // the flight begins with a step at 0; it keeps steps of 0.125 s, whatever frames follow
    // The first step of the flight is at time 0, so the body has left the stack but has not moved
    // yet, and exact equality holds.
    EXPECT_EQ(HipsOf(bandits[0]).Position(), start);
    // The frame is twice as long as the first, but the flight still advances by 0.125 s of its 0.5
    // s.
    context.Step(0.25f);  // the step at 0.125: a quarter of the way, lifted by the curve at 0.25
    // The curve lifts the goal and not the body itself. A quarter of the way along, the body
    // therefore rises by only a quarter of the curve's height, 0.25 × 1.5 = 0.375.
    const glm::vec3 goal = police.Position() + glm::vec3(0, Arc().Evaluate(0.25f), 0);
    EXPECT_NEAR(glm::length(HipsOf(bandits[0]).Position() - (start + 0.25f * (goal - start))), 0.0f, 1e-4f);
    const int coins = Data().currentCoins.Value();
    // Frames of 0.01 s move the flight on by 0.125 s as well, so three of them take it from 0.125
    // to 0.5 and onto the point. Payment waits for the frame after.
    for (int i = 0; i < 3; ++i) {
        context.Step(0.01f);  // steps at 0.25, 0.375 and 0.5
    }
    EXPECT_NEAR(glm::length(HipsOf(bandits[0]).Position() - police.Position()), 0.0f, 1e-4f);
    EXPECT_EQ(Data().currentCoins.Value(), coins);
    context.Step(0.01f);
    EXPECT_EQ(Data().currentCoins.Value(), coins + 5);
}

TEST_F(PickUpTest, TheFlightFollowsAGoalThatMovesAndKeepsTheLastPlaceOfOneThatGoes) {
    Carry(2);
    Data().tutorialCompleted.SetValue(true);
    PoliceInReach();
    Frame(3);
    police.SetPosition({0, 0, 3.0f});
    // The top body left in the first of these frames and is now in its fifth, at the end of its
    // flight, so it must be on the point's new place.
    Frame(2);
    EXPECT_NEAR(glm::length(HipsOf(bandits[1]).Position() - police.Position()), 0.0f, 1e-4f);
    police.Destroy();
    // Both bodies land in these two frames, after the point is gone. Only x and z are compared,
    // because a body that has landed is no longer kinematic and its height can change.
    Frame(2);
    const glm::vec3 landed = HipsOf(bandits[0]).Position();
    EXPECT_NEAR(glm::length(glm::vec2(landed.x, landed.z) - glm::vec2(0, 3.0f)), 0.0f, 1e-4f)
        << "it flew on to where the point last stood";
}

TEST_F(PickUpTest, LeavingThePoliceMidUnloadLetsTheFlightsLandAndKeepsTheRest) {
    Carry(3);
    Data().tutorialCompleted.SetValue(true);
    const int coins = Data().currentCoins.Value();
    PoliceInReach();
    Frame();  // one body leaves
    police.SetPosition({0, 0, 40});
    // The body already flying lands and pays, as a flight once begun does not need the hero near.
    // The other two stay on his back because he no longer detects the point.
    Frame(8);
    EXPECT_EQ(Carried().size(), 2u);
    EXPECT_EQ(Data().currentCoins.Value(), coins + 5);
    EXPECT_EQ(counter->Collected(), 1);
}

TEST_F(PickUpTest, TheFirstArrestOfANewGameSendsThePlayerHomeOnce) {
    Carry(2);
    Data().firstArrested.SubscribeUnbound([&](const bool& v) { Note(v ? "arrested" : "not arrested"); });
    events.clear();
    PoliceInReach();
    Frame(10);
    // Both bodies land within the ten frames. The first one sends the player home and sets the
    // flag before its save; the second adds nothing but its own save.
    EXPECT_EQ(events, (std::vector<std::string>{"NavigateToHome", "arrested", "save", "save"}));
    EXPECT_TRUE(Data().firstArrested.Value());
}

TEST_F(PickUpTest, TheBossesBodyCompletesTheLevelAfterTheCoinsAndTheCountAndBeforeTheSave) {
    // Registers the marker under the name by which the boss is recognised; the class itself has no
    // behaviour.
    context.Service<Engine::TypeRegistry>().Component<BossMarker>("CombatBoss");
    Engine::Node& levelNode = context.CreateNode("level");
    levelNode.AddBehaviour<TheGame::Levels::Level>();
    Bandit("boss", {1, 0, 0});
    // Added before the first frame, while the unit's component list can still be changed, as with
    // StackSpeed.
    bandits.back().node->GetBehaviour<TheGame::Objects::UnitView>()->components.push_back(
        std::make_shared<BossMarker>());
    Frame();
    BeatAll();
    Frame(2);
    ASSERT_EQ(Carried().size(), 1u);
    Data().currentCoins.SubscribeUnbound([&](const int&) { Note("coins"); });
    Data().tutorialCompleted.SubscribeUnbound([&](const bool& done) {
        // Reading the counter inside the callback shows that the body was already counted when the
        // level was completed, which the order of events alone would not tell.
        Note("completed=" + std::to_string(done) + " counted=" + std::to_string(counter->Collected()));
    });
    events.clear();
    PoliceInReach();
    Frame(8);
    // Completing the level raises and saves the stage; the landing's own save comes last.
    EXPECT_EQ(events,
              (std::vector<std::string>{"coins", "NavigateToHome", "completed=1 counted=1", "save", "save"}));
    EXPECT_EQ(Data().currentStage, 1);
}

TEST_F(PickUpTest, ABodyUnloadedOnItsWayToTheSlotHasThatFlightStoppedFirst) {
    StackSpeed(10.0f);  // about 13 frames to the slot
    Fighter& body = Bandit("body", {2.5f, 0, 0});
    Data().tutorialCompleted.SetValue(true);
    Frame();
    BeatAll();
    Frame();
    ASSERT_EQ(Carried().size(), 1u);
    Frame();
    PoliceInReach();
    // Twenty frames outlast both flights: six to the police point and about thirteen to the slot.
    // A stacking flight that was still running would have pulled the body back to the hero by now.
    Frame(20);
    EXPECT_TRUE(Carried().empty());
    EXPECT_EQ(HipsOf(body).Parent(), nullptr) << "it never went onto the slot";
    const glm::vec3 lies = HipsOf(body).Position();
    EXPECT_LT(glm::length(glm::vec2(lies.x, lies.z) - glm::vec2(0, 3.5f)), 0.1f)
        << "it stays where it landed";
    EXPECT_EQ(counter->Collected(), 1);
}

TEST_F(PickUpTest, WhenTheHeroDiesEverythingHeCarriesIsDestroyedUnpaid) {
    Carry(2);
    // Handles are taken before the hero dies, since they can be asked whether their node still
    // exists, which a plain reference to a destroyed node cannot.
    Engine::NodeRef hips(&bandits[0].hips->GetNode());
    Engine::NodeRef view(bandits[1].node);
    const int coins = Data().currentCoins.Value();
    hero.health->Punch(100);
    // No frame is stepped between the punch and this check, so the stack must be emptied during
    // the punch itself.
    EXPECT_TRUE(Carried().empty());
    EXPECT_FALSE(hips.Alive()) << "the hips hung on the hero's slot: they go too";
    EXPECT_FALSE(view.Alive());
    // The police point comes into reach only after the death, to show that nothing is left that
    // could still be unloaded, paid or counted.
    PoliceInReach();
    Frame(10);
    EXPECT_EQ(Data().currentCoins.Value(), coins);
    EXPECT_EQ(counter->Collected(), 0);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
