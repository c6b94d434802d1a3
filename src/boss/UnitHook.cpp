/*
 * Keeps the line's two points and moves them from two places: OnUpdate refreshes the start from
 * the origin node, while the shot's routine advances the end. Both write only to the array, and
 * HandPoints copies it to the renderer, so the line changes when OnUpdate or Hide runs.
 */
#include "boss/UnitHook.h"

#include "platform/routines/TimedMove.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

void UnitHook::OnInit() {
    if (Engine::LineRenderer* line = lineRenderer.Get()) {
        line->SetPositionCount(points.size());
    }
    points = {glm::vec3(0.0f), glm::vec3(0.0f)};
    Hide();
}

void UnitHook::Shoot(const glm::vec3& point, float duration, std::function<void()> onComplete) {
    draw = true;
    StartRoutine(SheetRoutine(point, duration, std::move(onComplete)));
}

void UnitHook::Hide() {
    points = {glm::vec3(0.0f), glm::vec3(0.0f)};
    // Handed over here because OnUpdate returns early once draw is false, which would leave the
    // last shape on the line.
    HandPoints();
    draw = false;
}

void UnitHook::OnUpdate(float deltaTime) {
    (void)deltaTime;
    if (!draw) {
        return;
    }
    if (const Engine::Node* from = origin.Get()) {
        points[0] = from->Position();
    }
    HandPoints();
}

void UnitHook::HandPoints() {
    if (Engine::LineRenderer* line = lineRenderer.Get()) {
        line->SetPositions(points);
    }
}

Engine::Routine UnitHook::SheetRoutine(glm::vec3 point, float duration, std::function<void()> onComplete) {
    // An origin that is gone leaves the end where the line starts now.
    const Engine::Node* from = origin.Get();
    const glm::vec3 start = from != nullptr ? from->Position() : points[0];
    // The start is captured once, so the end keeps a straight path even if the origin moves. From
    // height 1 to 21, t = 0.5 puts it at 11.
    co_await Engine::TimedMove(duration, Engine::TimedMoveStep::FrameTime(),
                               [this, start, point](float t) { points[1] = start + (point - start) * t; });
    if (onComplete) {
        onComplete();
    }
}

void UnitHook::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitHook>("UnitHook")
        .Field("origin", &UnitHook::origin)
        .Doc("Where the hook's line starts (the hero's hand).")
        .Required()
        .Field("lineRenderer", &UnitHook::lineRenderer)
        .Doc("The hook's line.")
        .Required();
}

}  // namespace TheGame::Components
