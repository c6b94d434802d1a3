#pragma once

// A bandit's legs: while its detector holds a target it runs after it over the navigation surface
// and, once close, turns to face it; with nothing detected it walks back to where it was made. A
// look-only bandit (a guard) never walks and only turns. From its beating on it gives no more orders.
#include <functional>
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/routines/Routine.h"

namespace Engine {
class NavigationAgent;
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class Health;
class UnitAnimation;
class UnitDetector;

/// The agent runs at half the configured DefaultMoveSpeed and turns at once; it stops
/// `stoppingDistance` short of its destination, which is set every frame while chasing, so the path
/// follows a moving target. Arrival (a remaining path no longer than `stoppingDistance`, equality
/// included) means standing and facing: the look point moves a tenth of the way per 1/100 s toward
/// the target, always at the bandit's own height, so it turns about the vertical only.
///
/// The beating is heard from health's death signal, two frame ends after OnInit (the subscription
/// then hears a health already at 0 at once); from then on nothing is ordered, not even a stop, and a
/// later revive does not release it.
///
/// The unit has a UnitAnimation and a Health (scene data refuses an AIMovement without them); without
/// a UnitDetector it does nothing.
class AIMovement : public Component {
public:
    /// Degrees per second: turning along the path is instant.
    static constexpr float kAngularSpeed = 10000.0f;

    AIMovement() = default;
    AIMovement(float stoppingDistance, bool lookOnly)
        : stoppingDistance(stoppingDistance), lookOnly(lookOnly) {}

    bool LookOnly() const { return lookOnly; }
    /// True once the unit's health has reached 0: no more orders.
    bool Blocked() const { return block; }
    /// Where the bandit was made; it walks back there when nothing is detected.
    const glm::vec3& SpawnPosition() const { return spawnPosition; }
    /// The agent added at OnInit; empty for a look-only bandit.
    const Engine::Ref<Engine::NavigationAgent>& Agent() const { return agent; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    // The view's node and the target's, looked up once a frame.
    void MoveToTarget(Engine::NavigationAgent& legs, const Engine::Node* node, const glm::vec3& target);
    void FaceTarget(Engine::Node* node, const Engine::Node* target, float deltaTime);
    /// Waits for the end of the frame `frameCount` times in a row, then runs the callback.
    Engine::Routine Delay(int frameCount, std::function<void()> callback);
    /// The node of the detector's closest target; null when there is none or its view is gone.
    Engine::Node* TargetNode() const;

    float stoppingDistance = 0.0f;
    bool lookOnly = false;
    glm::vec3 spawnPosition{0.0f};
    Engine::Ref<Engine::NavigationAgent> agent;
    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    glm::vec3 lookPoint{0.0f};
    UnitAnimation* animator = nullptr;
    Health* health = nullptr;
    bool block = false;
};

}  // namespace TheGame::Components
