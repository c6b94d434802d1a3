#pragma once

// A capsule collider: the usual shape of a standing character and of limbs.
#include "platform/physics/Collider.h"

namespace Engine {

/// A capsule of a radius and a full height (caps included) along one of the node's axes, centred at
/// Center(). A height below twice the radius is a sphere.
class CapsuleCollider : public Collider {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    float Radius() const { return radius; }
    void SetRadius(float value);
    float Height() const { return height; }
    void SetHeight(float value);
    Axis Direction() const { return direction; }
    void SetDirection(Axis value);

    ColliderShape Shape() const override;

private:
    float radius = 0.5f;
    float height = 2.0f;
    Axis direction = Axis::Y;
};

}  // namespace Engine
