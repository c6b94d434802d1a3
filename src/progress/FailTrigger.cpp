/*
 * Passes a unit's death on to the current level: OnInit subscribes to the health found on the same
 * model, and OnDead looks the level up at that moment.
 */
#include "progress/FailTrigger.h"

#include "combat/Health.h"
#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"

namespace TheGame::Components {

void FailTrigger::OnInit() {
    Health* health = nullptr;
    if (Models::Model* owner = GetModel(); owner == nullptr || !owner->TryGet(health)) {
        return;
    }
    // The last function is the filter: a drop from 3 to 1 passes unheard.
    Subscribe(
        health->CurrentHealth, [this](const int&) { OnDead(); }, [](const int& value) { return value == 0; });
}

void FailTrigger::OnDead() {
    if (Levels::Level* level = Levels::LevelManager::Current(GetContext())) {
        level->Fail();
    }
}

void FailTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<FailTrigger>("FailTrigger");
}

}  // namespace TheGame::Components
