#pragma once

// Opens the upgrade panel when the hero reaches an upgrade point and closes it when he leaves.
#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class UnitDetector;

/// Every fixed step it asks the hero's detector whether it holds a unit whose Mask is
/// UpgradePoint. The panel (the first other model with a UI_UpgradePanel) is shown once when a stay
/// begins and hidden once when it ends; closing it with its button in between leaves it closed until
/// the hero has left the point and come back.
class UpgradeTrigger : public Component {
public:
    /// Whether the current stay at an upgrade point has opened the panel.
    bool Active() const { return active; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    void OnHasTarget();
    void OnHasNoTarget();

    UnitDetector* detector = nullptr;  // a sibling: it lives exactly as long as this component
    bool active = false;
};

}  // namespace TheGame::Components
