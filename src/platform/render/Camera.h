#pragma once

// The camera the player looks through: it projects world points to the screen, so that bars can
// stand above units and a window can draw the world from the same place. A camera rig moves its node.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// A perspective camera. Its pose is its node's world position and rotation (scale is ignored); it
/// looks along the node's forward axis (+z) with the node's up (+y) as the screen's up.
///
/// Screen points are in screen units: x from 0 at the left edge to the screen width at the right, y
/// from 0 at the bottom edge to the screen height at the top, and z the depth, the distance in
/// front of the camera measured along its forward axis in world units. A point with a depth of 0 or
/// less is at or behind the camera: it is not on screen, whatever its x and y say (they are where
/// the point would show if it stood as far in front of the camera).
class Camera : public Behaviour {
public:
    static constexpr float kMinFieldOfView = 1.0f;
    static constexpr float kMaxFieldOfView = 179.0f;

    /// The vertical field of view in degrees, kept in kMinFieldOfView..kMaxFieldOfView.
    float FieldOfView() const { return fieldOfView; }
    void SetFieldOfView(float degrees);
    /// Width and height of the screen in screen units (a phone held upright by default), each at
    /// least 1. The window sets its own; scene data sets the one headless runs project onto.
    glm::vec2 ScreenSize() const { return screenSize; }
    void SetScreenSize(const glm::vec2& size);
    /// Width over height, divided once for each screen size.
    float Aspect() const { return aspect; }

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    /// The world point at a screen point (x, y) and depth z; the inverse of WorldToScreenPoint for
    /// points in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    /// Whether a world point lies in front of the camera (depth above 0).
    bool IsInFront(const glm::vec3& world) const { return WorldToScreenPoint(world).z > 0.0f; }

private:
    /// The camera's pose as WorldToScreenPoint uses it, read again only when its node (or an
    /// ancestor) has moved: every bar over every unit is projected through it each frame.
    struct Pose {
        glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 position{0.0f};
        const Node* node = nullptr;
        std::uint64_t placement = 0;
    };
    const Pose& CurrentPose() const;
    /// The tangent of half the vertical field of view, computed again only for another field.
    float HalfHeight() const;

    float fieldOfView = 60.0f;
    mutable float halfHeightFor = std::numeric_limits<float>::quiet_NaN();  // the field it is for
    mutable float halfHeight = 0.0f;
    glm::vec2 screenSize{1080.0f, 1920.0f};
    float aspect = 1080.0f / 1920.0f;  // screenSize.x / screenSize.y
    mutable Pose pose;
};

}  // namespace Engine
