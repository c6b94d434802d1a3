/*
 * Gives a unit one order per rendered frame, worked out afresh from its detector's closest target.
 * OnInit finds the siblings, makes the agent for a unit that walks and notes its home. OnUpdate
 * then picks the target's place or home as the destination, compares the remaining path with the
 * stopping distance and either runs or turns on the spot. The look point carries over from frame
 * to frame, and the block flag, set from the health subscription, ends the orders.
 */
#include "combat/AIMovement.h"

#include <algorithm>

#include "combat/Health.h"
#include "framework/Model.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"  // the agent's header reads the surface's handle inline
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/GameConfigLoader.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

void AIMovement::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(detector);
        owner->TryGet(health);
        owner->TryGet(animator);
    }
    if (animator != nullptr) {
        animator->SetBool("IsBot", true);
    }
    Engine::Node* node = ViewNode();
    // A look-only unit skips all of this: it gets no agent, and its home stays at the origin,
    // which OnUpdate does not read for it.
    if (!lookOnly && node != nullptr) {
        if (!agent.Alive()) {
            agent = Engine::Ref<Engine::NavigationAgent>(&node->AddBehaviour<Engine::NavigationAgent>());
        }
        spawnPosition = node->Position();
        agent->SetSpeed(Configurations::GameConfigLoader::Config(GetContext()).DefaultMoveSpeed * 0.5f);
        agent->SetAngularSpeed(kAngularSpeed);
        agent->SetStoppingDistance(stoppingDistance);
    }
    // CurrentHealth is 0 until Health's own OnInit has set it, and a subscription hears a 0
    // already there at once. Subscribing right here could therefore block a living unit for good,
    // so the wait lets the health be filled first.
    StartRoutine(Delay(2, [this] {
        if (health != nullptr) {
            Subscribe(
                health->CurrentHealth, [this](const int&) { block = true; },
                [](const int& value) { return value == 0; });
        }
    }));
}

// The callback is taken by value, so the coroutine keeps its own copy across the waits after the
// caller's temporary is gone. A count of 0 or less runs it without waiting.
Engine::Routine AIMovement::Delay(int frameCount, std::function<void()> callback) {
    for (int i = 0; i < frameCount; ++i) {
        co_await Engine::EndOfFrame();
    }
    callback();
}

Engine::Node* AIMovement::TargetNode() const {
    if (detector == nullptr) {
        return nullptr;
    }
    const Models::Unit* target = detector->ClosestTarget.Value().Get();
    return target != nullptr ? target->ViewNode() : nullptr;
}

void AIMovement::OnUpdate(float deltaTime) {
    if (detector == nullptr || block) {
        return;
    }
    Engine::Node* node = ViewNode();
    // A closest target whose view is gone counts as none: the bandit goes home.
    const Engine::Node* target = TargetNode();
    if (lookOnly) {
        FaceTarget(node, target, deltaTime);
        return;
    }
    Engine::NavigationAgent* legs = agent.Get();
    if (legs == nullptr) {
        return;
    }
    MoveToTarget(*legs, node, target != nullptr ? target->Position() : spawnPosition);
    // With a stopping distance of 2, a remaining path of 2.0 stands and turns, while 2.1 keeps
    // running.
    const bool arrived = legs->RemainingDistance() <= stoppingDistance;
    if (arrived) {
        FaceTarget(node, target, deltaTime);
    } else if (target != nullptr) {
        // Keeps the look point on the target during the run, so the turning on arrival starts from
        // where the target is and not from a place seen long ago.
        lookPoint = target->Position();
    }
    if (animator != nullptr) {
        animator->SetMovementDirection(arrived ? glm::vec3(0.0f) : glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

void AIMovement::MoveToTarget(Engine::NavigationAgent& legs, const Engine::Node* node,
                              const glm::vec3& target) {
    if (node == nullptr) {
        return;
    }
    // The exact comparison works because OnUpdate passes spawnPosition itself when there is no
    // target. The distance is measured in a straight line, not along the path.
    if (target == spawnPosition && glm::length(node->Position() - spawnPosition) <= stoppingDistance) {
        return;  // standing at home: not sent there again
    }
    legs.SetDestination(target);
}

void AIMovement::FaceTarget(Engine::Node* node, const Engine::Node* target, float deltaTime) {
    if (target == nullptr || node == nullptr) {
        return;
    }
    // The share of the gap closed this frame: 0.016 s gives 0.16, so a gap of 10 shrinks to 8.4.
    // From 0.1 s on it is held at 1, so a long frame lands on the target and does not overshoot
    // it.
    const float f = std::clamp(deltaTime * 10.0f, 0.0f, 1.0f);
    const glm::vec3 goal = target->Position();
    lookPoint.x += f * (goal.x - lookPoint.x);
    lookPoint.z += f * (goal.z - lookPoint.z);
    lookPoint.y = node->Position().y;
    node->LookAt(lookPoint);  // looking at its own place keeps the facing
}

void AIMovement::Describe(Engine::TypeRegistry& registry) {
    registry.Component<AIMovement>("AIMovement")
        .Needs<UnitAnimation>()
        .Needs<Health>()
        .Field("stoppingDistance", &AIMovement::stoppingDistance)
        .Doc("How close the bandit walks up to his target.")
        .Range(0.0, 1e4)
        .Field("lookOnly", &AIMovement::lookOnly)
        .Doc("Turns to face his target without walking (a guard).");
}

}  // namespace TheGame::Components
