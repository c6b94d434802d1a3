#pragma once

// Marks a unit whose death would win the level; it watches the death as FailTrigger does, and
// winning has no reaction in this game.
#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

/// Watches its unit's Health like FailTrigger; OnDead does nothing.
class WinTrigger : public Component {
public:
    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void OnDead() {}
};

}  // namespace TheGame::Components
