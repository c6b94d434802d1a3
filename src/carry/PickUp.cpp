#include "carry/PickUp.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "carry/UnstackCounter.h"
#include "combat/Health.h"
#include "framework/Messages.h"
#include "platform/core/Context.h"
#include "platform/physics/RigidBody.h"
#include "platform/routines/TimedMove.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"
#include "progress/Row.h"
#include "units/Mask.h"
#include "units/Ragdoll.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

const glm::quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance) {
    const glm::vec3 offset = to - from;
    const float distance = glm::length(offset);
    if (distance <= maxDistance || distance == 0.0f) {
        return to;
    }
    return from + offset / distance * maxDistance;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    const float cosine = std::min(std::abs(glm::dot(from, to)), 1.0f);
    const float degrees = glm::degrees(2.0f * std::acos(cosine));
    if (degrees <= maxDegrees || degrees == 0.0f) {
        return to;
    }
    return glm::slerp(from, to, maxDegrees / degrees);  // the short way round
}

/// The node the hips of a body's ragdoll sit on; null without a ragdoll or hips.
Engine::Node* HipsOf(const Ragdoll& ragdoll) {
    Engine::RigidBody* hips = ragdoll.Hips().Get();
    return hips != nullptr ? &hips->GetNode() : nullptr;
}

/// A unit with a Health that is not Dead.
bool IsLiving(const Models::Model& unit) {
    Health* health = nullptr;
    return unit.TryGet(health) && !health->Dead();
}

bool IsBeaten(const Models::Model& unit) {
    Health* health = nullptr;
    return unit.TryGet(health) && health->Dead();
}

/// Whether a delivered body is the boss's: it carries a component of the type that scene data names
/// "CombatBoss" (the boss fight registers it). Looked up by its scene name so that the carried
/// stack does not depend on the boss district; with no such type registered, no body is the boss's.
bool CarriesCombatBoss(Engine::Context& context, const Models::Model& unit) {
    const auto type = context.Service<Engine::TypeRegistry>().Find("CombatBoss");
    return type != nullptr && unit.ContainsComponentOfType(type->type);
}

}  // namespace

void PickUp::OnInit() {
    pickedUp.clear();
    Models::Model* owner = GetModel();
    if (owner == nullptr) {
        return;
    }
    owner->TryGet(detector);
    owner->TryGet(animator);
    owner->TryGet(hp);
    if (hp != nullptr) {
        Subscribe(
            hp->CurrentHealth, [this](const int&) { Clear(); }, [](const int& value) { return value == 0; });
    }
}

std::vector<Models::ModelRef<Models::Model>> PickUp::PickedUp() const {
    std::vector<Models::ModelRef<Models::Model>> bodies;
    bodies.reserve(pickedUp.size());
    for (const Carried& carried : pickedUp) {
        bodies.push_back(carried.body);
    }
    return bodies;
}

std::size_t PickUp::Capacity() const {
    const Configurations::UpgradesStack* row =
        Configurations::Row(Configurations::GameConfigLoader::Config(GetContext()).UpgradesStack,
                            Data::DataManager::Current(GetContext()).currentUpgradeStack.Value());
    if (row == nullptr) {
        return points.size();  // the saved level is brought into the table when it loads
    }
    return std::min(points.size(), static_cast<std::size_t>(std::max(row->ModStack, 0)));
}

bool PickUp::IsCarried(const Models::Model& unit) const {
    return std::any_of(pickedUp.begin(), pickedUp.end(),
                       [&](const Carried& carried) { return carried.body.Get() == &unit; });
}

void PickUp::Clear() {
    for (Carried& carried : pickedUp) {
        carried.stacking.Stop();
        Models::Model* body = carried.body.Get();
        if (body == nullptr) {
            continue;
        }
        // Hips that hang on a slot have left the body's tree: they go with it.
        Ragdoll* ragdoll = nullptr;
        Engine::Node* hips = body->TryGet(ragdoll) ? HipsOf(*ragdoll) : nullptr;
        Engine::Node* view = body->ViewNode();
        if (view != nullptr) {
            view->Destroy();
        }
        if (hips != nullptr && (view == nullptr || !hips->IsDescendantOf(*view))) {
            hips->Destroy();
        }
    }
    pickedUp.clear();
}

void PickUp::OnUpdate(float deltaTime) {
    if (animator != nullptr) {
        animator->SetBool("IsStacked", !pickedUp.empty());
    }
    if (detector == nullptr) {
        return;
    }
    std::vector<Models::Model*> around;
    if (!detector->AroundNow(around)) {
        return;
    }
    for (const Models::Model* unit : around) {
        if (IsLiving(*unit)) {
            return;  // the fight comes first
        }
    }

    detector->AroundNow(around);
    const std::size_t capacity = Capacity();
    for (Models::Model* unit : around) {
        Ragdoll* ragdoll = nullptr;
        if (!IsBeaten(*unit) || IsCarried(*unit) || !unit->TryGet(ragdoll)) {
            continue;
        }
        if (pickedUp.size() >= capacity) {
            break;  // the rest stay where they lie until there is room
        }
        Stack(*unit, deltaTime);
    }

    // Beaten bodies left lying (no room, no ragdoll) do not stand between the hero and the point.
    detector->AroundNow(around);
    for (Models::Model* unit : around) {
        Mask* mask = nullptr;
        if (!unit->TryGet(mask) || IsCarried(*unit) || IsBeaten(*unit)) {
            continue;
        }
        if (mask->Is(MaskType::UnstackPoint)) {
            Unstack(detector->ClosestTarget.Value(), *unit, deltaTime);
        }
        break;
    }
}

void PickUp::Stack(Models::Model& target, float deltaTime) {
    (void)deltaTime;
    Health* health = nullptr;
    if (target.TryGet(health)) {
        health->DisableStunEffect();
    }
    pickedUp.push_back(Carried{Models::ModelRef<Models::Model>(&target), {}});
    const std::size_t slot = pickedUp.size() - 1;
    Engine::RoutineHandle flight = StartRoutine(StackRoutine(Models::ModelRef<Models::Model>(&target), slot));
    // The routine may have arrived (and the list changed) within its first step.
    for (Carried& carried : pickedUp) {
        if (carried.body.Get() == &target) {
            carried.stacking = flight;
        }
    }
}

Engine::Routine PickUp::StackRoutine(Models::ModelRef<Models::Model> target, std::size_t slot) {
    Models::Model* body = target.Get();
    Ragdoll* ragdoll = nullptr;
    if (body == nullptr || !body->TryGet(ragdoll)) {
        co_return;
    }
    Target* bound = nullptr;
    if (body->TryGet(bound)) {
        bound->Disable();  // no detector sees the body from now on
    }
    ragdoll->FreezeRootBone();
    const Engine::NodeRef hips(HipsOf(*ragdoll));
    const Engine::NodeRef place = slot < points.size() ? points[slot] : Engine::NodeRef();
    if (Engine::SpringBoneChain* chain = dBone.Get()) {
        chain->AddExclusion(hips);
    }
    const Engine::Clock& clock = co_await Engine::RoutineClock();
    for (;;) {
        Engine::Node* h = hips.Get();
        Engine::Node* s = place.Get();
        if (h == nullptr || s == nullptr) {
            co_return;
        }
        if (glm::length(h->Position() - s->Position()) <= kSlotReached) {
            h->SetParent(s);
            h->SetLocalPosition(glm::vec3(0.0f));
            h->SetLocalRotation(kNoRotation);
            co_return;
        }
        const float step = speed * clock.fixedStep;
        h->SetPosition(MoveTowards(h->Position(), s->Position(), step));
        h->SetRotation(RotateTowards(h->Rotation(), s->Rotation(), step));
        co_await Engine::NextFrame();
    }
}

void PickUp::Unstack(const Models::ModelRef<Models::Unit>& target, Models::Model& point, float deltaTime) {
    if (pickedUp.empty()) {
        return;
    }
    // The flight goes to the detector's closest target. That target stays while anything is detected,
    // so it can be a beaten body (one left lying, or one on the stack): a flight onto a body would pay
    // but never count, so then, as when the target is gone, the body flies to the point that let the
    // unload begin.
    Models::ModelRef<Models::Model> goal(point.shared_from_this());
    if (Models::Unit* closest = target.Get();
        closest != nullptr && closest->ViewNode() != nullptr && !IsBeaten(*closest)) {
        goal = Models::ModelRef<Models::Model>(closest->shared_from_this());
    }
    StartRoutine(UnstackRoutine(pickedUp.back().body, goal, deltaTime));
}

Engine::Routine PickUp::UnstackRoutine(Models::ModelRef<Models::Model> unit,
                                       Models::ModelRef<Models::Model> target, float deltaTime) {
    const auto carried = std::find_if(pickedUp.begin(), pickedUp.end(),
                                      [&](const Carried& entry) { return entry.body == unit; });
    Models::Model* body = unit.Get();
    if (body == nullptr) {
        if (carried != pickedUp.end()) {
            pickedUp.erase(carried);  // a body whose model is gone has nothing left to fly
        }
        co_return;
    }
    Ragdoll* ragdoll = nullptr;
    if (!body->TryGet(ragdoll)) {
        co_return;
    }
    if (carried != pickedUp.end()) {
        carried->stacking.Stop();
        pickedUp.erase(carried);
    }
    ragdoll->FreezeRootBone();
    const Engine::NodeRef hips(HipsOf(*ragdoll));
    Engine::Node* start = hips.Get();
    if (start == nullptr) {
        co_return;
    }
    start->SetParent(nullptr);
    const glm::vec3 p0 = start->Position();
    const glm::quat r0 = start->Rotation();
    glm::vec3 goal = p0;
    co_await Engine::TimedMove(kFlightTime, Engine::TimedMoveStep::Kept(deltaTime), [&](float s) {
        // The goal is read afresh every step; one whose view has gone keeps its last place.
        if (const Models::Model* to = target.Get()) {
            if (const Engine::Node* node = to->ViewNode()) {
                goal = node->Position();
            }
        }
        Engine::Node* h = hips.Get();
        if (h == nullptr) {
            return;
        }
        const float h0 = curveY.Evaluate(s);
        const float f = std::clamp(s, 0.0f, 1.0f);
        h->SetPosition(p0 + f * ((goal + glm::vec3(0.0f, h0, 0.0f)) - p0));
        h->SetRotation(glm::slerp(r0, kNoRotation, f));
    });
    if (Models::Model* landed = unit.Get()) {
        Land(*landed, target.Get());
    }
}

void PickUp::Land(Models::Model& unit, Models::Model* target) {
    Engine::Context& context = GetContext();
    Data::Data& data = Data::DataManager::Current(context);
    Ragdoll* ragdoll = nullptr;
    if (unit.TryGet(ragdoll)) {
        ragdoll->UnfreezeRootBone();  // the body drops where it landed and stays there
    }
    const Configurations::UpgradesIncome* row = Configurations::Row(
        Configurations::GameConfigLoader::Config(context).UpgradesIncome, data.currentUpgradeIncome.Value());
    const int income = row != nullptr ? row->ModIncome : 0;
    Delivered.Emit(Delivery{Engine::NodeRef(unit.ViewNode()), income});
    data.currentCoins.SetValue(data.currentCoins.Value() + income);
    const bool boss = CarriesCombatBoss(context, unit);
    UnstackCounter* counter = nullptr;
    if (target != nullptr && target->TryGet(counter)) {
        counter->Count(boss);
    }
    if (!data.tutorialCompleted.Value() && !data.firstArrested.Value()) {
        context.Bus().Publish(Messages::NavigateToHome{});
        data.firstArrested.SetValue(true);  // the ordinary spawn points fill at once
    }
    if (boss) {
        if (Levels::Level* level = Levels::LevelManager::Current(context)) {
            level->Complete();
        }
    }
    Data::DataManager::Save(context);
}

void PickUp::Describe(Engine::TypeRegistry& registry) {
    registry.Component<PickUp>("PickUp")
        .Field("curveY", &PickUp::curveY)
        .Doc("The height of a body flying onto the back, over the flight's share 0 to 1.")
        .Field("speed", &PickUp::speed)
        .Doc("How fast a body flies onto the back.")
        .Range(0.0, 1e6)
        .Field("dBone", &PickUp::dBone)
        .Doc("The springy chain the carried bodies hang on.")
        .Required()
        .Field("points", &PickUp::points)
        .Doc("The slots on the back, bottom first; the stack upgrade opens more.")
        .Needs<UnitDetector>()
        .Needs<UnitAnimation>()
        .Needs<Health>();
}

}  // namespace TheGame::Components
