/*
 * Bounds each access to the point list by its current size: a bad index is refused or read as the
 * origin, and a bulk write stops at the shorter length.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

namespace Engine {

bool LineRenderer::SetPosition(std::size_t index, const glm::vec3& position) {
    if (index >= positions.size()) {
        return false;
    }
    positions[index] = position;
    return true;
}

glm::vec3 LineRenderer::GetPosition(std::size_t index) const {
    return index < positions.size() ? positions[index] : glm::vec3(0.0f);
}

void LineRenderer::SetPositions(std::span<const glm::vec3> given) {
    std::copy_n(given.begin(), std::min(given.size(), positions.size()), positions.begin());
}

}  // namespace Engine
