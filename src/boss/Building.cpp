/*
 * Turns one observed value, the detector's closest target, into a change of the building's look.
 * OnInit picks the mode once and subscribes a pair of reactions with opposite filters, so a change
 * of target runs the one that fits. In swap mode they show and hide two nodes; in move mode they
 * stop the view's routines and start a coroutine that slides the roof. Node references are
 * resolved at each use, and a null one is skipped.
 */
#include "boss/Building.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "platform/routines/TimedMove.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

using UnitRef = UnitDetector::UnitRef;

// Nobody and Somebody are exact opposites, so for a given value one of the paired reactions runs,
// never both.
bool Nobody(const UnitRef& unit) {
    return unit.Get() == nullptr;
}

bool Somebody(const UnitRef& unit) {
    return unit.Get() != nullptr;
}

// Called at each step of a slide, so a roof that goes away midway is skipped while the slide runs
// out.
void Place(const Engine::Ref<Engine::Node>& node, const glm::vec3& position) {
    if (Engine::Node* target = node.Get()) {
        target->SetPosition(position);
    }
}

void SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* target = node.Get()) {
        target->SetActive(shown);
    }
}

}  // namespace

std::shared_ptr<Building> Building::Swapping(Engine::Ref<Engine::Node> main,
                                             Engine::Ref<Engine::Node> secondary) {
    auto building = std::make_shared<Building>();
    building->swapMod = true;
    building->main = main;
    building->secondary = secondary;
    return building;
}

// The nodes of swap mode stay null here; OnInit does not touch them while swapMod is false.
std::shared_ptr<Building> Building::Moving(Engine::Ref<Engine::Node> roof, const glm::vec3& movePoint,
                                           float duration) {
    auto building = std::make_shared<Building>();
    building->swapMod = false;
    building->roof = roof;
    building->movePoint = movePoint;
    building->duration = duration;
    return building;
}

// Without a model or a detector nothing is subscribed and startPoint stays at zero: the building
// keeps the look the scene gave it.
void Building::OnInit() {
    Models::Model* owner = GetModel();
    if (owner == nullptr || !owner->TryGet(detector)) {
        return;
    }
    // The detector holds nobody before its first update, so the first reaction of each mode runs
    // at once.
    if (swapMod) {
        Subscribe(
            detector->ClosestTarget,
            [this](const UnitRef&) {
                SetShown(main, true);
                SetShown(secondary, false);
            },
            Nobody);
        Subscribe(
            detector->ClosestTarget,
            [this](const UnitRef&) {
                SetShown(main, false);
                SetShown(secondary, true);
            },
            Somebody);
        return;
    }
    // Read before subscribing, because the Nobody reaction runs at once and its slide takes
    // startPoint as its target.
    if (const Engine::Node* node = roof.Get()) {
        startPoint = node->Position();
    }
    Subscribe(
        detector->ClosestTarget, [this](const UnitRef&) { MoveToStart(); }, Nobody);
    Subscribe(
        detector->ClosestTarget, [this](const UnitRef&) { MoveToPoint(); }, Somebody);
}

void Building::StopViewRoutines() {
    // Whichever component started them: the view runs one slide at a time.
    Models::Model* owner = GetModel();
    if (Objects::ObjectView* view = owner != nullptr ? owner->View() : nullptr) {
        view->StopAllRoutines();
    }
}

// Stopping comes first: in the reverse order the new slide would be stopped along with the old
// ones. Somebody replaced by somebody else also passes the filter, and then the slide out starts
// over.
void Building::MoveToPoint() {
    StopViewRoutines();
    StartRoutine(MoveToPointRoutine());
}

void Building::MoveToStart() {
    StopViewRoutines();
    StartRoutine(MoveToStartRoutine());
}

Engine::Routine Building::MoveToPointRoutine() {
    const Engine::Node* view = ViewNode();
    if (view == nullptr) {
        co_return;
    }
    // The target is fixed once per slide: a later change of the view's placement does not move it.
    const glm::vec3 start = view->Position();
    // Scale applies first, then rotation, then translation. With the view at (10, 0, 0), unrotated
    // and scaled by 2, a movePoint of (1, 0, 3) gives the target (12, 0, 6), and half way the roof
    // is at (11, 0, 3).
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), start) * glm::mat4_cast(view->Rotation()) *
                            glm::scale(glm::mat4(1.0f), view->LocalScale());
    const glm::vec3 target = glm::vec3(frame * glm::vec4(movePoint, 1.0f));
    co_await Engine::TimedMove(
        duration, Engine::TimedMoveStep::FrameTime(),
        [roof = roof, start, target](float t) { Place(roof, start + (target - start) * t); });
    // The last step of the timed move may fall short of the end, so the roof is set on it here.
    Place(roof, target);
}

// A slide out cut short is taken back from where it stopped, still over the full duration: from x
// = 3 to x = 0 in 2 seconds, the roof is at 1.5 after one second.
Engine::Routine Building::MoveToStartRoutine() {
    const Engine::Node* node = roof.Get();
    if (node == nullptr) {
        co_return;
    }
    const glm::vec3 start = node->Position();
    const glm::vec3 target = startPoint;
    co_await Engine::TimedMove(
        duration, Engine::TimedMoveStep::FrameTime(),
        [roof = roof, start, target](float t) { Place(roof, start + (target - start) * t); });
    Place(roof, target);
}

// swapMod decides which of the other fields are required, so a building need only name the nodes
// of its own mode.
void Building::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Building>("Building")
        .Needs<UnitDetector>()
        .Field("swapMod", &Building::swapMod)
        .Doc("true: swap main and secondary while somebody is near; false: slide the roof.")
        .Required()
        .Field("roof", &Building::roof)
        .Doc("The roof that slides away.")
        .RequiredWhen("swapMod", false)
        .Field("movePoint", &Building::movePoint)
        .Doc("Where the roof slides to, in the view's own frame.")
        .RequiredWhen("swapMod", false)
        .Field("duration", &Building::duration)
        .Doc("Seconds the roof's slide takes.")
        .RequiredWhen("swapMod", false)
        .Range(0.0, std::numeric_limits<float>::max())
        .Field("main", &Building::main)
        .Doc("The look while nobody is near.")
        .RequiredWhen("swapMod", true)
        .Field("secondary", &Building::secondary)
        .Doc("The look while somebody is near.")
        .RequiredWhen("swapMod", true)
        .Field("OnActivate", &Building::OnActivate)
        .Doc("Actions run when somebody comes near.")
        .Field("OnDeactivate", &Building::OnDeactivate)
        .Doc("Actions run when everybody has left.");
}

}  // namespace TheGame::Components
