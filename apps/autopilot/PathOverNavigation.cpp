/*
 * Wraps the level's navigation surface in a callable the autopilot can keep. The callable holds
 * `context` by reference, so the context must outlive every copy of it.
 */
#include "autopilot/PathOverNavigation.h"

#include "platform/core/Context.h"
#include "platform/navigation/NavigationSurface.h"

namespace TheGame::Autopilot {

Autopilot::PathQuery PathOverNavigation(Engine::Context& context) {
    return [&context](const glm::vec3& from, const glm::vec3& to) {
        auto* ground = context.FindFirstActive<Engine::NavigationSurface>();
        if (ground == nullptr) {
            return std::vector<glm::vec3>{};
        }
        Engine::NavigationPath way = ground->CalculatePath(from, to);
        return way.Found() ? way.corners : std::vector<glm::vec3>{};
    };
}

}  // namespace TheGame::Autopilot
