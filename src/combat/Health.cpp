#include "combat/Health.h"

#include <algorithm>
#include <cstdint>

#include "framework/Model.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Row.h"
#include "ui/UI_UnitBars.h"
#include "units/Control.h"
#include "units/Movement.h"
#include "units/Ragdoll.h"
#include "units/UnitAnimation.h"

namespace TheGame::Components {

void Health::OnInit() {
    if (initialHealth < 1) {
        // The link hears the current level at once, so with a view and a level inside the table
        // the health is already set when OnInit returns.
        Subscribe(Data::DataManager::Current(GetContext()).currentUpgradeLevel,
                  [this](const int& level) { ApplyHealth(level); });
    } else {
        CurrentHealth.SetValue(initialHealth);
    }
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(animator);
    }
    if (const Engine::Node* node = ViewNode()) {
        startPosition = node->Position();
    }
}

void Health::ApplyHealth(int level) {
    // The upgrade panel and the progress loader keep the level inside the table; a level outside it
    // keeps the health there was.
    const auto* row =
        Configurations::Row(Configurations::GameConfigLoader::Config(GetContext()).UpgradesLevel, level);
    if (row == nullptr) {
        return;
    }
    // Overwriting initialHealth does not end the link: OnInit tested it once, and later levels
    // still arrive here.
    initialHealth = row->ModHealth;
    CurrentHealth.SetValue(initialHealth);
}

void Health::OnReady() {
    SetBar();
}

void Health::SetBar() {
    Models::Model* self = GetModel();
    // OnReady also reaches a model whose Init was skipped, and there this component has no model
    // yet.
    if (self == nullptr) {
        return;
    }
    for (Models::Model* other : self->Others()) {
        UI_UnitBars* bars = nullptr;
        if (other->TryGet(bars)) {
            bars->CreateBar(*self);
            return;
        }
    }
}

void Health::Punch(int damage) {
    // In 64 bits, so that no damage however large wraps around.
    const std::int64_t next = static_cast<std::int64_t>(CurrentHealth.Value()) - damage;
    // With a maximum of 100, health 30 and damage 45 give -15, stored as 0; health 90 and damage
    // -20 give 110, stored as 100.
    CurrentHealth.SetValue(
        static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(next, initialHealth))));
    if (animator != nullptr) {
        animator->SetTrigger("GetDamage");
    }
    OnGotDamage.Invoke();
    // Read again after the hook, so a change of health made by the hook decides whether the unit
    // dies.
    if (CurrentHealth.Value() == 0) {
        Die();
    }
}

void Health::Die() {
    if (dead) {
        return;
    }
    Models::Model* owner = GetModel();
    Ragdoll* ragdoll = nullptr;
    if (owner != nullptr && owner->TryGet(ragdoll)) {
        ragdoll->Activate();
    }
    Control* control = nullptr;
    if (owner != nullptr && owner->TryGet(control)) {
        control->BlockPosition.Take();  // given back by the revive
        control->BlockRotation.Take();
    }
    // The body stops where it fell: a unit killed while running would otherwise keep its speed to
    // the revive, a ghost that bandits chase and guards turn after while its bones lie behind.
    Movement* movement = nullptr;
    if (owner != nullptr && owner->TryGet(movement)) {
        movement->StopNow();
    }
    if (useRevive) {
        StartRoutine(Revive());
        if (animator != nullptr) {
            animator->SetTrigger("Dead");
        }
    }
    OnDie.Invoke();
    dead = true;
}

Engine::Routine Health::Revive() {
    co_await Engine::WaitSeconds(kReviveDelay);
    Models::Model* owner = GetModel();
    Control* control = nullptr;
    if (owner != nullptr && owner->TryGet(control)) {
        control->BlockPosition.Give();
        control->BlockRotation.Give();
    }
    // The body stood up again: a revived unit that stayed limp would walk off without its skeleton.
    Ragdoll* ragdoll = nullptr;
    if (owner != nullptr && owner->TryGet(ragdoll)) {
        ragdoll->Deactivate();
    }
    if (animator != nullptr) {
        animator->SetTrigger("Revive");
    }
    Movement* movement = nullptr;
    if (owner != nullptr && owner->TryGet(movement)) {
        // Put back, not walked back: from a roof or across the yard, through whatever is between.
        movement->Teleport(startPosition);
    }
    CurrentHealth.SetValue(initialHealth);
    dead = false;
}

void Health::DisableStunEffect() {
    if (Engine::Node* node = stunFXObject.Get()) {
        node->Hide();
    }
}

void Health::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Health>("Health")
        .Needs<UnitAnimation>()
        .Field("InitialHealth", &Health::initialHealth)
        .Doc("Health at the start and after a revive; 0 means dead.")
        .Field("stunFXObject", &Health::stunFXObject)
        .Doc("Shown while the unit is stunned.")
        .Field("OnGotDamage", &Health::OnGotDamage)
        .Doc("Actions run on each hit.")
        .Field("OnDie", &Health::OnDie)
        .Doc("Actions run when health reaches 0.")
        .Field("useRevive", &Health::useRevive)
        .Doc("The unit comes back after dying (the hero).");
}

}  // namespace TheGame::Components
