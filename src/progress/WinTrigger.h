#pragma once

// Marks a unit whose death would win the level; it watches the death as FailTrigger does, and
// winning has no reaction in this game.
#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

/// Watches its unit's Health like FailTrigger; nothing reacts to its death.
class WinTrigger : public Component {
public:
    /// Whether it has seen its unit die: the level would be won.
    bool Won() const { return won; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void OnDead() { won = true; }

    bool won = false;
};

}  // namespace TheGame::Components
