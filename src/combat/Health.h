#pragma once

// Hit points of a fighting unit (the hero, every bandit, the boss): it takes the punches, decides
// death, lets the body go limp, holds the hero's stick while he is down and, where the scene asks for
// it, brings the unit back where it started.
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/reactive/Observable.h"
#include "platform/routines/Routine.h"
#include "platform/scenedata/SceneEvent.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class UnitAnimation;

/// CurrentHealth is the game's death signal: its change to 0 is what the bandits' legs, the spawn
/// points, the carried stack, the level triggers and the boss listen for (filtered to 0). Those
/// listeners run inside the killing Punch, before the unit's own death handling, so they still see
/// Dead() false and the body animated.
///
/// A scene InitialHealth of 0 or less makes the maximum follow the saved power level: every
/// notification of the level (a purchase forces one) sets both the maximum and the current health to
/// that level's ModHealth, so a purchase also heals. A positive InitialHealth ignores the level.
///
/// A unit with Health has a UnitAnimation (scene data refuses one without); its Ragdoll, Control and
/// Movement are used when present.
class Health : public Component {
public:
    /// Seconds from death to revive, for units with useRevive.
    static constexpr double kReviveDelay = 5.0;

    Health() = default;
    Health(int initialHealth, bool useRevive, Engine::NodeRef stunFXObject = {})
        : initialHealth(initialHealth), stunFXObject(stunFXObject), useRevive(useRevive) {}

    /// Current health, 0..InitialHealth() after any hit; 0 is dead. 0 until OnInit.
    Engine::Observable<int> CurrentHealth;
    /// Scene event hooks: invoked on every hit, and once per death.
    Engine::SceneEvent OnGotDamage;
    Engine::SceneEvent OnDie;
    /// The maximum, which Punch clamps to.
    int InitialHealth() const { return initialHealth; }
    /// True from the end of the death handling until a revive completes.
    bool Dead() const { return dead; }
    /// Where the unit stood at OnInit: where a revive puts it back.
    const glm::vec3& StartPosition() const { return startPosition; }

    /// One hit: health - damage, kept in 0..InitialHealth() (a negative damage heals); then the
    /// "GetDamage" trigger and OnGotDamage; at 0 the death handling, once per death. A hit on a dead
    /// unit notifies nobody but still fires the trigger and the hook.
    void Punch(int damage);
    /// Part of the interface; neither changes anything, and nothing calls them.
    void Heal(int count) { (void)count; }
    void SetHealth(int value) { (void)value; }
    /// Hides the stun effect's node, if there is one (a beaten body being picked up).
    void DisableStunEffect();

    /// Asks the first other model with unit bars for a bar over this unit.
    void OnReady() override;

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void ApplyHealth(int level);
    /// Ragdoll on, the stick held, the revive started, OnDie, then Dead.
    void Die();
    void SetBar();
    Engine::Routine Revive();

    int initialHealth = 0;
    bool dead = false;
    UnitAnimation* animator = nullptr;  // a sibling: it lives exactly as long as this component
    glm::vec3 startPosition{0.0f};
    Engine::NodeRef stunFXObject;
    bool useRevive = false;
};

}  // namespace TheGame::Components
