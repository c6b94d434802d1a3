/*
 * Decides whether a detector's sphere touches a unit, by comparing the distance between the two
 * places with the sum of their radii. The member form reads the place from the view's node noted
 * in OnInit; the static form takes it as a value.
 */
#include "units/Target.h"

#include <glm/geometric.hpp>

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

void Target::OnInit() {
    transform = Engine::NodeRef(ViewNode());
}

bool Target::IsOverlap(const glm::vec3& otherPosition, float otherRadius, bool ignoreHeight) const {
    const Engine::Node* node = transform.Get();
    // Without a node there is no place to measure from, so nothing overlaps.
    if (node == nullptr) {
        return false;
    }
    return Overlaps(node->Position(), contactBound, otherPosition, otherRadius, ignoreHeight);
}

bool Target::Overlaps(const glm::vec3& position, float contactBound, const glm::vec3& otherPosition,
                      float otherRadius, bool ignoreHeight) {
    glm::vec3 offset = position - otherPosition;
    if (ignoreHeight) {
        offset.y = 0.0f;
    }
    // Strictly greater: a bound of 0.5 and a radius of 2 overlap at distance 2.4 but not at
    // exactly 2.5.
    return contactBound + otherRadius > glm::length(offset);
}

void Target::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Target>("Target")
        .Field("contactBound", &Target::contactBound)
        .Doc("How near a detector must come to count it as touching.");
}

}  // namespace TheGame::Components
