/*
 * Waits for a BossDieMessage, then looks through the detector's list on each fixed step and, at
 * the first jump point in it, starts a routine that lowers the view to height 0. Starting the jump
 * disarms the trigger, so later steps return early until another BossDieMessage arms it. The
 * routine brackets the carry: the animation flag, the building and the joystick block are set
 * before it and reversed after it.
 */
#include "boss/JumpTrigger.h"

#include "boss/Building.h"
#include "boss/CarryStraight.h"
#include "boss/SkyscraperTrigger.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

bool IsJumpPoint(const Models::Model& model) {
    Mask* mask = nullptr;
    return model.TryGet(mask) && mask->Is(MaskType::JumpPoint);
}

}  // namespace

void JumpTrigger::OnInit() {
    Models::Model* owner = GetModel();
    if (owner == nullptr) {
        return;
    }
    owner->TryGet(detector);
    owner->TryGet(movement);
    owner->TryGet(control);
    owner->TryGet(animation);
    Subscribe<Messages::BossDieMessage>([this](const Messages::BossDieMessage&) { usable = true; });
}

void JumpTrigger::OnReady() {
    if (const Models::Model* self = GetModel()) {
        if (const Models::Model* skyscraper = SkyscraperTrigger::FindSkyscraper(*self)) {
            buildingComp = skyscraper->GetShared<Building>();
        }
    }
}

void JumpTrigger::OnFixedUpdate(float deltaTime) {
    (void)deltaTime;
    if (!usable) {
        return;
    }
    // An empty optional covers both a missing detector and a list that is not there yet; either
    // way the step ends in OnHasNoTarget.
    const std::optional<UnitDetector::ModelList> around =
        detector != nullptr ? detector->Around() : std::nullopt;
    if (around) {
        for (const auto& ref : *around) {
            if (const Models::Model* unit = ref.Get(); unit != nullptr && IsJumpPoint(*unit)) {
                OnHasTarget();
                return;
            }
        }
    }
    OnHasNoTarget();
}

void JumpTrigger::OnHasTarget() {
    // This hold outlasts the disarming: if a second BossDieMessage arms the trigger while the hero
    // is still at a jump point, no new jump starts until a step finds none around him.
    if (active) {
        return;
    }
    StartRoutine(Move(kJumpDuration));
    active = true;
    usable = false;
}

void JumpTrigger::OnHasNoTarget() {
    active = false;
}

Engine::Routine JumpTrigger::Move(float duration) {
    const Engine::Node* view = ViewNode();
    if (view == nullptr) {
        co_return;
    }
    const glm::vec3 start = view->Position();
    // Only the height changes: a jump begun at (4, 12, -3) aims at (4, 0, -3).
    const glm::vec3 target(start.x, 0.0f, start.z);
    if (animation != nullptr) {
        animation->SetBool("Hook", true);
    }
    if (const std::shared_ptr<Building> building = buildingComp.lock()) {
        building->Activate();
    }
    if (control != nullptr) {
        control->BlockPosition.Take();
    }
    JumpStarted.Emit(start);
    co_await CarryStraight(ViewNode(), movement, start, target, duration);
    if (animation != nullptr) {
        animation->SetBool("Hook", false);
    }
    if (control != nullptr) {
        control->BlockPosition.Give();
    }
    // Locked a second time because the building may have gone while the routine was suspended.
    if (const std::shared_ptr<Building> building = buildingComp.lock()) {
        building->Deactivate();
    }
    if (const Engine::Node* node = ViewNode()) {
        JumpEnded.Emit(node->Position());
    }
}

void JumpTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<JumpTrigger>("JumpTrigger")
        .Needs<UnitDetector>()
        .Needs<Movement>()
        .Needs<Control>()
        .Needs<UnitAnimation>();
}

}  // namespace TheGame::Components
