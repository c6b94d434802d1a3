#pragma once

// A ball-shaped collider: heads, round props.
#include "platform/physics/Collider.h"

namespace Engine {

/// A sphere of a radius, centred at Center().
class SphereCollider : public Collider {
public:
    float Radius() const { return radius; }
    /// Negative radii are taken as their magnitude.
    void SetRadius(float value);

    ColliderShape Shape() const override;

private:
    float radius = 0.5f;
};

}  // namespace Engine
