/*
 * Stores capsule dimensions and reports them unscaled; each setter queues a rebuild.
 */
#include "platform/physics/CapsuleCollider.h"

#include <cmath>

namespace Engine {

void CapsuleCollider::SetRadius(float value) {
    radius = std::abs(value);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    // Not checked against the radius: at unit scale, radius 0.5 with height 0.8 builds a sphere of
    // radius 0.5.
    height = std::abs(value);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis value) {
    direction = value;
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Capsule;
    shape.center = Center();
    shape.radius = radius;
    shape.height = height;
    shape.axis = static_cast<int>(direction);
    return shape;
}

}  // namespace Engine
