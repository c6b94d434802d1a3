/*
 * Turns the boss's danger zones into run events. The constructor listens on the bus for views as
 * they register; for each one, Registered picks out its CombatBoss components and connects to
 * their two signals, whose handlers build a "zone" or a "blast" event and pass it to `emit`. The
 * handlers hold `this`, so the recorder has to be alive whenever one of those signals fires.
 */
#include "sim/BossRecorder.h"

#include <string>
#include <utility>

#include "boss/CombatBoss.h"
#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "sim/UnitRecorder.h"

namespace TheGame::Sim {

namespace {

std::string TargetId(const Components::CombatBoss::RangedAttack& attack) {
    // A target whose model is gone or has no view node is written as "?", so the event still
    // carries its "target" field.
    const Models::Model* model = attack.target.Get();
    const Engine::Node* node = model != nullptr ? model->ViewNode() : nullptr;
    return node != nullptr ? UnitRecorder::IdOf(*node) : std::string("?");
}

}  // namespace

BossRecorder::BossRecorder(Engine::Context& context, Emit emit) : emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
}

void BossRecorder::Registered(const Objects::ObjectView& view) {
    const std::string id = UnitRecorder::IdOf(view.GetNode());
    for (const auto& component : view.components) {
        // The cast gives null for an empty entry as well as for a component of another type, so
        // one test skips both.
        auto* boss = dynamic_cast<Components::CombatBoss*>(component.get());
        if (boss == nullptr) {
            continue;
        }
        // Links without an owner: each ends with its component.
        boss->ZoneShown.Connect({}, false, [this, id](const Components::CombatBoss::RangedAttack& zone) {
            RunEvent event;
            event.type = "zone";
            event.Set("node", id).Set("target", TargetId(zone)).Set("position", zone.position);
            emit(std::move(event));
        });
        boss->ZoneBlasted.Connect({}, false, [this, id](const Components::CombatBoss::RangedAttack& zone) {
            RunEvent event;
            event.type = "blast";
            event.Set("node", id)
                .Set("target", TargetId(zone))
                .Set("position", zone.position)
                .Set("hit", zone.hit);
            emit(std::move(event));
        });
    }
}

}  // namespace TheGame::Sim
