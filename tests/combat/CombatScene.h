#pragma once

// A tiny level for the fighting's tests: a unit controller and a user-interface controller,
// progress kept in memory, a configuration of the tests' own, and fighters made of the components a
// test asks for (a body of two bones, an animator, a mask, a target, a detector, health, fists).

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "combat/Combat.h"
#include "combat/Health.h"
#include "framework/UIController.h"
#include "framework/UIView.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/Engine.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Joystick.h"
#include "progress/DataManager.h"
#include "progress/GameConfig.h"
#include "support/InMemoryProgress.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Ragdoll.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace CombatTests {

using TheGame::Components::Combat;
using TheGame::Components::ComponentList;
using TheGame::Components::Health;
using TheGame::Components::MaskType;

/// One hit a second for everyone, bandits deal 2; power level n deals n + 1 and holds 10 + 5n.
inline TheGame::Configurations::GameConfig CombatConfig() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(1);
    config.DefaultMoveSpeed = 4.0f;
    config.DefaultAttackRate = 1.0f;
    config.DefaultAttackPower = 2;
    for (int level = 0; level < 3; ++level) {
        TheGame::Configurations::UpgradesLevel row;
        row.ModDamage = level + 1;
        row.ModHealth = 10 + 5 * level;
        config.UpgradesLevel.push_back(row);
    }
    TheGame::Configurations::UpgradesSpeed speed;
    speed.ModSpeed = 100.0f;
    config.UpgradesSpeed.push_back(speed);
    config.UpgradesStack.resize(1);
    config.UpgradesIncome.resize(1);
    return config;
}

/// Frames of an eighth of a second: times and sums stay exact in binary.
constexpr float kFrame = 0.125f;

/// A fighter as the tests see it: its node, its animator and its components.
struct Fighter {
    Engine::Node* node = nullptr;
    Engine::Animator* animator = nullptr;
    Engine::RigidBody* hips = nullptr;
    std::shared_ptr<Health> health;
    std::shared_ptr<Combat> combat;
    std::shared_ptr<TheGame::Components::UnitDetector> detector;
    std::shared_ptr<TheGame::Components::Control> control;
    std::shared_ptr<TheGame::Components::Movement> movement;

    /// The triggers the animator was sent, in order.
    std::vector<std::string> Triggers() const {
        std::vector<std::string> names;
        for (const auto& request : animator->Requests()) {
            if (request.kind == Engine::Animator::RequestKind::Trigger) {
                names.push_back(request.name);
            }
        }
        return names;
    }
};

/// What a fighter is made of; each test sets what it needs.
struct FighterSetup {
    glm::vec3 position{0.0f};
    int initialHealth = 5;
    bool useRevive = false;
    float attackRadius = 1.5f;
    bool withCombat = true;
    /// The hero: a joystick Control and a Movement.
    bool hero = false;
    MaskType mask = MaskType::Bot;
    std::vector<MaskType> sees{MaskType::Player};
    float detectionRadius = 5.0f;
    /// Components added after the others (a probe of the test's own).
    ComponentList extra;
};

class CombatScene : public ::testing::Test {
protected:
    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(CombatConfig());
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& unitController =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    TheGame::Controllers::UIController& uiController =
        controllers.AddBehaviour<TheGame::Controllers::UIController>();
    Engine::Node& joystickNode = context.CreateNode("joystick");
    Engine::Joystick& joystick = joystickNode.AddBehaviour<Engine::Joystick>();

    /// The animators keep their latest requests, for the tests to read.
    CombatScene() {
        context.Service<Engine::AnimatorWatch>().SetKeptRequests(Engine::Animator::kKeptRequests);
    }

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(); }

    /// The components of a fighter, in the order scene data lists them, on a new node (registered at
    /// the next frame's start).
    static ComponentList FighterComponents(const FighterSetup& setup, Fighter& made, Engine::Node& node,
                                           Engine::Joystick* joystick) {
        made.node = &node;
        made.animator = &node.AddBehaviour<Engine::Animator>();
        Engine::Node& hipsNode = node.GetContext().CreateNode("hips", &node);
        hipsNode.SetLocalPosition({0, 1, 0});
        hipsNode.AddBehaviour<Engine::BoxCollider>().SetLayer(9);
        made.hips = &hipsNode.AddBehaviour<Engine::RigidBody>();
        ComponentList components;
        if (setup.hero) {
            made.movement = std::make_shared<TheGame::Components::Movement>();
            made.control = std::make_shared<TheGame::Components::Control>(joystick);
            components.push_back(made.movement);
            components.push_back(made.control);
        }
        components.push_back(std::make_shared<TheGame::Components::UnitAnimation>(made.animator));
        components.push_back(std::make_shared<TheGame::Components::Mask>(setup.mask));
        components.push_back(std::make_shared<TheGame::Components::Target>(0.5f));
        made.detector =
            std::make_shared<TheGame::Components::UnitDetector>(false, setup.sees, setup.detectionRadius);
        components.push_back(made.detector);
        made.health = std::make_shared<Health>(setup.initialHealth, setup.useRevive);
        components.push_back(made.health);
        components.push_back(std::make_shared<TheGame::Components::Ragdoll>(
            made.hips, std::vector<Engine::Ref<Engine::RigidBody>>{}));
        if (setup.withCombat) {
            made.combat = std::make_shared<Combat>(setup.attackRadius);
            components.push_back(made.combat);
        }
        components.insert(components.end(), setup.extra.begin(), setup.extra.end());
        return components;
    }

    Fighter MakeFighter(const std::string& name, const FighterSetup& setup) {
        Fighter made;
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition(setup.position);
        ComponentList components = FighterComponents(setup, made, node, &joystick);
        node.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        return made;
    }

    Fighter MakeHero(glm::vec3 position = glm::vec3(0.0f), int initialHealth = 0, bool useRevive = true) {
        FighterSetup setup;
        setup.position = position;
        setup.initialHealth = initialHealth;
        setup.useRevive = useRevive;
        setup.hero = true;
        setup.mask = MaskType::Player;
        setup.sees = {MaskType::Bot};
        setup.attackRadius = 2.0f;
        return MakeFighter("hero", setup);
    }

    Fighter MakeBandit(const std::string& name, glm::vec3 position, int initialHealth = 5) {
        FighterSetup setup;
        setup.position = position;
        setup.initialHealth = initialHealth;
        return MakeFighter(name, setup);
    }

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(kFrame);
        }
    }
};

/// Records every value a unit's health takes, as its subscribers hear it.
inline std::shared_ptr<std::vector<int>> RecordHealth(Health& health) {
    auto values = std::make_shared<std::vector<int>>();
    health.CurrentHealth.SubscribeUnbound([values](const int& value) { values->push_back(value); });
    return values;
}

}  // namespace CombatTests
