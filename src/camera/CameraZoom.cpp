#include "camera/CameraZoom.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/render/Camera.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame {

namespace {
/// Halvings of the pull-back's range: its last step is a millionth of the start offset.
constexpr int kFitSteps = 20;
}  // namespace

void CameraZoom::OnCreate() {
    start = GetNode().LocalPosition();
}

void CameraZoom::SetZoomLevel(float level) {
    // std::clamp would let a NaN through, and it would then spread into the node's position.
    zoom = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

Engine::Node* CameraZoom::Framed() const {
    return framed.Get();
}

glm::vec3 CameraZoom::Target() const {
    const glm::vec3 zoomed = start * (1.0f - zoom);
    const Engine::Node* other = framed.Get();
    const Engine::Node* root = GetNode().Parent();
    if (other == nullptr || root == nullptr) {
        return zoomed;
    }
    // In the root's frame the root, where the hero is, stands at the origin.
    const glm::vec3 there = glm::vec3(glm::inverse(root->WorldMatrix()) * glm::vec4(other->Position(), 1.0f));
    const glm::vec3 aim = there * 0.5f;
    const Engine::Camera* camera = GetNode().GetBehaviour<Engine::Camera>();
    if (camera == nullptr) {
        return aim + zoomed;  // no frame to fit them in: only aimed between them
    }
    const glm::vec3 subjects[2] = {glm::vec3(0.0f), there};
    return aim + start * PullBack(*camera, aim, subjects);
}

float CameraZoom::PullBack(const Engine::Camera& camera, const glm::vec3& aim,
                           const glm::vec3 (&subjects)[2]) const {
    const float zoomed = 1.0f - zoom;
    if (Holds(camera, aim + start * zoomed, subjects)) {
        return zoomed;
    }
    if (!Holds(camera, aim + start, subjects)) {
        return 1.0f;
    }
    // Going back along the offset only widens what the camera sees around its aim: halve the range
    // between a share that does not hold them and one that does.
    float shortOf = zoomed;
    float holding = 1.0f;
    for (int step = 0; step < kFitSteps; ++step) {
        const float middle = (shortOf + holding) * 0.5f;
        (Holds(camera, aim + start * middle, subjects) ? holding : shortOf) = middle;
    }
    return holding;
}

bool CameraZoom::Holds(const Engine::Camera& camera, const glm::vec3& eye,
                       const glm::vec3 (&subjects)[2]) const {
    const glm::quat toCamera = glm::inverse(GetNode().LocalRotation());
    const float halfHeight = std::tan(glm::radians(camera.FieldOfView()) * 0.5f);
    const float halfWidth = halfHeight * camera.Aspect();
    for (const glm::vec3& feet : subjects) {
        for (const float height : {0.0f, kFramedHeight}) {
            const glm::vec3 seen = toCamera * (feet + glm::vec3(0.0f, height, 0.0f) - eye);
            const float depth = seen.z;
            if (depth <= 0.0f || std::abs(seen.x) > kFramedWidth * halfWidth * depth ||
                seen.y < -kFramedBelow * halfHeight * depth || seen.y > kFramedAbove * halfHeight * depth) {
                return false;
            }
        }
    }
    return true;
}

void CameraZoom::OnFixedStep(float fixedStep) {
    Engine::Node& node = GetNode();
    const glm::vec3 target = Target();
    const float t = std::clamp(fixedStep * 5.0f, 0.0f, 1.0f);
    const glm::vec3 local = node.LocalPosition();
    node.SetLocalPosition(t >= 1.0f ? target : local + (target - local) * t);
}

void CameraZoom::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<CameraZoom>("CameraZoom");
}

}  // namespace TheGame
