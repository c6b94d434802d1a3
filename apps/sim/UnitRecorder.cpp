/*
 * Turns what happens to units into RunEvents and hands each to the emit callback. Some come at
 * once from listeners: the constructor's, for instances, view registrations and animator requests,
 * and those put on a unit's health when its view registers. The rest come from AfterFrame, which
 * compares each unit with the state last noted in its Unit entry and records the differences. The
 * listeners capture this, so the recorder must outlive every call they can get.
 */
#include "sim/UnitRecorder.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "combat/AICivil.h"
#include "combat/AIMovement.h"
#include "combat/Health.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/animation/Animator.h"
#include "platform/core/Context.h"
#include "platform/physics/RigidBody.h"
#include "platform/scenedata/SceneManager.h"
#include "sim/FirstOf.h"
#include "sim/RecordTypes.h"
#include "units/Mask.h"
#include "units/Ragdoll.h"

namespace TheGame::Sim {

namespace {

/// Degrees about the vertical, from +z (0) toward +x (90), in -180..180.
float Yaw(const Engine::Node& node) {
    const glm::vec3 forward = node.Forward();
    // With x as the first argument the angle is measured from +z: (0, 0, -1) gives 180 and (-1, 0,
    // 0) gives -90. The height of the direction plays no part.
    return glm::degrees(std::atan2(forward.x, forward.z));
}

}  // namespace

std::string UnitRecorder::IdOf(const Engine::Node& node) {
    return Engine::SceneManager::IdOf(node);
}

UnitRecorder::UnitRecorder(Engine::Context& context, Emit emit) : context(context), emit(std::move(emit)) {
    context.SetInstanceObserver([this](Engine::Node& root, const Engine::Template& source) {
        RunEvent event = Record(RecordType::Instance);
        event.Set("node", IdOf(root)).Set("template", source.Name()).Set("position", root.Position());
        // Written with this-> because the plain name means the constructor's parameter, which has
        // been moved from.
        this->emit(std::move(event));
    });
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
    context.Service<Engine::AnimatorWatch>().SetWatcher(
        [this](const Engine::Animator& animator, const Engine::Animator::Request& request) {
            if (request.kind != Engine::Animator::RequestKind::Bool &&
                request.kind != Engine::Animator::RequestKind::Trigger) {
                return;  // the movement floats change every frame: for the animation, not the trace
            }
            // The reference points into animatorIds: adding other entries leaves it valid,
            // clearing the map does not.
            const std::string& node = AnimatorId(animator);
            // Triggers skip this check, so each one sent is recorded, even the same one twice in a
            // row.
            if (request.kind == Engine::Animator::RequestKind::Bool) {
                // Some bools are sent every frame ("IsStacked"): only a change is news.
                boolKey.assign(node).append(1, '/').append(request.name);
                if (const auto last = bools.find(boolKey); last != bools.end()) {
                    if (last->second == request.boolValue) {
                        return;
                    }
                    last->second = request.boolValue;
                } else {
                    // The first value seen is recorded whatever it is: false, false, true gives
                    // records for the first and third.
                    bools.emplace(boolKey, request.boolValue);
                }
            }
            RunEvent event = Record(RecordType::Animation);
            event.Set("node", node).Set("name", request.name);
            if (request.kind == Engine::Animator::RequestKind::Bool) {
                event.Set("value", request.boolValue);
            }
            this->emit(std::move(event));
        });
}

const std::string& UnitRecorder::AnimatorId(const Engine::Animator& animator) {
    // A node's id follows from the names, scene ids and parents up its tree, none of which changes
    // without the structure count moving; nor is a node or behaviour made or destroyed without it,
    // so no animator is taken for an older one that stood at its address.
    if (animatorIdsAt != context.StructureVersion()) {
        // Any change of structure drops the whole cache, and ids are worked out again as they are
        // asked for.
        animatorIds.clear();
        animatorIdsAt = context.StructureVersion();
    }
    // One lookup both finds and inserts; a new entry holds an empty string until it is filled
    // below.
    auto [at, added] = animatorIds.try_emplace(&animator);
    if (added) {
        at->second = IdOf(animator.GetNode());
    }
    return at->second;
}

void UnitRecorder::Registered(const Objects::ObjectView& view) {
    Unit unit;
    // The cast only serves to make the Ref; Poll reads the view through a const pointer.
    unit.view = Engine::Ref<Objects::ObjectView>(const_cast<Objects::ObjectView*>(&view));
    unit.id = IdOf(view.GetNode());
    const std::shared_ptr<Components::Health> health = FirstOf<Components::Health>(view.components);
    unit.health = health;
    unit.ragdoll = FirstOf<Components::Ragdoll>(view.components);
    unit.civil = FirstOf<Components::AICivil>(view.components);
    if (const auto mask = FirstOf<Components::Mask>(view.components)) {
        unit.hero = mask->Is(Components::MaskType::Player);
    }
    if (const auto legs = FirstOf<Components::AIMovement>(view.components); legs && legs->LookOnly()) {
        unit.guard = legs;
        // The facing at registration is the starting point, so it gives no record itself. For
        // other units guard stays empty, which Poll takes as expired.
        unit.facing = Yaw(view.GetNode());
    }
    if (health) {
        // Captures the shared flag and not the unit, which is moved into the vector below and may
        // move again as that grows. DeadOrRevived reads the same flag after the frame.
        health->OnDie.AddListener([limp = unit.limpAtDeath, ragdoll = unit.ragdoll] {
            const Components::Ragdoll* bones = ragdoll.Get();
            const Engine::RigidBody* hips = bones != nullptr ? bones->Hips().Get() : nullptr;
            *limp = hips != nullptr && !hips->IsKinematic();
        });
        // Told at once of the value before the unit's initialisation (0), which is no change.
        auto first = std::make_shared<bool>(true);
        // The flag sits behind a shared_ptr so that copies of the callback share it and its const
        // call operator can clear it. Each later change is recorded as it happens, so one frame
        // can give several.
        health->CurrentHealth.SubscribeUnbound([this, id = unit.id, first](const int& value) {
            if (std::exchange(*first, false)) {
                return;
            }
            RunEvent event = Record(RecordType::Health);
            event.Set("node", id).Set("value", static_cast<std::int64_t>(value));
            emit(std::move(event));
        });
    }
    // A fighter made while the game runs: a spawned bandit (or boss).
    if (health && unit.id.find('#') != std::string::npos) {
        RunEvent event = Record(RecordType::Spawned);
        event.Set("node", unit.id).Set("position", view.GetNode().Position());
        emit(std::move(event));
    }
    // Comes last, since the move empties the unit that the lines above still read.
    units.push_back(std::move(unit));
}

void UnitRecorder::AfterFrame() {
    for (Unit& unit : units) {
        // Entries are kept after their view is destroyed; the flag makes that a single record.
        if (!unit.gone) {
            Poll(unit);
        }
    }
}

// Polled for every unit after every frame, where nearly always nothing changed: the checks stay
// here, the records they rarely make are built out of line.
void UnitRecorder::Poll(Unit& unit) {
    const Objects::ObjectView* view = unit.view.Get();
    if (view == nullptr) {
        Destroyed(unit);
        return;
    }
    // Only the state at the end of the frame counts: a death and revival within one frame leave no
    // record here.
    if (const Components::Health* health = unit.health.Get();
        health != nullptr && health->Dead() != unit.dead) {
        DeadOrRevived(unit, *health);
    }
    if (const Components::Ragdoll* bones = unit.ragdoll.Get()) {
        const Engine::RigidBody* hips = bones->Hips().Get();
        const Engine::Node* carrier = hips != nullptr ? hips->GetNode().Parent() : nullptr;
        // A carried body's hips hang under a node outside its own view. Hips without a parent do
        // not count as stacked.
        const bool stacked = carrier != nullptr && !hips->GetNode().IsDescendantOf(view->GetNode());
        if (stacked != unit.stacked) {
            unit.stacked = stacked;
            // Coming off the stack is only noted, which lets the next stacking be recorded. A move
            // from one slot straight to another gives no second record.
            if (stacked) {
                Stacked(unit, *carrier);
            }
        }
    }
    // The corner starts at -1, so a first target of 0 is already a change.
    if (const Components::AICivil* civil = unit.civil.Get();
        civil != nullptr && civil->GetModel() != nullptr && civil->TargetPoint() != unit.corner) {
        Cornered(unit, civil->TargetPoint());
    }
    if (!unit.guard.Expired()) {
        Faced(unit, *view);
    }
}

void UnitRecorder::Destroyed(Unit& unit) {
    unit.gone = true;
    RunEvent event = Record(RecordType::Destroyed);
    // Uses the id saved at registration, as the view's node can no longer be asked.
    event.Set("node", unit.id);
    emit(std::move(event));
}

void UnitRecorder::DeadOrRevived(Unit& unit, const Components::Health& health) {
    unit.dead = health.Dead();
    RunEvent event = Record(unit.dead ? RecordType::Death : RecordType::Revive);
    event.Set("node", unit.id);
    if (unit.dead) {
        event.Set("limp", *unit.limpAtDeath);
        // The key is written for the hero alone; other deaths lack it.
        if (unit.hero) {
            event.Set("hero", true);
        }
    } else {
        event.Set("position", health.StartPosition());
    }
    emit(std::move(event));
}

void UnitRecorder::Stacked(const Unit& unit, const Engine::Node& carrier) {
    RunEvent event = Record(RecordType::Stacked);
    event.Set("node", unit.id).Set("slot", IdOf(carrier));
    emit(std::move(event));
}

void UnitRecorder::Cornered(Unit& unit, int corner) {
    unit.corner = corner;
    RunEvent event = Record(RecordType::Corner);
    event.Set("node", unit.id).Set("corner", static_cast<std::int64_t>(unit.corner));
    emit(std::move(event));
}

void UnitRecorder::Faced(Unit& unit, const Objects::ObjectView& view) {
    const float yaw = Yaw(view.GetNode());
    float turned = std::fmod(std::abs(yaw - unit.facing), 360.0f);
    // Takes the shorter way round: from 170 to -170 the difference is 340, which becomes 20 and is
    // recorded.
    turned = std::min(turned, 360.0f - turned);
    if (turned >= kFacingStep) {
        // Moves only when a record is made, so slow turns add up: at 6 degrees a frame the third
        // frame, at 18, is recorded. The exact yaw is kept, and only the record is rounded.
        unit.facing = yaw;
        RunEvent event = Record(RecordType::Facing);
        event.Set("node", unit.id).Set("yaw", std::round(yaw));
        emit(std::move(event));
    }
}

}  // namespace TheGame::Sim
