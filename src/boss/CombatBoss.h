#pragma once

// The boss's fight on the skyscraper's roof: he punches the hero away when he comes close and drops
// exploding danger zones on him from afar; his death announces itself so the jump points open and
// the tutor sends the player on to the police.
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "framework/ModelRef.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Signal.h"
#include "platform/routines/Routine.h"

namespace Engine {
class Node;
class ParticleEffect;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Objects {
class BossRangedBullet;
}

namespace TheGame::Components {

class Health;
class UnitAnimation;
class UnitDetector;

/// Both attacks aim at the detector's closest target and run on cooldowns counted in frame time.
/// Both are ready from the start: a counter only grows while below its cooldown and is reset to 0 by
/// its attack, and the frame in which it reaches the cooldown only adds time.
///
/// Reach is the detector's CurrentDistance (measured by its own walk this frame, so the detector
/// stands before this component): at most `punchRadius` is a punch, beyond it a danger zone, so one
/// frame starts at most one of them and `rangedRadius` never limits the zone's reach.
///
/// - Punch: the "Attack" trigger, Punch(punchDamage) on the target's Health, then a knock-back that
///   slides the target away from the boss for `punchDuration` seconds of frame time while its stick
///   is blocked. The push is horizontal and `punchForce` long less the height share of the direction
///   (a target on higher or lower ground goes less far); a target at the boss's own position is not
///   pushed. What the target runs into stops it (Movement::SetPosition). A dead target is punched and
///   pushed like a living one, but the push's end leaves its stick blocked (its death blocked it, its
///   revive frees it). A target without Health is not punched but the cooldown starts over.
/// - Danger zone: the shared indicator is put where the target stands (lifted 0.01) and shown, its
///   fill grows from nothing over `rangedDuration` seconds of frame time; then the explosion plays
///   and the target is hit with `rangedDamage` if its contact bound overlaps the zone where the
///   indicator is at that moment. A newer zone moves the indicator and restarts the fill.
///
/// When his health changes to 0 (the value heard as this subscribes is not a change, so his Health
/// may stand before or after this in his components) he stops both routines, hides the indicator and hangs it
/// under himself again, publishes BossDieMessage and, while the tutorial is not completed, NavigateToPolice.
/// A knock-back cut short ends as a finished one does.
///
/// The boss needs a UnitDetector, a UnitAnimation and a Health (scene data refuses him without);
/// his detector must see only units with a Control, a Movement, a Target and a Health: the hero.
class CombatBoss : public Component {
public:
    CombatBoss() = default;

    /// What the runner observes of a danger zone: whom it aims at and where, and, at its blast,
    /// whether it hit.
    struct RangedAttack {
        Models::ModelRef<Models::Model> target;
        glm::vec3 position{0.0f};
        bool hit = false;
    };
    /// A zone appeared (hit is false); a zone blasted.
    Engine::Signal<RangedAttack> ZoneShown;
    Engine::Signal<RangedAttack> ZoneBlasted;

    /// Seconds counted toward the next punch and the next danger zone.
    float CurrentCooldownPunch() const { return currentCooldownPunch; }
    float CurrentCooldownRanged() const { return currentCooldownRanged; }

    struct Settings {
        float punchRadius = 0.0f;
        float punchCooldown = 0.0f;
        float punchForce = 0.0f;
        float punchDuration = 0.0f;
        int punchDamage = 0;
        float rangedRadius = 0.0f;
        float rangedDuration = 0.0f;
        float rangedCooldown = 0.0f;
        int rangedDamage = 0;
    };
    /// For code that builds a boss without scene data (the tests).
    CombatBoss(const Settings& settings, Engine::Ref<Engine::Node> rangedIndicator,
               Engine::Ref<Engine::Node> rangedFill, Engine::Ref<Engine::ParticleEffect> explode);

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    void OnDead();
    void TryPunch(float delta);
    void TryAttackRanged(float delta);
    Engine::Routine PunchRoutine(Models::ModelRef<Models::Model> unit);
    Engine::Routine RangedRoutine(Models::ModelRef<Models::Model> unit);
    /// Outside the routines: g++ 12 mishandles the temporaries of a braced value inside a coroutine.
    static void Tell(Engine::Signal<RangedAttack>& signal, const Models::ModelRef<Models::Model>& unit,
                     const glm::vec3& position, bool hit);

    float punchRadius = 0.0f;
    float punchCooldown = 0.0f;
    float punchForce = 0.0f;
    float punchDuration = 0.0f;
    int punchDamage = 0;
    float rangedRadius = 0.0f;
    float rangedDuration = 0.0f;
    float rangedCooldown = 0.0f;
    int rangedDamage = 0;
    Engine::Ref<Engine::Node> rangedIndicator;
    Engine::Ref<Engine::Node> rangedFill;
    Engine::Ref<Objects::BossRangedBullet> projectile;  // named by the data, used by nothing
    Engine::Ref<Engine::ParticleEffect> explode;

    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    float currentCooldownPunch = 0.0f;
    float currentCooldownRanged = 0.0f;
    UnitAnimation* animator = nullptr;
    Health* health = nullptr;
    bool listening = false;  // past the value the health subscription hears at once
};

}  // namespace TheGame::Components
