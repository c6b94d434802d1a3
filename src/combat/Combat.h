#pragma once

// The close fight of the hero and of every bandit, one component with the same rules on both sides:
// each rendered frame it picks the nearest living unit its detector sees and hits it when it is in
// reach and the attack interval has passed; the hero it also turns toward that unit.
#include <vector>

#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

class Control;
class Health;
class Movement;
class UnitAnimation;
class UnitDetector;

/// The hero is the unit with a joystick Control: he deals the ModDamage of his saved power level,
/// read at the moment of each hit, and while a living unit is detected his stick does not turn him,
/// this does. A bandit deals the configured DefaultAttackPower and is turned by its legs.
///
/// Both tests include equality: a unit exactly `attackRadius` away is in reach, and a timer exactly
/// at DefaultAttackRate allows the hit. The timer grows every frame the unit is alive, so the first hit
/// after a quiet spell lands in the first frame a target is in reach; after a hit it restarts at 0
/// and already holds that frame's time. It stands still while the unit is dead.
///
/// The unit has a UnitDetector, a UnitAnimation and a Health (scene data refuses a Combat without
/// them).
class Combat : public Component {
public:
    Combat() = default;
    explicit Combat(float attackRadius) : attackRadius(attackRadius) {}

    /// Seconds since the last hit.
    float CurrentTimer() const { return currentTimer; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    void Attack(Health& targetHealth);
    /// Takes or gives back its hold on the stick's turning.
    void HoldFacing(bool hold);

    float attackRadius = 0.0f;
    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    UnitAnimation* animator = nullptr;
    Movement* movement = nullptr;
    Control* control = nullptr;
    Health* myhp = nullptr;
    float currentTimer = 0.0f;
    bool holdsFacing = false;
    // What the detector sees, read afresh every frame into the same buffer.
    std::vector<Models::Model*> around;
};

}  // namespace TheGame::Components
