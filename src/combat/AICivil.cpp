/*
 * Walks a civilian round a closed loop of corners and halts the walk while a unit is detected.
 * OnInit places the node, picks the direction and subscribes the reactions to the detector's
 * closest target. Those reactions and the fixed update meet in the block flag: OnDetected sets it,
 * Delay clears it after a wait, and no step is taken while it is set.
 */
#include "combat/AICivil.h"

#include <fmt/format.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "combat/Health.h"
#include "framework/Model.h"
#include "framework/ModelRef.h"
#include "framework/Unit.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

using UnitRef = Models::ModelRef<Models::Unit>;

// A unit without a Health counts as not beaten.
bool IsBeaten(const Models::Unit& unit) {
    Health* health = nullptr;
    return unit.TryGet(health) && health->Dead();
}

}  // namespace

void AICivil::OnInit() {
    reverse = GetContext().GetRandom().Range(0, 2) == 1;
    Engine::Node* node = ViewNode();
    transform = Engine::NodeRef(node);
    if (node != nullptr && !corners.empty()) {
        // Scene data can't check the index against the route's length, so it is checked here
        // before it is used: with 4 corners, 0 to 3 pass and 4 falls back to 0.
        if (startPointIndex < 0 || static_cast<std::size_t>(startPointIndex) >= corners.size()) {
            GetContext().GetLog().Write(fmt::format(
                "civilian \"{}\": start corner {} is not one of the {} corners of its route; it starts at "
                "corner 0",
                node->SceneId().empty() ? node->Name() : node->SceneId(), startPointIndex, corners.size()));
            startPointIndex = 0;
        }
        node->SetPosition(corners[static_cast<std::size_t>(startPointIndex)] + worldCenter);
    }
    Models::Model* owner = GetModel();
    if (owner != nullptr && owner->TryGet(animator)) {
        animator->SetBool("IsCivil", true);
    }
    // The filters decide which reactions run, and the first one guarantees the non-null unit that
    // OnDetected dereferences. A beaten target passes the first two, an empty one the last two.
    // The null test must come before IsBeaten, which takes a reference.
    if (owner != nullptr && owner->TryGet(detector)) {
        // The closest target is empty now, so the last two run at once: the level starts with a cheer.
        Subscribe(
            detector->ClosestTarget, [this](const UnitRef& unit) { OnDetected(*unit.Get()); },
            [](const UnitRef& unit) { return unit.Get() != nullptr; });
        Subscribe(
            detector->ClosestTarget, [this](const UnitRef&) { OnCurrentTargetDies(); },
            [](const UnitRef& unit) { return unit.Get() == nullptr || IsBeaten(*unit.Get()); });
        Subscribe(
            detector->ClosestTarget, [this](const UnitRef&) { OnLost(); },
            [](const UnitRef& unit) { return unit.Get() == nullptr; });
    }
}

void AICivil::OnDetected(const Models::Unit& unit) {
    Engine::Node* node = transform.Get();
    const Engine::Node* other = unit.ViewNode();
    if (node != nullptr && other != nullptr) {
        node->LookAt(other->Position());  // the full direction, height included
    }
    if (animator != nullptr) {
        animator->SetBool("CivilAfraid", true);
    }
    block = true;
}

void AICivil::OnCurrentTargetDies() {
    if (animator != nullptr) {
        animator->SetBool("CivilAfraid", false);
        animator->SetTrigger("CivilHappy");
    }
    // The walk stays blocked through the cheer, because block is cleared only when the wait ends.
    StartRoutine(Delay(2.0f));
}

void AICivil::OnLost() {
    if (animator != nullptr) {
        animator->SetBool("CivilAfraid", false);
    }
    StartRoutine(Delay(1.0f));
}

Engine::Routine AICivil::Delay(float time) {
    co_await Engine::WaitSeconds(time);
    block = false;
}

void AICivil::OnFixedUpdate(float deltaTime) {
    Engine::Node* node = transform.Get();
    if (block || node == nullptr || corners.empty()) {
        return;
    }
    const glm::vec3 goal = corners[static_cast<std::size_t>(targetPoint)] + worldCenter;
    const glm::vec3 position = node->Position();
    const float distance = glm::length(goal - position);
    // Arriving uses up this step: the next corner is chosen now and walked toward from the next
    // update. It also keeps the division by distance below away from zero.
    if (distance <= 0.01f) {
        SetNextPoint();
        return;
    }
    const float step = moveSpeed * deltaTime;
    // Landing exactly on the goal prevents overshoot. At speed 3 and a step of 0.02 s the move is
    // 0.06; with 2 left that is a share of 0.03, with 0.05 left it snaps to the corner.
    const glm::vec3 next = step >= distance ? goal : position + (goal - position) * (step / distance);
    node->SetPosition(next);
    const glm::vec3 toGoal = goal - next;
    const float left = glm::length(toGoal);
    // Straight up or down has no facing to turn to.
    if (left > 0.0f && glm::length(glm::cross(toGoal / left, glm::vec3(0, 1, 0))) > 1e-4f) {
        const glm::quat look = glm::quatLookAtLH(toGoal / left, glm::vec3(0, 1, 0));
        // Turns by a share of the remaining angle, 0.2 for a 0.02 s step, so the turn eases out;
        // the clamp stops a long step from turning past the goal.
        node->SetRotation(glm::slerp(node->Rotation(), look, std::clamp(deltaTime * 10.0f, 0.0f, 1.0f)));
    }
}

// Keeps targetPoint within the route by wrapping at both ends: with 4 corners, 3 goes to 0 forward
// and 0 goes to 3 in reverse. A single corner stays at 0.
void AICivil::SetNextPoint() {
    const int last = static_cast<int>(corners.size()) - 1;
    if (!reverse) {
        targetPoint = targetPoint + 1 > last ? 0 : targetPoint + 1;
    } else {
        targetPoint = targetPoint - 1 < 0 ? last : targetPoint - 1;
    }
}

void AICivil::Describe(Engine::TypeRegistry& registry) {
    registry.Component<AICivil>("AICivil")
        .Needs<UnitAnimation>()
        .Field("corners", &AICivil::corners)
        .Doc("The route's corners, walked in turn, around worldCenter.")
        .Required()
        .AtLeast(1)
        .Field("worldCenter", &AICivil::worldCenter)
        .Doc("The point the corners are given around.")
        .Field("startPointIndex", &AICivil::startPointIndex)
        .Doc("The corner the walk starts from.")
        .Range(0, 1e6)
        .Field("moveSpeed", &AICivil::moveSpeed)
        .Doc("Walking speed in metres a second.")
        .Range(0.0, 1e4);
}

}  // namespace TheGame::Components
