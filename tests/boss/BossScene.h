#pragma once

// A tiny roof for the boss's tests: the fighting's fixture (controllers, progress in memory, its
// configuration, frames of an eighth of a second) with a boss made of the components the shipped one
// lists, his danger-zone indicator, fill and blast, and a hero who only walks (no fists) unless a
// test gives him some.

#include <memory>
#include <string>
#include <vector>

#include "boss/CombatBoss.h"
#include "combat/CombatScene.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/ParticleEffect.h"

namespace BossTests {

using CombatTests::Fighter;
using CombatTests::kFrame;
using TheGame::Components::CombatBoss;

/// Two frames of reach each way: a half-second push of 3 units, a half-second zone of radius 1.5.
inline CombatBoss::Settings TestSettings() {
    CombatBoss::Settings s;
    s.punchRadius = 2.0f;
    s.punchCooldown = 2.0f;
    s.punchForce = 3.0f;
    s.punchDuration = 0.5f;
    s.punchDamage = 2;
    s.rangedRadius = 1.5f;
    s.rangedDuration = 0.5f;
    s.rangedCooldown = 10.0f;
    s.rangedDamage = 3;
    return s;
}

struct Boss {
    Fighter fighter;
    std::shared_ptr<CombatBoss> combat;
    Engine::Node* indicator = nullptr;
    Engine::Node* fill = nullptr;
    Engine::ParticleEffect* explode = nullptr;

    /// How many times the boss was sent "Attack".
    int Punches() const {
        int count = 0;
        for (const std::string& name : fighter.Triggers()) {
            count += name == "Attack" ? 1 : 0;
        }
        return count;
    }
};

class BossScene : public CombatTests::CombatScene {
protected:
    /// As in the shipped level, the units' capsules pass through their own bones.
    BossScene() { context.Service<Engine::PhysicsWorld>().SetLayersCollide(8, 9, false); }

    /// The boss at `position`: his animation, a Bot mask, a target, a detector that sees the Player
    /// within `detectionRadius`, `health` hit points, his ragdoll, then the fight; the indicator (with
    /// its fill) and the blast hang under him, as in his template.
    Boss MakeBoss(glm::vec3 position = glm::vec3(0.0f), const CombatBoss::Settings& settings = TestSettings(),
                  int health = 20, float detectionRadius = 8.0f) {
        Boss made;
        Engine::Node& node = context.CreateNode("boss");
        node.SetPosition(position);
        made.indicator = &context.CreateNode("zone", &node);
        made.fill = &context.CreateNode("zone_fill", made.indicator);
        Engine::Node& blast = context.CreateNode("blast", &node);
        made.explode = &blast.AddBehaviour<Engine::ParticleEffect>();
        made.combat = std::make_shared<CombatBoss>(settings, made.indicator->Handle(), made.fill->Handle(),
                                                   Engine::Ref<Engine::ParticleEffect>(made.explode));
        CombatTests::FighterSetup setup;
        setup.position = position;
        setup.initialHealth = health;
        setup.withCombat = false;
        setup.sees = {TheGame::Components::MaskType::Player};
        setup.detectionRadius = detectionRadius;
        setup.extra = {made.combat};
        TheGame::Components::ComponentList components =
            FighterComponents(setup, made.fighter, node, &joystick);
        node.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        return made;
    }

    /// The hero with a capsule of radius 0.4 on the units' layer, at `position`; his health follows
    /// the power level (10 + 5 per level here). Without fists unless `withCombat`.
    Fighter MakeWalker(glm::vec3 position, bool withCombat = false) {
        CombatTests::FighterSetup setup;
        setup.position = position;
        setup.initialHealth = 0;
        setup.useRevive = true;
        setup.hero = true;
        setup.mask = TheGame::Components::MaskType::Player;
        setup.sees = {TheGame::Components::MaskType::Bot};
        setup.attackRadius = 2.0f;
        setup.withCombat = withCombat;
        Fighter hero = MakeFighter("hero", setup);
        auto& capsule = hero.node->AddBehaviour<Engine::CapsuleCollider>();
        capsule.SetCenter({0, 1.05f, 0});
        capsule.SetRadius(0.4f);
        capsule.SetHeight(2.0f);
        capsule.SetLayer(8);
        return hero;
    }
};

}  // namespace BossTests
