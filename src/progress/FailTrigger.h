#pragma once

// Marks the unit whose death fails the level (the hero): each time its health drops to 0 the
// current level's Fail is called, which changes nothing.
#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

/// Watches its unit's Health (found in OnInit; without one it stays inert): every change of
/// CurrentHealth to 0, and a health still at 0 when the watch begins, calls OnDead. The watch ends
/// with the unit's view.
class FailTrigger : public Component {
public:
    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void OnDead();
};

}  // namespace TheGame::Components
