#pragma once

// The hero's grappling hook rope: a two-point line from a point on the hero to an end that travels
// out to where the hook is aimed, then tells whoever shot it.
#include <array>
#include <functional>
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/LineRenderer.h"
#include "platform/routines/Routine.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// While the line is drawn its start follows `origin` every rendered frame; only Hide() takes it
/// away. The shot moves the end only in the points kept here, and the line renderer receives them in
/// the next frame's OnUpdate. The end travels from where `origin` was at the shot towards the aim,
/// linearly over the shot's duration in frame time, and is not put on the aim at the end: it stays
/// at the last interpolated point, short of the aim by less than one frame's progress.
class UnitHook : public Component {
public:
    UnitHook() = default;
    UnitHook(Engine::Ref<Engine::Node> origin, Engine::Ref<Engine::LineRenderer> lineRenderer)
        : origin(origin), lineRenderer(lineRenderer) {}

    /// Draws the line and starts the shot on the hero's view; its first step runs before this
    /// returns, and routines already running there go on. `onComplete` (when set) runs in the step
    /// that finds the shot's time over.
    void Shoot(const glm::vec3& point, float duration, std::function<void()> onComplete);
    /// Both points to the world origin, handed to the line, and the line start stops following
    /// `origin`: the line shrinks to nothing.
    void Hide();

    /// Entry 0: the line start; entry 1: the line end.
    const std::array<glm::vec3, 2>& Points() const { return points; }
    bool IsDrawn() const { return draw; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    Engine::Routine SheetRoutine(glm::vec3 point, float duration, std::function<void()> onComplete);
    void HandPoints();

    Engine::Ref<Engine::Node> origin;
    Engine::Ref<Engine::LineRenderer> lineRenderer;
    std::array<glm::vec3, 2> points{glm::vec3(0.0f), glm::vec3(0.0f)};
    bool draw = false;
};

}  // namespace TheGame::Components
