/*
 * Turns signals of the components in registering views into "delivery", "guide" and "panel"
 * events. The constructor subscribes to view registrations, Registered links to the components it
 * knows, and from then on each link calls emit directly, with no list kept and no check per frame.
 * A view that registered before the recorder was built is not heard.
 */
#include "sim/RewardRecorder.h"

#include <memory>

#include "carry/PickUp.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "sim/UnitRecorder.h"
#include "ui/Navigator.h"
#include "ui/UI_UpgradePanel.h"

namespace TheGame::Sim {

RewardRecorder::RewardRecorder(Engine::Context& context, Emit emit) : emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
}

void RewardRecorder::Registered(const Objects::ObjectView& view) {
    for (const auto& component : view.components) {
        // A view's list may hold empty slots, and several components of interest, so the loop goes
        // on after a match.
        if (!component) {
            continue;
        }
        // Links without an owner: each ends with its component.
        if (auto* stack = dynamic_cast<Components::PickUp*>(component.get())) {
            stack->Delivered.Connect({}, false, [this](const Components::PickUp::Delivery& delivery) {
                RunEvent event;
                event.type = "delivery";
                const Engine::Node* body = delivery.body.Get();
                // Without a body there is no id to give, but the payment is still recorded, under
                // the node "?".
                event.Set("node", body != nullptr ? UnitRecorder::IdOf(*body) : std::string("?"))
                    .Set("coins", static_cast<std::int64_t>(delivery.coins));
                emit(std::move(event));
            });
        } else if (auto* navigator = dynamic_cast<Components::Navigator*>(component.get())) {
            // Told at once of the goal it starts with (none), which is no change.
            auto first = std::make_shared<bool>(true);
            // The flag sits behind a shared pointer because a lambda that is not mutable cannot
            // change its own captures, and so that copies of the handler share one flag.
            navigator->CurrentTarget.SubscribeUnbound([this, first](const Engine::NodeRef& goal) {
                if (std::exchange(*first, false)) {
                    return;
                }
                RunEvent event;
                event.type = "guide";
                if (const Engine::Node* node = goal.Get()) {
                    event.Set("goal", UnitRecorder::IdOf(*node));
                } else {
                    event.Set("hidden", true);
                }
                emit(std::move(event));
            });
        } else if (auto* panel = dynamic_cast<Components::UI_UpgradePanel*>(component.get())) {
            auto first = std::make_shared<bool>(true);
            // The first call brings the state the panel starts with and is dropped as well: a
            // panel that starts closed and is opened once gives a single event, "open" true.
            panel->IsShown.SubscribeUnbound([this, first](const bool& shown) {
                if (std::exchange(*first, false)) {
                    return;
                }
                RunEvent event;
                event.type = "panel";
                event.Set("open", shown);
                emit(std::move(event));
            });
        }
    }
}

}  // namespace TheGame::Sim
