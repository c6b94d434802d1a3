#pragma once

// Zooms the camera in while the boss is near the hero, and back out once he is not.
#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame {
class CameraZoom;
}

namespace TheGame::Components {

class UnitDetector;

/// Every fixed step it looks through its model's detector: the boss is a model around it with a
/// CombatBoss and a Bot mask (a bandit has the mask but not the fight). The zoom is set only when
/// that changes, to 0.5 when the boss is first found and to 0 on the first step he is not, so a
/// level set by anything else meanwhile stays until the boss leaves. While the zoom is on, the
/// camera frames the boss beside the hero (CameraZoom::Frame): it aims between them and comes in
/// only as far as both stay on the screen. Before the detector has made its first detection, and
/// without a detector, the boss counts as not around.
class BossZoomTrigger : public Component {
public:
    BossZoomTrigger() = default;
    explicit BossZoomTrigger(Engine::Ref<CameraZoom> cameraZoom) : cameraZoom(cameraZoom) {}

    /// True while the zoom for the boss is applied.
    bool Active() const { return active; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    /// The boss among the models around, or null.
    const Models::Model* BossAround();
    void OnHasTarget(const Models::Model& boss);
    void OnHasNoTarget();

    Engine::Ref<CameraZoom> cameraZoom;
    UnitDetector* detector = nullptr;  // a sibling: it lives exactly as long as this component
    bool active = false;
};

}  // namespace TheGame::Components
