/*
 * Ties the death of a unit to OnDead through one filtered subscription made at initialisation; a
 * unit without a Health gets none.
 */
#include "progress/WinTrigger.h"

#include "combat/Health.h"
#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

void WinTrigger::OnInit() {
    Health* health = nullptr;
    if (Models::Model* owner = GetModel(); owner == nullptr || !owner->TryGet(health)) {
        return;
    }
    // The second lambda is the filter: a change from 3 to 0 calls OnDead, one from 5 to 3 does
    // not.
    Subscribe(
        health->CurrentHealth, [this](const int&) { OnDead(); }, [](const int& value) { return value == 0; });
}

void WinTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<WinTrigger>("WinTrigger");
}

}  // namespace TheGame::Components
