/*
 * Describes a box in the node's local frame; a changed size only queues a rebuild, done at the
 * next update.
 */
#include "platform/physics/BoxCollider.h"

namespace Engine {

void BoxCollider::SetSize(const glm::vec3& value) {
    size = glm::abs(value);
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.center = Center();
    shape.size = size;
    return shape;
}

}  // namespace Engine
