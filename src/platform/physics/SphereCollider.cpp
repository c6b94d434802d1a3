/*
 * Supplies a sphere's shape data: the radius is stored as a magnitude before ShapeChanged() runs,
 * and Shape() builds a new description per call.
 */
#include "platform/physics/SphereCollider.h"

#include <cmath>

namespace Engine {

void SphereCollider::SetRadius(float value) {
    radius = std::abs(value);
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.center = Center();
    shape.radius = radius;
    return shape;
}

}  // namespace Engine
