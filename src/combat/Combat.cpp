/*
 * Runs one unit's punching and, for a unit with a Control, its turning toward the enemy. Each
 * update looks for a living target first, then tests reach and timer, strikes, and finally adds
 * the frame's time. The order matters: the timer is tested before it grows, so a hit counts time
 * from earlier frames. Every way out of the update settles the hold on the stick, so it is not
 * kept once the target or the unit's own life is gone.
 */
#include "combat/Combat.h"

#include <glm/glm.hpp>

#include "combat/Health.h"
#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Row.h"
#include "units/Control.h"
#include "units/Movement.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

void Combat::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(detector);
        owner->TryGet(animator);
        owner->TryGet(movement);
        owner->TryGet(control);
        owner->TryGet(myhp);
    }
}

void Combat::OnUpdate(float deltaTime) {
    if (myhp == nullptr || myhp->Dead()) {
        HoldFacing(false);  // his death holds him now
        return;
    }
    Models::Model* targetModel = nullptr;
    Health* targetHealth = nullptr;
    if (detector != nullptr) {
        detector->AroundNow(around);
        // The first living entry wins, so picking the nearest rests on the order in which the
        // detector fills the buffer. Models without a Health and beaten ones are passed over,
        // which lets a living unit behind a body be chosen.
        for (Models::Model* candidate : around) {
            Health* health = nullptr;
            if (candidate->TryGet(health) && !health->Dead()) {
                targetModel = candidate;
                targetHealth = health;
                break;
            }
        }
    }
    const Engine::Node* own = ViewNode();
    const Engine::Node* other = targetModel != nullptr ? targetModel->ViewNode() : nullptr;
    if (own == nullptr || other == nullptr) {
        HoldFacing(false);
        // Waiting without a target still charges the timer.
        currentTimer += deltaTime;
        return;
    }
    const glm::vec3 offset = other->Position() - own->Position();
    const float distance = glm::length(offset);
    // With a rate of 1.0 and frames of 0.25 s, the frame of a hit leaves the timer at 0.25, and
    // the fourth frame after it sees 1.0 and hits again. Time beyond the rate is dropped at the
    // reset, not carried over.
    if (distance <= attackRadius &&
        currentTimer >= Configurations::GameConfigLoader::Config(GetContext()).DefaultAttackRate) {
        Attack(*targetHealth);
        currentTimer = 0.0f;
    }
    // Applies to a detected target out of reach too, so the hero already faces it while closing
    // in.
    if (control != nullptr) {
        HoldFacing(true);
        // Two units on the same spot have no direction between them; the hero keeps his facing.
        if (movement != nullptr && distance > 0.0f) {
            movement->UpdateLookDirection(offset / distance, deltaTime);
        }
    }
    currentTimer += deltaTime;
}

// Acts on changes alone: holdsFacing remembers whether this component has taken the lock, so
// calling it every frame still pairs one Take with one Give. Health takes the same lock at death,
// and a repeated Give from here would interfere with that hold.
void Combat::HoldFacing(bool hold) {
    if (control == nullptr || hold == holdsFacing) {
        return;
    }
    holdsFacing = hold;
    if (hold) {
        control->BlockRotation.Take();
    } else {
        control->BlockRotation.Give();
    }
}

void Combat::Attack(Health& targetHealth) {
    const Configurations::GameConfig& config = Configurations::GameConfigLoader::Config(GetContext());
    int damage = config.DefaultAttackPower;
    if (control != nullptr) {
        // The upgrade panel and the progress loader keep the level inside the table.
        const auto* row = Configurations::Row(
            config.UpgradesLevel, Data::DataManager::Current(GetContext()).currentUpgradeLevel.Value());
        // Without a row for the level the damage is 0; the punch still sets off the target's
        // "GetDamage" trigger and its hit hook.
        damage = row != nullptr ? row->ModDamage : 0;
    }
    // A killing punch runs the target's whole death handling inside this call, so the next update
    // already finds it dead and looks for another.
    targetHealth.Punch(damage);
    if (animator != nullptr) {
        animator->SetTrigger("Attack");
    }
}

void Combat::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Combat>("Combat")
        .Needs<UnitDetector>()
        .Needs<UnitAnimation>()
        .Needs<Health>()
        .Field("attackRadius", &Combat::attackRadius)
        .Doc("How near an enemy must be to be punched.")
        .Range(0.0, 1e4);
}

}  // namespace TheGame::Components
