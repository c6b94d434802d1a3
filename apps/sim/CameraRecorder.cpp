/*
 * Turns changes of the camera zoom, faded obstacles and buildings into RunEvents handed to the
 * emit callback. Each view that registers is searched for a building and for obstacle hiders; a
 * building is then followed by subscription, while hiders and zooms are polled in AfterFrame and
 * compared with what was last seen. Zooms come from the context's behaviours rather than from
 * views. The handlers capture `this`, so the recorder must stay in place and outlive their last
 * call.
 */
#include "sim/CameraRecorder.h"

#include <typeinfo>
#include <utility>

#include "boss/Building.h"
#include "camera/CameraZoom.h"
#include "camera/ObstacleHider.h"
#include "framework/ObjectView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "sim/RecordTypes.h"
#include "sim/UnitRecorder.h"
#include "units/UnitDetector.h"

namespace TheGame::Sim {

CameraRecorder::CameraRecorder(Engine::Context& context, Emit emit)
    : context(context), emit(std::move(emit)) {
    registrations = context.Bus().SubscribeUnbound<Messages::RegisterViewRequest>(
        [this](const Messages::RegisterViewRequest& request) {
            if (const Objects::ObjectView* view = request.view.Get()) {
                Registered(*view);
            }
        });
}

// Goes through the components once. Hiders are noted on the way, so a view without a building
// still contributes them; the part after the loop needs both a detector and a building on the same
// view.
void CameraRecorder::Registered(const Objects::ObjectView& view) {
    const std::string id = UnitRecorder::IdOf(view.GetNode());
    Components::UnitDetector* detector = nullptr;
    std::shared_ptr<Components::Building> building;
    for (const auto& component : view.components) {
        if (!component) {
            continue;
        }
        // The building reacts to the first detector of its model, as a look-up by exact type finds it.
        if (detector == nullptr && typeid(*component) == typeid(Components::UnitDetector)) {
            detector = static_cast<Components::UnitDetector*>(component.get());
        } else if (auto found = std::dynamic_pointer_cast<Components::Building>(component);
                   found && !building) {
            building = std::move(found);
        } else if (auto hider = std::dynamic_pointer_cast<Components::ObstacleHider>(component)) {
            hiders.push_back({hider, {}, {}});
        }
    }
    if (detector == nullptr || !building) {
        return;
    }
    // Heard before the building's own reactions, which its set-up links next; the value it starts
    // with (nobody near) is no change.
    auto first = std::make_shared<bool>(true);
    // Read once: the mode at registration decides for good whether this building's records carry
    // "look" or "roof".
    const bool swap = building->SwapMode();
    buildings.emplace_back(detector->ClosestTarget.SubscribeUnbound(
        [this, first, swap, id](const Components::UnitDetector::UnitRef& unit) {
            // The flag sits behind a shared pointer because values captured by copy are const
            // inside this lambda, and copies of the handler have to share one flag.
            if (std::exchange(*first, false)) {
                return;
            }
            const bool near = unit.Get() != nullptr;
            RunEvent event = Record(RecordType::Building);
            event.Set("node", id);
            if (swap) {
                event.Set("look", std::string(near ? "secondary" : "main"));
            } else {
                event.Set("roof", std::string(near ? "out" : "back"));
            }
            emit(std::move(event));
        }));
}

void CameraRecorder::FindZooms() {
    const auto& behaviours = context.Behaviours();
    // An unchanged count is taken to mean that there is no new zoom, so such a frame skips the
    // casts below.
    if (behaviours.size() == behavioursSeen) {
        return;
    }
    behavioursSeen = behaviours.size();
    for (const Engine::Ref<Engine::Behaviour>& ref : behaviours) {
        auto* zoom = dynamic_cast<CameraZoom*>(ref.Get());
        if (zoom == nullptr) {
            continue;
        }
        bool known = false;
        for (const Zoom& seen : zooms) {
            known = known || seen.zoom.Get() == zoom;
        }
        if (!known) {
            // The present level is the baseline, so a zoom found now gives no record until its
            // level differs from this one.
            zooms.push_back(
                {Engine::Ref<CameraZoom>(zoom), UnitRecorder::IdOf(zoom->GetNode()), zoom->Zoom()});
        }
    }
}

void CameraRecorder::AfterFrame() {
    FindZooms();
    for (Zoom& watch : zooms) {
        const CameraZoom* zoom = watch.zoom.Get();
        if (zoom == nullptr || zoom->Zoom() == watch.level) {
            continue;
        }
        watch.level = zoom->Zoom();
        RunEvent event = Record(RecordType::Zoom);
        event.Set("node", watch.id).Set("level", watch.level);
        emit(std::move(event));
    }
    for (Hider& watch : hiders) {
        const std::shared_ptr<Components::ObstacleHider> hider = watch.hider.lock();
        if (!hider) {
            continue;
        }
        const Engine::Node* now = hider->LastSelected().Get();
        const Engine::Node* before = watch.faded.Get();
        // Nothing changed if both are the same node, or both are null with no id left. Both null
        // with an id left means the faded node is gone: neither record below is made, but the id
        // is cleared, so the next frame stops here.
        if (now == before && (now != nullptr || watch.fadedId.empty())) {
            continue;
        }
        // One that was destroyed while faded was never restored: nothing to record of it.
        if (before != nullptr) {
            // If the hider moves from node A to node B between two frames, A's restore is recorded
            // first and B's fade after it. This has to happen before fadedId is overwritten, as it
            // still holds A's id.
            RunEvent event = Record(RecordType::Obstacle);
            event.Set("node", watch.fadedId).Set("faded", false);
            emit(std::move(event));
        }
        watch.faded = hider->LastSelected();
        watch.fadedId = now != nullptr ? UnitRecorder::IdOf(*now) : std::string();
        if (now != nullptr) {
            RunEvent event = Record(RecordType::Obstacle);
            event.Set("node", watch.fadedId).Set("faded", true);
            emit(std::move(event));
        }
    }
}

}  // namespace TheGame::Sim
