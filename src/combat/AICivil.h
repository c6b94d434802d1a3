#pragma once

// A civilian walking a closed route of corners, lap after lap, in a direction drawn when the level
// starts. When its detector picks up a unit it stops, faces it and is afraid; when the detector
// loses it again it cheers and walks on a moment later. It moves its node directly: no physics, no
// navigation, no fighting.
#include <glm/vec3.hpp>
#include <vector>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/routines/Routine.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Models {
class Unit;
}

namespace TheGame::Components {

class UnitAnimation;
class UnitDetector;

/// The first goal is corner 0, whatever the start corner: a civilian placed elsewhere first walks
/// straight to corner 0 and only then follows the route in its direction. A corner 0.01 away or
/// nearer counts as reached. Walking happens in the fixed step.
///
/// The detector's closest target drives the fear (reactions in this order when a value fits several):
/// a unit: face it, "CivilAfraid" on, stand; empty, or a unit already beaten: "CivilAfraid" off,
/// "CivilHappy", walk on 2 s later; empty: "CivilAfraid" off, walk on 1 s later. Earlier pauses are
/// not cancelled, so whichever ends first releases the civilian.
///
/// Scene data asks for a route of one corner at least (one corner: the civilian walks to it and
/// stands there) and a UnitAnimation beside it; a start corner that is not on the route is logged
/// once and corner 0 is taken. Made in code, a route of none is not walked.
class AICivil : public Component {
public:
    AICivil() = default;
    AICivil(std::vector<glm::vec3> corners, glm::vec3 worldCenter, int startPointIndex, float moveSpeed)
        : corners(std::move(corners)),
          worldCenter(worldCenter),
          startPointIndex(startPointIndex),
          moveSpeed(moveSpeed) {}

    /// The index of the corner being walked to.
    int TargetPoint() const { return targetPoint; }
    /// True while the civilian stands (afraid, or pausing).
    bool Blocked() const { return block; }
    bool Reverse() const { return reverse; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    void OnDetected(const Models::Unit& unit);
    void OnCurrentTargetDies();
    void OnLost();
    void SetNextPoint();
    Engine::Routine Delay(float time);

    std::vector<glm::vec3> corners;
    glm::vec3 worldCenter{0.0f};
    int startPointIndex = 0;
    float moveSpeed = 0.0f;
    bool reverse = false;
    Engine::Ref<Engine::Node> transform;
    // Siblings: they live exactly as long as this component.
    UnitAnimation* animator = nullptr;
    UnitDetector* detector = nullptr;
    int targetPoint = 0;
    bool block = false;
};

}  // namespace TheGame::Components
