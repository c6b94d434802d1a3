/*
 * Turns the signals of game components into RunEvents. Each registering view is scanned once, and
 * its components of a recognised type get handlers that build a record and pass it to the emit
 * callback. After that the signals drive everything: no list of components is kept and no call per
 * frame is needed. The handlers capture `this`, so the recorder has to stay in place and outlive
 * the last signal.
 */
#include "sim/ComponentRecorder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "boss/CombatBoss.h"
#include "boss/JumpTrigger.h"
#include "boss/SkyscraperTrigger.h"
#include "carry/PickUp.h"
#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "sim/RecordTypes.h"
#include "sim/UnitRecorder.h"
#include "ui/Navigator.h"
#include "ui/UI_UpgradePanel.h"

namespace TheGame::Sim {

namespace {

// Goes from the attack to its target model and on to that model's view node; if either is missing
// the id is "?", so the record still has a target.
std::string TargetId(const Components::CombatBoss::RangedAttack& attack) {
    const Models::Model* model = attack.target.Get();
    const Engine::Node* node = model != nullptr ? model->ViewNode() : nullptr;
    return node != nullptr ? UnitRecorder::IdOf(*node) : std::string("?");
}

}  // namespace

ComponentRecorder::ComponentRecorder(Engine::Context& context, Emit emit) : emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
}

void ComponentRecorder::Registered(const Objects::ObjectView& view) {
    const std::string id = UnitRecorder::IdOf(view.GetNode());
    // A record of the hero's way up or down for the view's node; `phase` empty for the hook shot.
    const auto way = [this, id](RecordType type, std::string phase, const char* place) {
        // The id, type and phase are copied into the handler, which runs after Registered has
        // returned. The place is kept as a bare pointer, so callers must pass a string literal or
        // other text that lives as long as the handler.
        return [this, id, type, phase, place](const glm::vec3& position) {
            RunEvent event = Record(type);
            event.Set("node", id);
            if (!phase.empty()) {
                event.Set("phase", phase);
            }
            event.Set(place, position);
            emit(std::move(event));
        };
    };
    // A record of a danger zone of the view's boss.
    const auto zone = [this, id](RecordType type) {
        // The target's id is looked up when the signal fires, while the boss's own id was fixed at
        // registration.
        return [this, id, type](const Components::CombatBoss::RangedAttack& attack) {
            RunEvent event = Record(type);
            event.Set("node", id).Set("target", TargetId(attack)).Set("position", attack.position);
            // A Zone record has node, target and position; a Blast record adds whether it hit.
            if (type == RecordType::Blast) {
                event.Set("hit", attack.hit);
            }
            emit(std::move(event));
        };
    };
    // A component takes the first branch its type matches. The casts accept derived classes too,
    // and several components of one kind on a view are each connected.
    for (const auto& component : view.components) {
        if (!component) {
            continue;
        }
        // Links without an owner: each ends with its component.
        if (auto* stack = dynamic_cast<Components::PickUp*>(component.get())) {
            stack->Delivered.Connect({}, false, [this](const Components::PickUp::Delivery& delivery) {
                RunEvent event = Record(RecordType::Delivery);
                const Engine::Node* body = delivery.body.Get();
                // A delivery whose body is already gone is still recorded, with "?" as its node,
                // so the coins it paid stay in the records.
                event.Set("node", body != nullptr ? UnitRecorder::IdOf(*body) : std::string("?"))
                    .Set("coins", static_cast<std::int64_t>(delivery.coins));
                emit(std::move(event));
            });
        } else if (auto* navigator = dynamic_cast<Components::Navigator*>(component.get())) {
            // Told at once of the goal it starts with (none), which is no change.
            auto first = std::make_shared<bool>(true);
            // The flag is shared because a plain bool captured by copy would be const in the
            // handler and could not be cleared.
            navigator->CurrentTarget.SubscribeUnbound([this, first](const Engine::NodeRef& goal) {
                if (std::exchange(*first, false)) {
                    return;
                }
                RunEvent event = Record(RecordType::Guide);
                // A Guide record has either "goal" or "hidden", not both: a null goal is written
                // as hidden rather than as an empty id.
                if (const Engine::Node* node = goal.Get()) {
                    event.Set("goal", UnitRecorder::IdOf(*node));
                } else {
                    event.Set("hidden", true);
                }
                emit(std::move(event));
            });
        } else if (auto* panel = dynamic_cast<Components::UI_UpgradePanel*>(component.get())) {
            auto first = std::make_shared<bool>(true);
            // The value told on subscribing is dropped, be it open or closed; the ones after it
            // are recorded.
            panel->IsShown.SubscribeUnbound([this, first](const bool& shown) {
                if (std::exchange(*first, false)) {
                    return;
                }
                RunEvent event = Record(RecordType::Panel);
                event.Set("open", shown);
                emit(std::move(event));
            });
        } else if (auto* skyscraper = dynamic_cast<Components::SkyscraperTrigger*>(component.get())) {
            // A hook shot and the climb after it give three records: Hook with "aim" and no phase,
            // then Climb with phase "start" and Climb with phase "end", both with "position".
            skyscraper->HookShot.Connect({}, false, way(RecordType::Hook, "", "aim"));
            skyscraper->ClimbStarted.Connect({}, false, way(RecordType::Climb, "start", "position"));
            skyscraper->ClimbEnded.Connect({}, false, way(RecordType::Climb, "end", "position"));
        } else if (auto* jump = dynamic_cast<Components::JumpTrigger*>(component.get())) {
            jump->JumpStarted.Connect({}, false, way(RecordType::Jump, "start", "position"));
            jump->JumpEnded.Connect({}, false, way(RecordType::Jump, "end", "position"));
        } else if (auto* boss = dynamic_cast<Components::CombatBoss*>(component.get())) {
            boss->ZoneShown.Connect({}, false, zone(RecordType::Zone));
            boss->ZoneBlasted.Connect({}, false, zone(RecordType::Blast));
        }
    }
}

}  // namespace TheGame::Sim
