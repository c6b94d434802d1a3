/*
 * Turns the signals of the hero's climb and jump triggers into run events. The constructor listens
 * for registering views, and Registered connects each signal of a matching component to a handler
 * made by one shared lambda, which differs only in the event's type, phase and position field. The
 * handlers hold `this`, so the recorder has to be alive while those signals can fire.
 */
#include "sim/ClimbRecorder.h"

#include <string>

#include "boss/JumpTrigger.h"
#include "boss/SkyscraperTrigger.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "sim/UnitRecorder.h"

namespace TheGame::Sim {

ClimbRecorder::ClimbRecorder(Engine::Context& context, Emit emit) : emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
}

void ClimbRecorder::Registered(const Objects::ObjectView& view) {
    const std::string node = UnitRecorder::IdOf(view.GetNode());
    // A record of `type` for the hero's node; `phase` empty for the hook shot.
    const auto record = [this, node](std::string type, std::string phase, const char* place) {
        // `type` and `phase` are copied into the handler, but `place` is kept as a bare pointer,
        // so pass a string literal, which lasts for the whole run.
        return [this, node, type, phase, place](const glm::vec3& position) {
            RunEvent event;
            event.type = type;
            event.Set("node", node);
            // The hook shot gets "node" and "aim" alone; a climb's start gets "node", "phase" and
            // "position".
            if (!phase.empty()) {
                event.Set("phase", phase);
            }
            event.Set(place, position);
            emit(std::move(event));
        };
    };
    for (const auto& component : view.components) {
        // Links without an owner: each ends with its component.
        if (auto* skyscraper = dynamic_cast<Components::SkyscraperTrigger*>(component.get())) {
            skyscraper->HookShot.Connect({}, false, record("hook", "", "aim"));
            skyscraper->ClimbStarted.Connect({}, false, record("climb", "start", "position"));
            skyscraper->ClimbEnded.Connect({}, false, record("climb", "end", "position"));
        } else if (auto* jump = dynamic_cast<Components::JumpTrigger*>(component.get())) {
            jump->JumpStarted.Connect({}, false, record("jump", "start", "position"));
            jump->JumpEnded.Connect({}, false, record("jump", "end", "position"));
        }
    }
}

}  // namespace TheGame::Sim
