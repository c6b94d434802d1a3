#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/Node.h"

namespace Engine {

namespace {

// A point exactly in the camera's plane would divide by zero; it is reported as behind anyway.
constexpr float kSmallestDepth = 1e-6f;

}  // namespace

void Camera::SetFieldOfView(float degrees) {
    // NaN would pass through std::clamp, so it is replaced first. The limits keep the half-angle
    // tangent finite and above zero.
    fieldOfView = std::isnan(degrees) ? 60.0f : std::clamp(degrees, kMinFieldOfView, kMaxFieldOfView);
}

void Camera::SetScreenSize(const glm::vec2& size) {
    const auto side = [](float value) { return std::isnan(value) ? 1.0f : std::max(value, 1.0f); };
    screenSize = glm::vec2(side(size.x), side(size.y));
    aspect = screenSize.x / screenSize.y;
}

const Camera::Pose& Camera::CurrentPose() const {
    const Node& node = GetNode();
    // The node's count vouches for its placement once its world matrix has been computed.
    node.WorldMatrix();
    // The node is compared as well, since another node's version could happen to be equal.
    if (pose.node != &node || pose.placement != node.PlacementVersion()) {
        pose.inverseRotation = glm::inverse(node.Rotation());
        pose.position = node.Position();
        pose.node = &node;
        pose.placement = node.PlacementVersion();
    }
    return pose;
}

float Camera::HalfHeight() const {
    // The field is never NaN (SetFieldOfView), so the first call computes.
    if (!(halfHeightFor == fieldOfView)) {
        halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
        halfHeightFor = fieldOfView;
    }
    return halfHeight;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Pose& now = CurrentPose();
    const glm::vec3 view = now.inverseRotation * (world - now.position);
    const float depth = view.z;
    const float distance = std::max(std::abs(depth), kSmallestDepth);
    const float halfHeight = HalfHeight();
    const float ndcX = view.x / (distance * halfHeight * Aspect());
    const float ndcY = view.y / (distance * halfHeight);
    return glm::vec3((ndcX + 1.0f) * 0.5f * screenSize.x, (ndcY + 1.0f) * 0.5f * screenSize.y, depth);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Node& node = GetNode();
    const float halfHeight = HalfHeight();
    const float ndcX = screen.x / screenSize.x * 2.0f - 1.0f;
    const float ndcY = screen.y / screenSize.y * 2.0f - 1.0f;
    const float depth = screen.z;
    const glm::vec3 view(ndcX * depth * halfHeight * Aspect(), ndcY * depth * halfHeight, depth);
    return node.Position() + node.Rotation() * view;
}

}  // namespace Engine
