#pragma once

// Pulls the camera in toward the rig's root: the boss fight zooms in by half and back out again.

#include <glm/vec3.hpp>

#include "platform/scene/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// A scene behaviour on the camera's node, which hangs below the rig's root. The node's local
/// position when the behaviour is created is its offset at zoom 0; zoom 1 brings it to the root.
/// Every fixed step the node covers 5 × step of the remaining way to start × (1 − zoom), all of it
/// when that is 1 or more, so it settles on the target without overshooting. Only the position
/// changes: the camera keeps the orientation the scene gives it.
class CameraZoom : public Engine::Behaviour {
public:
    /// The zoom level kept within 0..1 (a level that is not a number counts as 0).
    void SetZoomLevel(float level);

    float Zoom() const { return zoom; }
    /// The offset at zoom 0.
    const glm::vec3& Start() const { return start; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnCreate() override;
    void OnFixedStep(float fixedStep) override;

private:
    glm::vec3 start{0.0f};
    float zoom = 0.0f;
};

}  // namespace TheGame
