/*
 * Eases the camera's local position towards its creation offset scaled by 1 − zoom; setting the
 * level only moves the target.
 */
#include "camera/CameraZoom.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame {

void CameraZoom::OnCreate() {
    start = GetNode().LocalPosition();
}

void CameraZoom::SetZoomLevel(float level) {
    // std::clamp would let a NaN through, and it would then spread into the node's position.
    zoom = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

void CameraZoom::OnFixedStep(float fixedStep) {
    Engine::Node& node = GetNode();
    const glm::vec3 target = start * (1.0f - zoom);
    const float t = std::clamp(fixedStep * 5.0f, 0.0f, 1.0f);
    const glm::vec3 local = node.LocalPosition();
    node.SetLocalPosition(t >= 1.0f ? target : local + (target - local) * t);
}

void CameraZoom::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<CameraZoom>("CameraZoom");
}

}  // namespace TheGame
