#pragma once

// A stage tile of the city: a closed look until its stage is open, an open look afterwards. The two
// looks differ in their colliders, so each change asks for a new navigation surface.
#include "framework/Component.h"
#include "platform/scene/Node.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

/// Every tile closes in OnInit (its state starts open, so that closing always does its work once).
/// Activate and Deactivate switch which of the two looks is shown and publish one
/// RecalculateNavigationRequest, only when the state actually changes.
class Tile : public Component {
public:
    Tile() = default;
    Tile(Engine::NodeRef active, Engine::NodeRef inactive) : active(active), inactive(inactive) {}

    void OnReady() override {}
    /// Shows the open look and hides the closed one.
    void Activate();
    /// Shows the closed look and hides the open one.
    void Deactivate();

    /// The tile's own state: open (true) or closed. Not the component's enabled flag.
    bool IsTileActive() const { return isActive; }
    const Engine::NodeRef& ActiveLook() const { return active; }
    const Engine::NodeRef& InactiveLook() const { return inactive; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override { Deactivate(); }

private:
    void Show(bool open);

    Engine::NodeRef active;
    Engine::NodeRef inactive;
    bool isActive = true;
};

}  // namespace TheGame::Components
