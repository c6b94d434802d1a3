#pragma once

// What a line cast through the physics world met first.
#include <glm/glm.hpp>

#include "platform/scene/Node.h"

namespace Engine {

/// The first collider a line cast hit: the node that carries it, where, and how far along the line.
struct LineCastHit {
    NodeRef node;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    /// Distance from the start of the line to the point, in world units.
    float distance = 0.0f;
};

}  // namespace Engine
