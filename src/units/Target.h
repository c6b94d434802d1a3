#pragma once

// How big a unit is for contact tests: detectors reach a unit when their radius and its contact
// bound overlap. A disabled Target (a beaten body being carried) is seen by no detector.
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class Target : public Component {
public:
    Target() = default;
    explicit Target(float contactBound) : contactBound(contactBound) {}

    /// Whether a sphere of `otherRadius` at `otherPosition` overlaps this unit's contact bound:
    /// strictly, so bounds that just touch do not. With `ignoreHeight` only the horizontal offset
    /// counts. False once this unit's view is gone.
    bool IsOverlap(const glm::vec3& otherPosition, float otherRadius, bool ignoreHeight) const;
    /// The same test for a unit of `contactBound` at `position`.
    static bool Overlaps(const glm::vec3& position, float contactBound, const glm::vec3& otherPosition,
                         float otherRadius, bool ignoreHeight);

    float ContactBound() const { return contactBound; }
    /// The view's node, taken in OnInit; absent once the view is destroyed.
    const Engine::Ref<Engine::Node>& Transform() const { return transform; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    float contactBound = 0.0f;
    Engine::Ref<Engine::Node> transform;
};

}  // namespace TheGame::Components
