#pragma once

// A box-shaped collider: walls, obstacles, the ground.
#include "platform/physics/Collider.h"

namespace Engine {

/// A box of a full size along the node's axes, centred at Center().
class BoxCollider : public Collider {
public:
    const glm::vec3& Size() const { return size; }
    /// Negative sizes are taken as their magnitude.
    void SetSize(const glm::vec3& value);

    ColliderShape Shape() const override;

private:
    glm::vec3 size{1.0f};
};

}  // namespace Engine
